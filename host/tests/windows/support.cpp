/*
 * Gives the Windows tests their common helpers and plays the child in the process runner's tests.
 * `run_child` chooses a behaviour by its first argument, writes raw bytes to the standard handles
 * and returns the exit status; two modes start this same program once more as a grandchild and
 * report its id on standard error. What a mode writes before it hangs or ends is what the parent
 * checks, so the order of its steps matters. The other helpers give the system's error texts, find
 * folders, and read and write whole files as bytes.
 */
#include "support.h"

#include <shellapi.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace turnora::testing {

namespace {

// Converts in two calls, the first for the size and the second for the bytes. The length is passed
// explicitly, so the view needs no terminator and the result gets none. Empty text returns early
// because the system call rejects a length of zero.
std::string utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

// A write to a pipe may take just a part, so the loop goes on with the rest. It gives up on an
// error or on no progress, which would otherwise repeat for ever; the parent then sees shorter
// output. Going past the C runtime keeps "\n" from becoming "\r\n".
void write_all(DWORD which, std::string_view bytes) {
    const HANDLE out = ::GetStdHandle(which);
    while (!bytes.empty()) {
        DWORD written = 0;
        if (::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ==
                0 ||
            written == 0) {
            return;
        }
        bytes.remove_prefix(written);
    }
}

// Two digits make one byte: "610d0a62" gives the four bytes 61 0D 0A 62. An odd digit at the end
// is ignored, and a pair that does not start with a hex digit makes `std::stoi` throw.
std::string from_hex(std::wstring_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::wstring(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// Starts this program again as `--child MODE...`, sharing this process's
// standard handles; gives the new process's id.
DWORD start_grandchild(const std::wstring& mode_and_args) {
    // The program's path is quoted as it may contain spaces; the rest is added as it stands, so
    // "sleep 600000" arrives as two arguments. The string must be writable, since `CreateProcessW`
    // may change it in place.
    std::wstring line = L"\"" + this_program().wstring() + L"\" --child " + mode_and_args;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    // With handle inheritance on, the grandchild holds the same pipes as this process, and they
    // stay open until both have let go. The runner's tests depend on that.
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &info) == 0) {
        // Ends the child with a status of its own, so the parent sees a failed start and not a
        // hang.
        std::exit(90);
    }
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    // Closing the handles above does not end the process; the id stays usable for as long as it
    // runs.
    return info.dwProcessId;
}

}  // namespace

std::filesystem::path this_program() {
    // 32768 characters is enough for the longest path Windows allows, so a long folder name is not
    // cut off.
    std::array<wchar_t, 32768> buffer{};
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    return std::filesystem::path(std::wstring(buffer.data(), length));
}

int run_child(const std::vector<std::wstring>& args) {
    // A call without a mode, or with too few arguments for its mode, throws from `at`.
    const std::wstring& mode = args.at(0);
    if (mode == L"write") {  // write EXIT OUT_HEX ERR_HEX
        write_all(STD_OUTPUT_HANDLE, from_hex(args.at(2)));
        write_all(STD_ERROR_HANDLE, from_hex(args.at(3)));
        // Read as unsigned, so that the whole 32-bit range of Windows exit codes can be asked for.
        return static_cast<int>(std::stoul(args.at(1)));
    }
    if (mode == L"flood") {  // flood N: N bytes on standard error, then on output
        const std::size_t count = std::stoul(args.at(1));
        write_all(STD_ERROR_HANDLE, std::string(count, 'e'));
        write_all(STD_OUTPUT_HANDLE, std::string(count, 'o'));
        return 0;
    }
    if (mode == L"drain") {  // reads standard input to its end
        std::array<char, 4096> buffer{};
        std::size_t total = 0;
        DWORD got = 0;
        // A failed read counts as the end too: reading a pipe whose writer has gone gives an
        // error, not zero bytes.
        while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer.data(),
                          static_cast<DWORD>(buffer.size()), &got, nullptr) != 0 &&
               got > 0) {
            total += got;
        }
        write_all(STD_OUTPUT_HANDLE, "fim " + std::to_string(total));
        return 0;
    }
    if (mode == L"args") {  // each argument between brackets
        std::string out;
        for (std::size_t i = 1; i < args.size(); ++i) {
            out += "[" + utf8(args[i]) + "]";
        }
        write_all(STD_OUTPUT_HANDLE, out);
        return 0;
    }
    // What the grandchildren run: they write nothing, and just keep the inherited handles open for
    // the given time.
    if (mode == L"sleep") {  // sleep MS
        ::Sleep(static_cast<DWORD>(std::stoul(args.at(1))));
        return 0;
    }
    if (mode == L"hang") {
        write_all(STD_OUTPUT_HANDLE, "antes");
        ::Sleep(INFINITE);
    }
    // The parent sees both streams end while this process goes on. The endless sleep does not
    // return, so the status 99 below is not reached from here.
    if (mode == L"hang-closed") {  // closes its output and carries on
        write_all(STD_OUTPUT_HANDLE, "antes");
        ::CloseHandle(::GetStdHandle(STD_OUTPUT_HANDLE));
        ::CloseHandle(::GetStdHandle(STD_ERROR_HANDLE));
        ::Sleep(INFINITE);
    }
    if (mode == L"hang-with-grandchild") {  // its own child holds the pipes too
        write_all(STD_OUTPUT_HANDLE, "antes");
        // The grandchild is started before its id is written, so an id on standard error means
        // that it exists.
        write_all(STD_ERROR_HANDLE, std::to_string(start_grandchild(L"sleep 600000")));
        ::Sleep(INFINITE);
    }
    if (mode == L"leave-grandchild") {  // ends at once; its child keeps the pipes for two minutes
        write_all(STD_OUTPUT_HANDLE, "antes");
        write_all(STD_ERROR_HANDLE, std::to_string(start_grandchild(L"sleep 120000")));
        return 0;
    }
    // An unknown mode.
    return 99;
}

std::string system_words(DWORD code) {
    LPWSTR buffer = nullptr;
    // The system allocates the text and stores its address in `buffer`, hence the cast;
    // `LocalFree` gives it back. Inserts are ignored because there are no arguments to fill
    // placeholders with.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring words(buffer, length);
    ::LocalFree(buffer);
    // System messages end in a line break, which would spoil comparisons with a one-line error.
    while (!words.empty() && (words.back() == L'\n' || words.back() == L'\r')) {
        words.pop_back();
    }
    return utf8(words);
}

std::filesystem::path folder_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    const std::string text = value;
    // Under Wine a Unix path is reached through drive Z:, so "/tmp/x" becomes "Z:/tmp/x". A
    // Windows path is left as it is.
    return std::filesystem::path(text.front() == '/' ? "Z:" + text : text);
}

TempFolder::TempFolder() {
    std::random_device random;
    // A random number together with the process id keeps test programs that run at the same time
    // out of each other's folders.
    path_ = std::filesystem::temp_directory_path() /
            ("turnora-test-" + std::to_string(random()) + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The overload with an error code does not throw when a file cannot be deleted; from a
    // destructor that would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& file) {
    // A file that cannot be opened reads as empty, so a caller that needs the difference must
    // check first.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::filesystem::path& file, std::string_view bytes) {
    // Binary mode keeps line ends as given, and an existing file is replaced.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace turnora::testing
