// screen-probe: what the X display shows, read the way a camera pointed at the
// screen would: the pixels of the root window, nothing from inside the
// program that drew them. One command a line on standard input, one answer a
// line (or a block) on standard output:
//
//   size                    "W H" of the screen
//   colors X Y [X Y]...     "RRGGBB RRGGBB ..." of those pixels
//   shot                    "W H" then W*H*3 bytes, RGB, row by row
//
// Built by bench/soak/run: c++ -O2 -std=c++20 screen_probe.cpp -lX11
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DisplayClose {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

struct ImageFree {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageFree>;

// How a pixel value of the root window's visual splits into red, green and blue.
struct ColourMasks {
    unsigned long red;
    unsigned long green;
    unsigned long blue;

    static unsigned channel(unsigned long pixel, unsigned long mask) {
        if (mask == 0) {
            return 0;
        }
        unsigned shift = 0;
        while (((mask >> shift) & 1UL) == 0) {
            ++shift;
        }
        const unsigned long value = (pixel & mask) >> shift;
        const unsigned long top = mask >> shift;
        return static_cast<unsigned>(value * 255 / top);
    }
    void rgb(unsigned long pixel, unsigned char out[3]) const {
        out[0] = static_cast<unsigned char>(channel(pixel, red));
        out[1] = static_cast<unsigned char>(channel(pixel, green));
        out[2] = static_cast<unsigned char>(channel(pixel, blue));
    }
};

class RootPixels {
  public:
    explicit RootPixels(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, root_, &attributes);
        width_ = attributes.width;
        height_ = attributes.height;
        const Visual* visual = attributes.visual;
        masks_ = {visual->red_mask, visual->green_mask, visual->blue_mask};
    }

    int width() const { return width_; }
    int height() const { return height_; }

    // The pixel at (x, y); black outside the screen.
    void colour(int x, int y, unsigned char out[3]) const {
        out[0] = out[1] = out[2] = 0;
        if (x < 0 || y < 0 || x >= width_ || y >= height_) {
            return;
        }
        const ImagePtr image(XGetImage(display_, root_, x, y, 1, 1, AllPlanes, ZPixmap));
        if (image) {
            masks_.rgb(XGetPixel(image.get(), 0, 0), out);
        }
    }

    // The whole screen, RGB row by row; empty when the server refuses.
    std::vector<unsigned char> shot() const {
        const ImagePtr image(XGetImage(display_, root_, 0, 0, static_cast<unsigned>(width_),
                                       static_cast<unsigned>(height_), AllPlanes, ZPixmap));
        std::vector<unsigned char> pixels;
        if (!image) {
            return pixels;
        }
        pixels.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
        unsigned char* at = pixels.data();
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x, at += 3) {
                masks_.rgb(XGetPixel(image.get(), x, y), at);
            }
        }
        return pixels;
    }

  private:
    Display* display_;
    Window root_;
    int width_ = 0;
    int height_ = 0;
    ColourMasks masks_{};
};

void answer_colours(const RootPixels& screen, std::istringstream& words) {
    std::string line;
    int x = 0;
    int y = 0;
    bool first = true;
    while (words >> x >> y) {
        unsigned char rgb[3];
        screen.colour(x, y, rgb);
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
        if (!first) {
            line += ' ';
        }
        line += hex;
        first = false;
    }
    std::cout << line << '\n' << std::flush;
}

}  // namespace

int main() {
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::cerr << "screen-probe: cannot open the display (DISPLAY unset?)\n";
        return 1;
    }
    const RootPixels screen(display.get());
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "size") {
            std::cout << screen.width() << ' ' << screen.height() << '\n' << std::flush;
        } else if (command == "colors") {
            answer_colours(screen, words);
        } else if (command == "shot") {
            const std::vector<unsigned char> pixels = screen.shot();
            const int w = pixels.empty() ? 0 : screen.width();
            const int h = pixels.empty() ? 0 : screen.height();
            std::cout << w << ' ' << h << '\n';
            std::cout.write(reinterpret_cast<const char*>(pixels.data()),
                            static_cast<std::streamsize>(pixels.size()));
            std::cout << std::flush;
        } else {
            std::cout << "error unknown command\n" << std::flush;
        }
    }
    return 0;
}
