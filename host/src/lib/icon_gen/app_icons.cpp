// Build-time tool: writes the application icon for the desktop's icon theme,
// as DIR/hicolor/scalable/apps/NAME.svg and DIR/hicolor/NxN/apps/NAME.png for
// each size given.
#include <png.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/icon_art.h"

namespace {

namespace fs = std::filesystem;

bool write_svg(const fs::path& path) {
    std::ofstream out(path);
    out << turnora::icon_svg();
    // Closing flushes the buffer, so a write that fails only then, on a full disk for example,
    // still shows in the state returned below.
    out.close();
    return static_cast<bool>(out);
}

bool write_png(const fs::path& path, int size) {
    const std::vector<std::uint8_t> pixels = turnora::draw_icon(size);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    // The zeros ask for no conversion to 8 bits and for tightly packed rows, size x 4 bytes each,
    // as draw_icon lays them out; RGBA needs no colour map.
    const int written = png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr);
    png_image_free(&image);
    return written != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: app-icons-gen DIR NAME [SIZE...]\n", stderr);
        return 2;
    }
    const fs::path theme = fs::path(argv[1]) / "hicolor";
    const std::string name = argv[2];
    std::error_code error;
    // A folder that already exists is no error, so the tool can run again over its own output.
    fs::create_directories(theme / "scalable" / "apps", error);
    // The extension is added to the string, so a name with dots, such as a.b, keeps all its parts.
    const fs::path svg = theme / "scalable" / "apps" / (name + ".svg");
    if (error || !write_svg(svg)) {
        std::fprintf(stderr, "app-icons-gen: cannot write %s\n", svg.c_str());
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        int size = 0;
        const char* end = argv[i] + std::strlen(argv[i]);
        const auto parsed = std::from_chars(argv[i], end, size);
        // The whole argument has to be a number from 1 to 1024: 48 passes, while 48x48 stops at
        // the x and ends the run with code 2. Icons written for earlier sizes stay on disk.
        if (parsed.ec != std::errc() || parsed.ptr != end || size < 1 || size > 1024) {
            std::fprintf(stderr, "app-icons-gen: bad size %s\n", argv[i]);
            return 2;
        }
        const std::string folder = std::to_string(size) + "x" + std::to_string(size);
        const fs::path png = theme / folder / "apps" / (name + ".png");
        fs::create_directories(png.parent_path(), error);
        if (error || !write_png(png, size)) {
            std::fprintf(stderr, "app-icons-gen: cannot write %s\n", png.c_str());
            return 1;
        }
    }
    return 0;
}
