#include "lib/start_options.h"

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

}  // namespace

Result<StartOptions> parse_start_options(std::span<const std::string_view> args) {
    using R = Result<StartOptions>;
    StartOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "--version") {
            options.show_version = true;
        } else if (arg == "--automation") {
            options.automation = true;
        } else if (arg == "--data-dir") {
            if (!has_value || args[i + 1].empty()) {
                return R::fail("--data-dir needs a folder");
            }
            options.data_dir = std::filesystem::path(args[++i]);
        } else if (arg == "--bench-beacon") {
            if (!has_value || !is_loopback_http(args[i + 1])) {
                return R::fail("--bench-beacon needs an address under http://127.0.0.1");
            }
            options.bench_beacon = std::string(args[++i]);
        } else {
            return R::fail("unknown option " + std::string(arg));
        }
    }
    return R::ok(std::move(options));
}

}  // namespace turnora
