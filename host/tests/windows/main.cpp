// The Windows layer's tests, run under Wine by scripts/with-wine inside the
// private cupsd of scripts/with-cups (or on Windows itself). The program is
// also its own child process for the process runner's tests:
//   turnora-windows-tests --child MODE [ARG...]
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

int main(int argc, char** argv) {
    int count = 0;
    LPWSTR* words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (words != nullptr && count >= 3 && std::wstring(words[1]) == L"--child") {
        const std::vector<std::wstring> args(words + 2, words + count);
        ::LocalFree(words);
        return turnora::testing::run_child(args);
    }
    ::LocalFree(words);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
