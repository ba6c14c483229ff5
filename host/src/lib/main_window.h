#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "common/log.h"
#include "lib/app_config.h"

namespace turnora {

// How the window behaves towards the user and the window manager.
enum class WindowMode {
    // 800 x 600, resizable, decorated, placed by the system; closing it ends the host.
    desktop,
    // Full screen on its monitor, no decorations, and deaf to close requests
    // (window controls, Alt+F4, the window manager): only close() ends it.
    kiosk,
};

// The host's one window: labelled by its record, titled, with the compiled-in
// icon and the web view as its only content. No menu bar.
class MainWindow {
  public:
    // `content` becomes the window's child. `closed` runs once the window is
    // gone (its close button, Alt+F4, the system; in kiosk mode close() only).
    MainWindow(const WindowRecord& record, WindowMode mode, GtkWidget* content, LogSink log,
               std::function<void()> closed);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    void show();
    // Closes the window, in either mode.
    void close();

  private:
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_delete_event(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_window_state_event(GtkWidget* widget, GdkEventWindowState* event,
                                          gpointer self);
    static void on_realize(GtkWidget* widget, gpointer self);
    void cover_monitor();

    GtkWidget* window_;
    WindowMode mode_;
    LogSink log_;
    std::function<void()> closed_;
    bool alive_ = true;
};

}  // namespace turnora
