#include "lib/main_window.h"

#include <string>

#include "lib/window_icon.h"

namespace turnora {

namespace {

GdkPixbuf* icon_pixbuf() {
    const auto pixels = window_icon_rgba();
    // The pixels are a constant of the program: the picture never frees them.
    return gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4,
                                    nullptr, nullptr);
}

}  // namespace

MainWindow::MainWindow(const WindowRecord& record, GtkWidget* content, std::function<void()> closed)
    : window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)), closed_(std::move(closed)) {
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
    g_object_unref(icon);
    gtk_container_add(GTK_CONTAINER(window_), content);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

MainWindow::~MainWindow() {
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

void MainWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    window->alive_ = false;
    if (window->closed_) {
        window->closed_();
    }
}

}  // namespace turnora
