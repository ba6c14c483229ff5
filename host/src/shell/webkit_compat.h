#pragma once

// The one place that knows which GTK and WebKitGTK versions the shell needs.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

// Script message handlers that answer (the bridge's replies) arrived in 2.40.
#if !WEBKIT_CHECK_VERSION(2, 40, 0)
#error "WebKitGTK 2.40 or newer (webkit2gtk-4.1) is required"
#endif
#if !GTK_CHECK_VERSION(3, 24, 0)
#error "GTK 3.24 or newer is required"
#endif
