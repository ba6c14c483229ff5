/*
 * Hands the process's arguments to turnora::start and returns its exit status.
 */
#include "lib/start.h"

int main(int argc, char** argv) {
    return turnora::start(argc, argv);
}
