/*
 * Joins the program and its arguments into one string with single spaces between them, adding
 * quotes and backslashes so that the reading side splits it back at the same places.
 */
#include "platform/windows/command_line.h"

namespace turnora::platform {

namespace {

void append_quoted(std::string& line, const std::string& argument) {
    // An empty argument must be written as "" or it would vanish.
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
        line += argument;
        return;
    }
    line.push_back('"');
    // For a\"b one backslash is held and three are written before the quote.
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless they precede a quote.
        line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, '\\');  // the closing quote must stay a quote
    line.push_back('"');
}

}  // namespace

std::string windows_command_line(const Command& command) {
    std::string line;
    append_quoted(line, command.program);
    for (const std::string& argument : command.arguments) {
        line.push_back(' ');
        append_quoted(line, argument);
    }
    return line;
}

}  // namespace turnora::platform
