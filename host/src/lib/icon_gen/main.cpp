// Build-time tool: writes the window icon's pixels as a C++ constant, so the
// host carries the picture compiled in.
#include <cstdio>
#include <fstream>

#include "lib/icon_art.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: window-icon-gen OUTPUT.cpp\n", stderr);
        return 2;
    }
    const turnora::IconPixels pixels = turnora::draw_window_icon();
    std::ofstream out(argv[1]);
    out << "// Generated at build time by window-icon-gen from icon_art.cpp.\n"
           "#include \"lib/window_icon.h\"\n\n"
           "namespace turnora {\n\n"
           "namespace {\n\n"
           "constexpr std::array<std::uint8_t, kWindowIconBytes> kPixels = {\n";
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The cast makes the stream print a number, since it writes a uint8_t as a character. A
        // line holds 16 values, four pixels, so the 32 x 32 x 4 = 4096 values fill 256 lines; the
        // comma after the last is allowed in an initializer list.
        out << static_cast<unsigned>(pixels[i]) << (i % 16 == 15 ? ",\n" : ", ");
    }
    out << "};\n\n}  // namespace\n\n"
           "std::span<const std::uint8_t, kWindowIconBytes> window_icon_rgba() { return kPixels; "
           "}\n\n"
           "}  // namespace turnora\n";
    // Flushes the rest, so the check below sees a failure of the last write too.
    out.close();
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
