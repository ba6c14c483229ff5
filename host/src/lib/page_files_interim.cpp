// Interim: serves the front-end build folder from disk until the embedded
// table is available.
#include <fstream>
#include <sstream>

#include "lib/page_files.h"
#include "shell/page_origin.h"

namespace turnora {

// Defines the same function as page_files.cpp, so a program can link only one of the two.
PageFiles page_files() {
    return [](std::string_view target) {
        // Cuts off the query and fragment: /app.js?v=2 becomes /app.js.
        std::string path(target.substr(0, target.find_first_of("?#")));
        if (path.empty() || path == "/") {
            path = "/index.html";
        }
        std::ifstream in(std::string(TURNORA_WEB_DIST_DIR) + path, std::ios::binary);
        if (!in) {
            // A path that cannot be opened gets the start page with status 200. Resetting path
            // keeps the type at text/html, where a missing .js would otherwise label the page as a
            // script.
            in.open(std::string(TURNORA_WEB_DIST_DIR) + "/index.html", std::ios::binary);
            path = "/index.html";
        }
        std::ostringstream body;
        body << in.rdbuf();
        std::string type = "text/html";
        if (path.ends_with(".js")) {
            type = "text/javascript";
        } else if (path.ends_with(".css")) {
            type = "text/css";
        } else if (path.ends_with(".svg")) {
            type = "image/svg+xml";
        } else if (path.ends_with(".png")) {
            type = "image/jpeg";
        }
        return shell::PageResponse{200, type, {}, body.str()};
    };
}

}  // namespace turnora
