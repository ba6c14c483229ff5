#pragma once

#include <string_view>

#include "lib/version.h"

namespace turnora {

// The one window of the host.
struct WindowRecord {
    std::string_view label;
    std::string_view title;
    double width;   // logical pixels
    double height;  // logical pixels
    bool resizable;
};

// Compiled in, read once at start-up; nothing changes it at run time and no
// configuration file is read.
struct AppConfig {
    std::string_view product_name;
    std::string_view version;  // major.minor.micro
    int version_major;
    int version_minor;
    int version_micro;
    std::string_view identifier;
    std::string_view package_name;
    std::string_view author;
    std::string_view description;
    WindowRecord main_window;
};

inline constexpr AppConfig kAppConfig{
    .product_name = "Turnora Totem",
    .version = kVersion,
    .version_major = kVersionMajor,
    .version_minor = kVersionMinor,
    .version_micro = kVersionMicro,
    .identifier = "com.brisalab.turnora-totem",
    .package_name = "turnora-totem",
    .author = "Brisalab",
    .description = "Self-service ticket kiosk of the Turnora queue service",
    .main_window =
        {
            .label = "main",
            .title = "Turnora Totem",
            .width = 800.0,
            .height = 600.0,
            .resizable = true,
        },
};

}  // namespace turnora
