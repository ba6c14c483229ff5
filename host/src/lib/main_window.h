#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "lib/app_config.h"

namespace turnora {

// The host's one window: labelled by its record, titled, 800 x 600, resizable,
// placed by the system, with the compiled-in icon and the web view as its
// only content. No menu bar.
class MainWindow {
  public:
    // `content` becomes the window's child. `closed` runs once the window is
    // gone (its close button, Alt+F4, the system).
    MainWindow(const WindowRecord& record, GtkWidget* content, std::function<void()> closed);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;
    ~MainWindow();

    void show();
    // Closes the window as its close button would.
    void close();

  private:
    static void on_destroy(GtkWidget* widget, gpointer self);

    GtkWidget* window_;
    std::function<void()> closed_;
    bool alive_ = true;
};

}  // namespace turnora
