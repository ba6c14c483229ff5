/*
 * Turns the command line into a CliOptions, starting from the defaults of that struct and
 * overwriting a field for each flag met. Parsing runs left to right in one pass and stops at the
 * first bad argument, so the caller gets either complete options or one error text. Help and
 * version are only recorded here: the arguments after them are still checked, and acting on them
 * is left to the caller.
 */
#include "cli_options.h"

#include <charconv>

namespace turnora::devserver {

std::string_view usage_text() {
    return "usage: turnora-devserver [options]\n"
           "  --port N                 port to listen on (default 8787; 0 picks a free one)\n"
           "  --bind ADDR              address to listen on (default 127.0.0.1)\n"
           "  --db FILE                SQLite database file (default: fresh in-memory database)\n"
           "  --seed FILE              seed JSON loaded into an empty database\n"
           "                           (default: the demo seed)\n"
           "  --allow-origin ORIGIN    another page origin allowed by CORS (repeatable)\n"
           "  --allow-loopback-origins allow any http://127.0.0.1:N, http://localhost:N origin\n"
           "  --faults                 enable fault injection at /__faults (loopback only)\n"
           "  --public-url URL         base of tracking addresses (default http://BIND:PORT)\n"
           "  --help                   show this text\n"
           "  --version                show the version\n";
}

Result<CliOptions> parse_cli(std::span<const std::string_view> args) {
    using Fail = Result<CliOptions>;
    CliOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view flag = args[i];
        // Takes the argument after the flag and moves i onto it, so the loop does not read the
        // value as a flag: with "--port 80", i goes from 0 to 1 and the next round starts at 2. A
        // missing or empty value gives nullopt and leaves i alone.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return std::nullopt;
            }
            return std::string(args[++i]);
        };
        if (flag == "--help" || flag == "-h") {
            options.help = true;
        } else if (flag == "--version") {
            options.version = true;
        } else if (flag == "--faults") {
            options.faults = true;
        } else if (flag == "--allow-loopback-origins") {
            options.allow_loopback_origins = true;
        } else if (flag == "--port" || flag == "--bind" || flag == "--db" || flag == "--seed" ||
                   flag == "--allow-origin" || flag == "--public-url") {
            auto text = value();
            if (!text) {
                return Fail::fail(std::string(flag) + " needs a value");
            }
            if (flag == "--port") {
                int port = -1;
                const auto [end, error] =
                    std::from_chars(text->data(), text->data() + text->size(), port);
                // from_chars stops at the first character that is not a digit, so the end must be
                // compared too: "80x" parses as 80 but ends before the x and is refused. A number
                // too large for int comes back as an error.
                if (error != std::errc{} || end != text->data() + text->size() || port < 0 ||
                    port > 65535) {
                    return Fail::fail("--port must be a number from 0 to 65535");
                }
                options.port = port;
            } else if (flag == "--bind") {
                options.bind = std::move(*text);
            } else if (flag == "--db") {
                options.db_path = std::move(*text);
            } else if (flag == "--seed") {
                options.seed_path = std::move(*text);
            } else if (flag == "--allow-origin") {
                // Adds to the default origins instead of replacing them; the other flags that take
                // a value keep the last one given.
                options.allowed_origins.push_back(std::move(*text));
            } else {
                while (!text->empty() && text->back() == '/') {
                    text->pop_back();
                }
                options.public_url = std::move(*text);
            }
        } else {
            return Fail::fail("unknown option " + std::string(flag));
        }
    }
    return Fail::ok(std::move(options));
}

}  // namespace turnora::devserver
