// turnora-devserver: a development central server for the kiosk.
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include "cli_options.h"
#include "clock.h"
#include "demo_seed.h"
#include "queue_store.h"
#include "seed.h"
#include "server.h"

namespace {

using namespace turnora::devserver;

turnora::Result<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return turnora::Result<std::string>::fail("cannot read " + path);
    }
    std::ostringstream text;
    text << file.rdbuf();
    return turnora::Result<std::string>::ok(text.str());
}

// Seeds an empty database; a database that already holds units keeps them.
turnora::Status seed_if_empty(QueueStore& store, const CliOptions& options) {
    // Checked first, so a restart on the same database neither repeats the seed nor needs the seed
    // file to be readable.
    if (store.has_units()) {
        if (options.seed_path) {
            std::cerr << "turnora-devserver: the database already holds units; --seed ignored\n";
        }
        return turnora::ok_status();
    }
    std::string text;
    if (options.seed_path) {
        auto file = read_file(*options.seed_path);
        if (!file) {
            return turnora::Status::fail(file.error());
        }
        text = std::move(file).value();
    } else {
        text = std::string(demo_seed_json());
    }
    // The whole text is parsed before the store is touched, so a bad seed leaves the database
    // without units.
    const auto seed = parse_seed(text);
    if (!seed) {
        return turnora::Status::fail("bad seed: " + seed.error());
    }
    store.apply_seed(seed.value());
    return turnora::ok_status();
}

// Opens and seeds the store, binds the port, then runs the server on the calling thread until a
// signal arrives or the library stops by itself. Returns the exit code: 0 after a run, 1 when
// opening, seeding or binding fails.
int serve(const CliOptions& options) {
    auto store = QueueStore::open(options.db_path);
    if (!store) {
        std::cerr << "turnora-devserver: " << store.error() << '\n';
        return 1;
    }
    if (const auto seeded = seed_if_empty(*store.value(), options); !seeded) {
        std::cerr << "turnora-devserver: " << seeded.error() << '\n';
        return 1;
    }

    // SIGINT and SIGTERM are taken by a waiting thread, not by a handler, so
    // that stopping the server runs as ordinary code.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // New threads inherit the mask of the thread that creates them, so the signals are blocked
    // before the server and the waiter exist. A thread started earlier could still receive SIGTERM
    // and end the process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    const SystemClock clock;
    ServerConfig config;
    config.bind = options.bind;
    config.port = options.port;
    config.cors = CorsPolicy{options.allowed_origins, options.allow_loopback_origins};
    config.faults = options.faults;
    config.public_url = options.public_url;
    config.log_requests = true;
    // The store moves into the server here and must not be used through this function's variable
    // afterwards.
    DevServer server(std::move(store).value(), clock, std::move(config));
    // Binding comes before the waiter thread starts, so a failure can simply return; destroying a
    // thread that is still joinable would terminate the process.
    const auto port = server.bind();
    if (!port) {
        std::cerr << "turnora-devserver: " << port.error() << '\n';
        return 1;
    }

    std::atomic<bool> signalled{false};
    std::thread signal_waiter([&server, &signalled, stop_signals] {
        int signal_number = 0;
        sigwait(&stop_signals, &signal_number);
        // Set before stop(), because stop() lets run() return and the flag is read right after
        // that.
        signalled = true;
        server.stop();
    });
    // A colon marks an IPv6 address, which a URL needs in brackets: ::1 is printed as [::1].
    const bool v6 = options.bind.find(':') != std::string::npos;
    std::cout << "turnora-devserver listening on http://"
              << (v6 ? "[" + options.bind + "]" : options.bind) << ':' << port.value() << std::endl;
    if (options.faults) {
        std::cerr << "turnora-devserver: fault injection enabled at /__faults\n";
    }
    server.run();
    // run() also ends when the library gives up; wake the waiter so it can be joined.
    if (!signalled) {
        // The signal is blocked in this thread and the waiter, so sigwait takes it and the process
        // goes on to the join.
        kill(getpid(), SIGTERM);
    }
    signal_waiter.join();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto options = parse_cli(args);
    if (!options) {
        std::cerr << "turnora-devserver: " << options.error() << '\n' << usage_text();
        // Code 2 is kept for a bad command line; failures after the options are read give 1.
        return 2;
    }
    if (options.value().help) {
        std::cout << usage_text();
        return 0;
    }
    if (options.value().version) {
        std::cout << "turnora-devserver " << TURNORA_VERSION << '\n';
        return 0;
    }
    try {
        return serve(options.value());
    } catch (const std::exception& error) {
        std::cerr << "turnora-devserver: " << error.what() << '\n';
        return 1;
    }
}
