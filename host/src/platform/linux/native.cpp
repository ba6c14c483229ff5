/*
 * Builds the print system of this platform and gathers the direct printers the operator named. One
 * scheduler object and one set of ports are shared by the parts that need them, and the CUPS print
 * system ends up inside the direct one, which also receives the configured printer names. The
 * process runner handed to the CUPS part comes from the same factory that other callers use.
 */
#include "platform/native.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/direct_print_system.h"
#include "platform/direct_printer.h"
#include "platform/linux/cups_job_follower.h"
#include "platform/linux/cups_print_system.h"
#include "platform/linux/cups_scheduler.h"
#include "platform/linux/posix_direct_ports.h"
#include "platform/linux/posix_process.h"

namespace turnora::platform {

std::shared_ptr<PrintSystem> make_native_print_system(const LogSink& log,
                                                      std::string_view direct_printers) {
    auto scheduler = std::make_shared<LibcupsScheduler>();
    auto follower = std::make_shared<CupsJobFollower>(scheduler, log);
    auto ports = std::make_shared<PosixDirectPorts>();
    // The ports are copied here and moved only into the outer print system below, so this object
    // has to be built first.
    auto cups = std::make_shared<CupsPrintSystem>(scheduler, make_native_process_runner(),
                                                  CupsBounds{}, std::move(follower), ports);
    return std::make_shared<DirectPrintSystem>(std::move(cups), std::move(ports),
                                               configured_direct_printers(direct_printers, log));
}

std::shared_ptr<ProcessRunner> make_native_process_runner() {
    return std::make_shared<PosixProcessRunner>();
}

std::vector<std::string> configured_direct_printers(std::string_view from_settings,
                                                    const LogSink& log) {
    const char* from_environment =
        std::getenv("TURNORA_DIRECT_PRINTERS");  // NOLINT(concurrency-mt-unsafe): read only
    const std::pair<const char*, std::string_view> sources[] = {
        {"direct_printers", from_settings},
        {"TURNORA_DIRECT_PRINTERS", from_environment != nullptr ? from_environment : ""},
    };
    std::vector<std::string> printers;
    for (const auto& [named_by, setting] : sources) {
        std::vector<std::string> refused;
        for (std::string& name : direct_printer_list(setting, &refused)) {
            // The search covers both sources, so a printer named in the settings and again in the
            // environment stays once, at its settings position.
            if (std::find(printers.begin(), printers.end(), name) == printers.end()) {
                printers.push_back(std::move(name));
            }
        }
        for (const std::string& name : refused) {
            log.warning(
                std::string("[direct] ") + named_by + ": " + name +
                " não é uma impressora direta (use /dev/... ou tcp://HOST:PORTA); ignorada");
        }
    }
    return printers;
}

}  // namespace turnora::platform
