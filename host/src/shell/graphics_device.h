#pragma once

#include <filesystem>

namespace turnora::shell {

// Whether the machine has a graphics processor the web engine can composite
// the page on: a DRM render node (renderD*) in `dri_folder`. Without one,
// Mesa's software GL would do that compositing on the CPU, which on a kiosk
// resting on its attract loop costs about twice the CPU and 100 MiB more than
// painting the page without compositing. A folder that is missing or cannot
// be read counts as no graphics processor.
bool has_render_node(const std::filesystem::path& dri_folder = "/dev/dri");

}  // namespace turnora::shell
