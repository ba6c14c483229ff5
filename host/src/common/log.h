#pragma once

#include <concepts>
#include <functional>
#include <string_view>
#include <utility>

namespace turnora {

// How grave one diagnostic line is, chosen where the line is written:
// error     something failed that an operator must mend (a print job aborted,
//           the web process crashed, the settings file cannot be read);
// warning   something an operator should look at (the printer cannot print,
//           the central server does not answer, a setting was ignored);
// info      what the kiosk did, as routine;
// debug     details for a developer.
enum class LogLevel { error, warning, info, debug };

// Receives the host's diagnostic lines (without their line break), each with
// its level. `log(line)` writes an info line; `log.warning(line)` and the like
// the others. A sink made from a function of the line alone (tests that only
// collect lines) drops the level. Copyable; an empty sink drops every line.
class LogSink {
  public:
    using Writer = std::function<void(LogLevel level, std::string_view line)>;

    LogSink() = default;
    template <typename F>
    requires std::invocable<F&, LogLevel, std::string_view> LogSink(F writer)
        : writer_(std::move(writer)) {}  // NOLINT(google-explicit-constructor)
    template <typename F>
    requires(std::invocable<F&, std::string_view> &&
             !std::invocable<F&, LogLevel, std::string_view>)
        LogSink(F lines)  // NOLINT(google-explicit-constructor)
        : writer_([lines = std::move(lines)](LogLevel /*level*/, std::string_view line) mutable {
              lines(line);
          }) {}

    void write(LogLevel level, std::string_view line) const {
        if (writer_) {
            writer_(level, line);
        }
    }
    void operator()(std::string_view line) const { write(LogLevel::info, line); }
    void error(std::string_view line) const { write(LogLevel::error, line); }
    void warning(std::string_view line) const { write(LogLevel::warning, line); }
    void info(std::string_view line) const { write(LogLevel::info, line); }
    void debug(std::string_view line) const { write(LogLevel::debug, line); }

    explicit operator bool() const { return static_cast<bool>(writer_); }

  private:
    Writer writer_;
};

// Writes each line to standard error in a single write, so that lines of
// different threads never interleave.
LogSink stderr_log();

}  // namespace turnora
