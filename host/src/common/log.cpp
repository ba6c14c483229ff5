#include "common/log.h"

#include <unistd.h>

#include <string>

namespace turnora {

LogSink stderr_log() {
    return [](std::string_view line) {
        std::string whole(line);
        whole.push_back('\n');
        const char* data = whole.data();
        std::size_t left = whole.size();
        while (left > 0) {
            const ssize_t n = ::write(STDERR_FILENO, data, left);
            if (n <= 0) {
                return;  // standard error is gone; diagnostics are best effort
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    };
}

}  // namespace turnora
