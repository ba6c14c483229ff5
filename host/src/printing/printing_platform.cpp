/*
 * Assembles the PrintingPlatform of the running system; one check of the native print system picks
 * both delivery profile and discovery texts, so the two match.
 */
#include "printing/printing_service.h"
#include "platform/files.h"
#include "platform/native.h"

namespace turnora::printing {

PrintingPlatform native_printing_platform() {
    PrintingPlatform p;
    p.spooler = platform::make_native_spooler();
    p.runner = platform::make_native_process_runner();
    // Takes the runner, which therefore has to be set first.
    p.listing = platform::make_native_listing_source(p.runner, p.child_bound);
    const bool windows = platform::native_print_system() == platform::PrintSystem::windows_spooler;
    p.delivery = windows ? windows_delivery_profile() : cups_delivery_profile();
    p.discovery = windows ? windows_discovery_texts() : cups_discovery_texts();
    p.temp_dir = platform::user_temp_dir;
    return p;
}

}  // namespace turnora::printing
