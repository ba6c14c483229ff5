// `turnora-ctl status [--json | --prometheus] [-o FILE] [--state-dir DIR]`:
// how the kiosk of this user (or the one whose state folder is DIR) is, from
// the health record it keeps in its state folder.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "health/state_files.h"
#include "health/status_report.h"
#include "subcommands.h"

namespace turnora::ctl {
namespace {

constexpr const char* kStatusUsage =
    "usage: turnora-ctl status [--json | --prometheus] [-o FILE] [--state-dir DIR]\n"
    "  Tells how the kiosk of this user is, from $XDG_STATE_HOME/turnora-totem/health.json\n"
    "  (default ~/.local/state/turnora-totem). Prints it for a person, or as JSON (--json),\n"
    "  or as Prometheus text exposition (--prometheus). -o FILE replaces FILE atomically\n"
    "  instead of printing (for the node exporter's text-file collector). --state-dir DIR\n"
    "  reads the kiosk whose state folder is DIR instead, for example another user's\n"
    "  (/var/lib/turnora-kiosk/.local/state/turnora-totem for the kiosk session's).\n"
    "  Exit status: 0 healthy, 1 not healthy, 3 not running, 2 wrong usage or FILE not\n"
    "  written.\n";

enum class Form { text, json, prometheus };

// An empty output means standard output, and an empty state folder means the one found from the
// environment.
struct StatusOptions {
    Form form = Form::text;
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> state_folder;
};

// Goes through the words once, in any order. Whatever no branch accepts, such as an unknown word,
// a repeated option or an option without its value, falls to the last branch and makes the whole
// line wrong usage.
std::optional<StatusOptions> parse(std::span<const std::string_view> args) {
    StatusOptions options;
    bool form_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // The flag is needed because text is also the starting value of form. With it, `--json
        // --prometheus` is refused instead of the last one winning.
        if ((arg == "--json" || arg == "--prometheus") && !form_given) {
            options.form = arg == "--json" ? Form::json : Form::prometheus;
            form_given = true;
        } else if ((arg == "-o" || arg == "--output") && i + 1 < args.size() && !options.output) {
            // The next word is taken as the file name whatever it looks like, and ++i keeps the
            // loop from reading it again as an option.
            options.output = std::filesystem::path(args[++i]);
        } else if (arg == "--state-dir" && i + 1 < args.size() && !args[i + 1].empty() &&
                   !options.state_folder) {
            options.state_folder = std::filesystem::path(args[++i]);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// Collects what can be known and never fails itself: each early return hands back the facts found
// so far, and the verdict is formed from them later. A record that cannot be used leaves its
// reason in record_error.
health::StatusFacts gather(const std::optional<std::filesystem::path>& state_folder) {
    health::StatusFacts facts;
    const auto at = std::chrono::system_clock::now();
    // The time and its local day come from one clock reading, so they cannot fall on different
    // sides of midnight.
    facts.now = {at, health::local_day(at)};
    const auto folder = state_folder ? state_folder : health::state_folder_from_environment();
    if (!folder) {
        return facts;
    }
    // Checked apart from the record and before it, so whether the kiosk runs is known even when
    // the record is absent or unreadable.
    facts.running = health::kiosk_lock_held(*folder / health::kLockFileName);
    const auto path = *folder / health::kHealthFileName;
    std::error_code error;
    // The error_code form does not throw. A path that cannot be examined is treated like an absent
    // file: no record and no record_error.
    if (!std::filesystem::exists(path, error)) {
        return facts;
    }
    const auto text = health::read_small_file(path);
    if (!text) {
        facts.record_error = text.error();
        return facts;
    }
    // With exceptions turned off, the parser returns a discarded value for bad JSON, which the
    // next check turns into a message.
    const Json json = Json::parse(text.value(), nullptr, false);
    if (json.is_discarded()) {
        facts.record_error = path.string() + " is not valid JSON";
        return facts;
    }
    auto record = health::health_record_from_json(json);
    // Valid JSON may still not be a health record; the decoder's reason is then given with the
    // path before it.
    if (!record) {
        facts.record_error = path.string() + ": " + record.error();
        return facts;
    }
    facts.record = std::move(record).value();
    return facts;
}

}  // namespace

int run_status(std::span<const std::string_view> args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kStatusUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const auto options = parse(args);
    if (!options) {
        std::fputs(kStatusUsage, stderr);
        return 2;
    }
    // The facts are gathered and judged once, and all three forms are made from the same pair, so
    // the output and the exit status agree.
    const health::StatusFacts facts = gather(options->state_folder);
    const health::Verdict verdict = health::judge(facts);
    std::string out;
    switch (options->form) {
        case Form::text:
            out = health::status_text(facts, verdict);
            break;
        case Form::json:
            out = health::status_json(facts, verdict);
            break;
        case Form::prometheus:
            out = health::status_prometheus(facts, verdict);
            break;
    }
    if (options->output) {
        if (const Status written = health::write_file_atomically(*options->output, out); !written) {
            std::fputs(("turnora-ctl status: " + written.error() + "\n").c_str(), stderr);
            // A file that could not be written gives 2, not 1, so that it is not mistaken for a
            // kiosk that is not healthy.
            return 2;
        }
    } else {
        std::fputs(out.c_str(), stdout);
        std::fflush(stdout);
    }
    // The verdict decides the status in every form, also when the report went to a file.
    return health::exit_status(verdict);
}

}  // namespace turnora::ctl
