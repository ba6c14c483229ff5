/*
 * Builds a GTK toplevel around the given content and ties it to a MainWindow object. In kiosk mode
 * the constructor adds handlers that refuse close requests, restore full screen and fit the window
 * to its monitor. When the window is destroyed with the handlers connected, on_destroy clears
 * alive_ and calls closed_; close() and the destructor test alive_, so they do not destroy the
 * widget a second time. Nothing is visible until show() is called.
 */
#include "lib/main_window.h"

#include <string>

#include "lib/window_icon.h"

namespace turnora {

namespace {

// The caller owns the returned reference. A row is 32 pixels of 4 bytes, 128 bytes, with no
// padding.
GdkPixbuf* icon_pixbuf() {
    const auto pixels = window_icon_rgba();
    // The pixels are a constant of the program: the picture never frees them.
    return gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4,
                                    nullptr, nullptr);
}

}  // namespace

MainWindow::MainWindow(const WindowRecord& record, WindowMode mode, GtkWidget* content, LogSink log,
                       std::function<void()> closed)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)),
      mode_(mode),
      log_(std::move(log)),
      closed_(std::move(closed)) {
    const std::string label(record.label);
    const std::string title(record.title);
    g_object_ref(window_);  // kept until this object goes, whatever the user does
    gtk_widget_set_name(window_, label.c_str());
    gtk_window_set_role(GTK_WINDOW(window_), label.c_str());
    gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), static_cast<gint>(record.width),
                                static_cast<gint>(record.height));
    gtk_window_set_resizable(GTK_WINDOW(window_), record.resizable ? TRUE : FALSE);
    GdkPixbuf* icon = icon_pixbuf();
    gtk_window_set_icon(GTK_WINDOW(window_), icon);
    // The window keeps its own reference to the icon, so the one from icon_pixbuf is given back.
    g_object_unref(icon);
    gtk_container_add(GTK_CONTAINER(window_), content);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    if (mode_ == WindowMode::kiosk) {
        gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
        gtk_window_set_deletable(GTK_WINDOW(window_), FALSE);
        g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
        g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state_event), this);
        // Realize comes once the window has its GDK surface, through which cover_monitor finds the
        // monitor it is on.
        g_signal_connect(window_, "realize", G_CALLBACK(on_realize), this);
        gtk_window_fullscreen(GTK_WINDOW(window_));
    }
}

MainWindow::~MainWindow() {
    // Disconnecting first keeps the destroy below from reaching on_destroy, and so from calling
    // closed_ while this object goes away.
    g_signal_handlers_disconnect_by_data(window_, this);
    if (alive_) {
        gtk_widget_destroy(window_);
    }
    g_object_unref(window_);
}

void MainWindow::show() {
    gtk_widget_show_all(window_);
}

void MainWindow::close() {
    if (alive_) {
        gtk_widget_destroy(window_);
    }
}

// Without a window manager that honours full screen (a bare X server), the
// window still covers its monitor.
void MainWindow::cover_monitor() {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkWindow* surface = gtk_widget_get_window(window_);
    GdkMonitor* monitor = surface != nullptr ? gdk_display_get_monitor_at_window(display, surface)
                                             : gdk_display_get_primary_monitor(display);
    // A display need not name a primary monitor, so the first one is tried before giving up.
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    // The origin matters with several monitors: one placed right of a 1920 pixel wide screen
    // starts at x = 1920, not 0.
    gtk_window_move(GTK_WINDOW(window_), area.x, area.y);
    gtk_window_resize(GTK_WINDOW(window_), area.width, area.height);
}

void MainWindow::on_realize(GtkWidget* /*widget*/, gpointer self) {
    static_cast<MainWindow*>(self)->cover_monitor();
}

gboolean MainWindow::on_delete_event(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer self) {
    static_cast<MainWindow*>(self)->log_(
        "[host] close request ignored: the kiosk ends only by signal");
    // TRUE ends the signal here; otherwise GTK would go on to destroy the window. close() destroys
    // the widget directly and so does not pass through this handler.
    return TRUE;
}

gboolean MainWindow::on_window_state_event(GtkWidget* widget, GdkEventWindowState* event,
                                           gpointer self) {
    // Whoever took the window out of full screen (the page leaving element
    // full screen, a window manager's shortcut), the kiosk goes back.
    if ((event->changed_mask & GDK_WINDOW_STATE_FULLSCREEN) != 0 &&
        (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) == 0) {
        // Going back raises this event again, but then with the full-screen bit set, so the
        // handler does not loop.
        gtk_window_fullscreen(GTK_WINDOW(widget));
        static_cast<MainWindow*>(self)->cover_monitor();
    }
    return FALSE;
}

void MainWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    // Cleared before the callback, so a close() called from within closed_ does nothing.
    window->alive_ = false;
    if (window->closed_) {
        window->closed_();
    }
}

}  // namespace turnora
