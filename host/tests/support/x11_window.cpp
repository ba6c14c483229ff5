// x11-window: what the tests need to know and do about top-level windows on
// an X display, as a window manager or a user would see them.
//
//   x11-window list               one JSON line per viewable top-level window
//   x11-window close ID           the close request a window manager sends (Alt+F4)
//   x11-window shot ID OUT.ppm    the window's pixels as a binary PPM picture
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Lets unique_ptr close the connection on each return from main, including the usage error.
struct DisplayClose {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayClose>;

// The CARDINAL/ATOM items of a 32-bit property, or none.
struct Property {
    unsigned long count = 0;
    unsigned char* data = nullptr;
    Property() = default;
    // data is freed by the destructor, so a copy would free it twice.
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() {
        if (data != nullptr) {
            XFree(data);
        }
    }
    // Xlib hands over 32-bit items as an array of C long, even where long has 64 bits; reading
    // them as 32-bit integers would give wrong values there. Meaningful only up to count, which
    // read_property sets to 0 for other formats.
    const long* items() const { return reinterpret_cast<const long*>(data); }
};

// Fills out with the named property of the window. It expects a fresh Property, since it
// overwrites data without freeing what was there.
void read_property(Display* display, Window window, const char* name, Property& out) {
    Atom type = None;
    int format = 0;
    unsigned long after = 0;
    // Reads at most 64 items from the start, and leaves the property on the window.
    XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False,
                       AnyPropertyType, &type, &format, &out.count, &after, &out.data);
    // A property the window lacks comes back with format 0, and text has format 8. Both end as
    // zero items, so callers need to check only count.
    if (format != 32) {
        out.count = 0;
    }
}

// Prints each viewable child of the root window as a line of JSON, in the order XQueryTree gives:
// from the bottom of the stack to the top.
int list(Display* display) {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // Leaves out windows that are unmapped and input-only ones, which have no pixels to show.
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.c_class != InputOutput) {
            continue;
        }
        Property pid;
        read_property(display, children[i], "_NET_WM_PID", pid);
        Property hints;
        read_property(display, children[i], "_MOTIF_WM_HINTS", hints);
        // Motif hints: flags, functions, decorations; flag 2 says decorations are given.
        const bool decorated =
            !(hints.count >= 3 && (hints.items()[0] & 2) != 0 && hints.items()[2] == 0);
        Property state;
        read_property(display, children[i], "_NET_WM_STATE", state);
        bool is_fullscreen = false;
        for (unsigned long s = 0; s < state.count; ++s) {
            // The state property is a list of atoms in no fixed order, so each one is compared.
            is_fullscreen = is_fullscreen || static_cast<Atom>(state.items()[s]) == fullscreen;
        }
        // The pid is -1 when the window does not state one. Position and size come from the server
        // and are relative to the parent, here the root.
        std::printf(
            "{\"id\": %lu, \"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d, \"pid\": %ld, "
            "\"decorated\": %s, \"fullscreen\": %s, \"screen_width\": %d, \"screen_height\": "
            "%d}\n",
            children[i], attributes.x, attributes.y, attributes.width, attributes.height,
            pid.count > 0 ? pid.items()[0] : -1L, decorated ? "true" : "false",
            is_fullscreen ? "true" : "false", DisplayWidth(display, DefaultScreen(display)),
            DisplayHeight(display, DefaultScreen(display)));
    }
    if (children != nullptr) {
        XFree(children);
    }
    return 0;
}

// Only asks: the program owning the window decides whether to close it, so a return of 0 means the
// request was sent and not that the window is gone.
int close_window(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 says that the data is read as longs, which is why data.l is filled below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events it has selected.
    XSendEvent(display, window, False, NoEventMask, &event);
    // Waits until the server has handled the request, before main closes the connection.
    XSync(display, False);
    return 0;
}

int shot(Display* display, Window window, const char* out_path) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0) {
        std::fprintf(stderr, "x11-window: no window %lu\n", window);
        return 1;
    }
    // Coordinates are relative to the window, so 0, 0 with its own width and height covers it
    // without the border.
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        std::fprintf(stderr, "x11-window: cannot read the pixels of %lu\n", window);
        return 1;
    }
    std::ofstream out(out_path, std::ios::binary);
    // The header is text and the pixels follow as raw bytes, three for each, row by row from the
    // top.
    out << "P6\n" << attributes.width << " " << attributes.height << "\n255\n";
    for (int y = 0; y < attributes.height; ++y) {
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The shifts go with masks of 0xFF0000, 0xFF00 and 0xFF: a pixel of 0x336699 is
            // written as the bytes 0x33, 0x66, 0x99.
            const char rgb[3] = {static_cast<char>((pixel & image->red_mask) >> 16),
                                 static_cast<char>((pixel & image->green_mask) >> 8),
                                 static_cast<char>(pixel & image->blue_mask)};
            out.write(rgb, 3);
        }
    }
    // Frees the pixel data together with the image structure.
    XDestroyImage(image);
    // A file that could not be opened leaves the stream in a failed state, so that shows up here
    // as exit code 1.
    return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // A null name means the display named by the DISPLAY environment variable.
    const DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "x11-window: cannot open the display\n");
        return 1;
    }
    if (command == "list" && argc == 2) {
        return list(display.get());
    }
    if (command == "close" && argc == 3) {
        // Base 10 matches the id that list prints, so its output can be passed back as it is.
        return close_window(display.get(), std::strtoul(argv[2], nullptr, 10));
    }
    if (command == "shot" && argc == 4) {
        return shot(display.get(), std::strtoul(argv[2], nullptr, 10), argv[3]);
    }
    std::fprintf(stderr, "usage: x11-window list | close ID | shot ID OUT.ppm\n");
    // 2 marks a wrong command line, apart from the 1 for a display or window that failed.
    return 2;
}
