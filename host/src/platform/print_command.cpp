/*
 * Runs one command and reduces its outcome to a status, logging the done line and handing over the
 * output only on success.
 */
#include "platform/print_command.h"

#include <string>

namespace turnora::platform {

Status run_print_command(ProcessRunner& runner, const Command& command,
                         std::chrono::milliseconds bound, const PrintCommandTexts& texts,
                         const LogSink& log, std::string* output) {
    const Result<ProcessOutcome> outcome = runner.run(command, bound);
    if (!outcome) {
        return Status::fail(std::string(texts.start_failure) + outcome.error());
    }
    // Tested before the exit status, because a killed program usually has a non-zero status too
    // and its error output would hide the timeout.
    if (outcome.value().timed_out) {
        return Status::fail(std::string(texts.status_failure) + timeout_text(bound));
    }
    if (outcome.value().exit_status != 0) {
        return Status::fail(std::string(texts.status_failure) + outcome.value().error);
    }
    log(texts.done_line);
    if (output != nullptr) {
        *output = outcome.value().output;
    }
    return ok_status();
}

}  // namespace turnora::platform
