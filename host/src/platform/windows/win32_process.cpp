/*
 * Runs a child process with its output and error streams on two pipes and its input on the NUL
 * device. The child is created suspended, put into a job object and then resumed; from there one
 * loop drains both pipes, watches for the end and enforces the bound. A last read collects what is
 * left before the exit code and the repaired text are handed back.
 */
#include "platform/windows/win32_process.h"

#include <windows.h>

#include <array>
#include <string>

#include "common/utf8.h"
#include "platform/windows/command_line.h"
#include "platform/windows/wide.h"

namespace turnora::platform {

namespace {

struct PipeEnds {
    UniqueHandle read;
    UniqueHandle write;
};

bool make_pipe(PipeEnds& ends) {
    // Both ends start out inheritable because the child needs the write end; the read end is then
    // taken out of inheritance.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (::CreatePipe(ends.read.out(), ends.write.out(), &inherit, 0) == 0) {
        return false;
    }
    // Only the child's end is inherited.
    return ::SetHandleInformation(ends.read.get(), HANDLE_FLAG_INHERIT, 0) != 0;
}

// Reads what the pipe holds now, without waiting. False once the writer has
// gone (broken pipe) or the pipe fails.
bool read_available(HANDLE pipe, std::string& sink) {
    std::array<char, 65536> buffer{};
    for (;;) {
        DWORD available = 0;
        if (::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) == 0) {
            return false;
        }
        if (available == 0) {
            return true;
        }
        DWORD got = 0;
        // Asking for no more than the peek reported keeps ReadFile from blocking.
        const DWORD want =
            available < buffer.size() ? available : static_cast<DWORD>(buffer.size());
        if (::ReadFile(pipe, buffer.data(), want, &got, nullptr) == 0) {
            return false;
        }
        sink.append(buffer.data(), got);
    }
}

}  // namespace

Result<ProcessOutcome> Win32ProcessRunner::run(const Command& command,
                                               std::chrono::milliseconds bound) {
    using Outcome = Result<ProcessOutcome>;
    PipeEnds out;
    PipeEnds err;
    if (!make_pipe(out) || !make_pipe(err)) {
        return Outcome::fail(system_message(::GetLastError()));
    }
    // Without this the child could not use the NUL handle as its standard input.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    UniqueHandle nul(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   &inherit, OPEN_EXISTING, 0, nullptr));
    if (!nul.valid()) {
        return Outcome::fail(system_message(::GetLastError()));
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.get();
    startup.hStdOutput = out.write.get();
    startup.hStdError = err.write.get();
    // CreateProcessW may write into the command line, so it needs a mutable buffer of its own.
    std::wstring command_line = to_wide(windows_command_line(command));
    PROCESS_INFORMATION info{};
    // Suspended, so that the child is placed in the job before it runs any code; processes it
    // starts later then normally join the same job and can be ended with it.
    if (::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                         nullptr, nullptr, &startup, &info) == 0) {
        return Outcome::fail(system_message(::GetLastError()));
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    UniqueHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (job.valid()) {
        ::AssignProcessToJobObject(job.get(), process.get());
    }
    ::ResumeThread(thread.get());
    // The child has its own copies by now. While this process held a write end, the pipe would
    // never report that its writer had gone.
    out.write.reset();
    err.write.reset();
    nul.reset();

    std::string out_bytes;
    std::string err_bytes;
    bool out_open = true;
    bool err_open = true;
    bool timed_out = false;
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(bound.count());
    for (;;) {
        // Both pipes are emptied in every round, since a child that fills a pipe blocks on its
        // next write and would not end.
        out_open = out_open && read_available(out.read.get(), out_bytes);
        err_open = err_open && read_available(err.read.get(), err_bytes);
        // The 10 ms wait also paces the loop. It comes before the deadline test, so a child found
        // ended in the round where the bound passes still counts as finished.
        if (::WaitForSingleObject(process.get(), 10) == WAIT_OBJECT_0) {
            break;
        }
        if (::GetTickCount64() >= deadline) {
            timed_out = true;
            // Ending the job takes the child's descendants in it along; without a job only the
            // child itself is ended. Exit code 1 makes the status non-zero.
            if (job.valid()) {
                ::TerminateJobObject(job.get(), 1);
            } else {
                ::TerminateProcess(process.get(), 1);
            }
            ::WaitForSingleObject(process.get(), INFINITE);
            break;
        }
    }
    // What the child wrote before it ended or was killed; a grandchild that
    // kept the pipes open is not waited for.
    if (out_open) {
        read_available(out.read.get(), out_bytes);
    }
    if (err_open) {
        read_available(err.read.get(), err_bytes);
    }

    // Stays 1, a failure, if the exit code cannot be read.
    DWORD exit_code = 1;
    ::GetExitCodeProcess(process.get(), &exit_code);
    ProcessOutcome outcome;
    outcome.exit_status = static_cast<int>(exit_code);
    outcome.timed_out = timed_out;
    // Repaired only after the capture is complete, so a character split between two reads is not
    // damaged.
    outcome.output = utf8::make_valid(out_bytes);
    outcome.error = utf8::make_valid(err_bytes);
    return Outcome::ok(std::move(outcome));
}

}  // namespace turnora::platform
