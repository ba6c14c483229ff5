/*
 * Turns the command line into StartOptions by way of GLib's option parser, and produces the usage
 * text from the same option table. make_context binds the table to a RawOptions, parsing fills
 * that in, and parse_start_options then checks the values and copies them into C++ types. Errors
 * come back as text in the Result, and nothing here prints or exits.
 */
#include "lib/start_options.h"

#include <glib.h>

#include <memory>
#include <vector>

namespace turnora {

namespace {

bool is_loopback_http(std::string_view address) {
    for (const std::string_view prefix : {"http://127.0.0.1:", "http://127.0.0.1/"}) {
        if (address.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

// What GOptionContext fills in; turned into StartOptions once parsed.
struct RawOptions {
    gboolean help = FALSE;
    gboolean version = FALSE;
    gboolean kiosk = FALSE;
    gboolean automation = FALSE;
    gchar* config = nullptr;
    gchar* data_dir = nullptr;
    gchar* bench_beacon = nullptr;

    RawOptions() = default;
    // The strings belong to this object and are freed in its destructor, so a copy would free them
    // twice.
    RawOptions(const RawOptions&) = delete;
    RawOptions& operator=(const RawOptions&) = delete;
    ~RawOptions() {
        g_free(config);
        g_free(data_dir);
        g_free(bench_beacon);
    }
};

struct ContextFree {
    void operator()(GOptionContext* c) const { g_option_context_free(c); }
};
using ContextPtr = std::unique_ptr<GOptionContext, ContextFree>;

// The option table points into `raw`, which must outlive the context.
ContextPtr make_context(RawOptions& raw) {
    // GLib copies the entries, so this array may end with the function, but the copies keep
    // pointing at the fields of `raw`. The all-null entry marks the end of the table. FILENAME
    // values keep the bytes as given, while STRING values are converted to UTF-8.
    const GOptionEntry entries[] = {
        {"kiosk", 0, 0, G_OPTION_ARG_NONE, &raw.kiosk,
         "Full screen without decorations; only SIGTERM, SIGINT or SIGHUP end it", nullptr},
        {"config", 0, 0, G_OPTION_ARG_FILENAME, &raw.config,
         "Read the settings from FILE instead of the installed totem.conf", "FILE"},
        {"data-dir", 0, 0, G_OPTION_ARG_FILENAME, &raw.data_dir,
         "Keep the page's storage in DIR (a throw-away profile)", "DIR"},
        {"automation", 0, 0, G_OPTION_ARG_NONE, &raw.automation,
         "Accept a WebDriver session (tests)", nullptr},
        {"bench-beacon", 0, 0, G_OPTION_ARG_STRING, &raw.bench_beacon,
         "Fetch URL once the page has loaded (benchmarks; http://127.0.0.1 only)", "URL"},
        {"version", 0, 0, G_OPTION_ARG_NONE, &raw.version, "Print the version and leave", nullptr},
        {"help", 'h', 0, G_OPTION_ARG_NONE, &raw.help, "Print this help and leave", nullptr},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
    };
    ContextPtr context(g_option_context_new(nullptr));
    g_option_context_set_summary(context.get(),
                                 "The self-service ticket kiosk of the Turnora queue service.");
    g_option_context_set_description(
        context.get(),
        "Settings are read from " TURNORA_SETTINGS_FILE
        " (see --config).\n"
        "Exit status: 0 closed or ended by a signal, 1 this help or the version not written,\n"
        "2 wrong usage, 101 could not start.");
    // Help is ours to print, on standard output, without exit() inside GLib.
    g_option_context_set_help_enabled(context.get(), FALSE);
    // Options are also recognised after a plain word: in "extra --kiosk" the flag is still read,
    // and "extra" is then left over for the caller to refuse.
    g_option_context_set_strict_posix(context.get(), FALSE);
    g_option_context_add_main_entries(context.get(), entries, nullptr);
    return context;
}

}  // namespace

Result<StartOptions> parse_start_options(std::span<const std::string_view> args) {
    using R = Result<StartOptions>;
    RawOptions raw;
    const ContextPtr context = make_context(raw);

    // GLib skips the first word as the program name, so one is put in front. The copies also give
    // each argument the terminating null that a string_view does not promise.
    std::vector<std::string> words{"turnora-totem"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into `words`, which must not grow or change from here on.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    // Counted from `words`, so the closing null pointer in argv is left out.
    int argc = static_cast<int>(words.size());
    char** argv_data = argv.data();
    GError* error = nullptr;
    if (g_option_context_parse(context.get(), &argc, &argv_data, &error) == FALSE) {
        // The message belongs to the GError, so it is copied before the error is freed.
        std::string text = error->message;
        g_error_free(error);
        return R::fail(text);
    }
    // GLib leaves what is not an option (and everything after "--").
    for (int i = 1; i < argc; ++i) {
        // For "--kiosk extra" the parser removes the flag and leaves argc at 2, so "extra" is
        // found at index 1 and refused.
        if (std::string_view(argv_data[i]) != "--") {
            return R::fail("unexpected argument " + std::string(argv_data[i]));
        }
    }

    StartOptions options;
    options.show_help = raw.help != FALSE;
    options.show_version = raw.version != FALSE;
    options.kiosk = raw.kiosk != FALSE;
    options.automation = raw.automation != FALSE;
    if (raw.config != nullptr) {
        // "--config=" yields an empty string rather than null, so it has to be told apart from an
        // option that was not given.
        if (*raw.config == '\0') {
            return R::fail("--config needs a file");
        }
        options.config_file = std::filesystem::path(raw.config);
    }
    if (raw.data_dir != nullptr) {
        if (*raw.data_dir == '\0') {
            return R::fail("--data-dir needs a folder");
        }
        options.data_dir = std::filesystem::path(raw.data_dir);
    }
    if (raw.bench_beacon != nullptr) {
        if (!is_loopback_http(raw.bench_beacon)) {
            return R::fail("--bench-beacon needs an address under http://127.0.0.1");
        }
        options.bench_beacon = std::string(raw.bench_beacon);
    }
    return R::ok(std::move(options));
}

std::string start_usage() {
    // Nothing is parsed here; the table just needs fields to point at.
    RawOptions raw;
    const ContextPtr context = make_context(raw);
    // GLib names the program in the usage line.
    if (g_get_prgname() == nullptr) {
        g_set_prgname("turnora-totem");
    }
    // The returned text is the caller's to free, hence the copy into a std::string first.
    gchar* text = g_option_context_get_help(context.get(), TRUE, nullptr);
    std::string usage = text;
    g_free(text);
    return usage;
}

}  // namespace turnora
