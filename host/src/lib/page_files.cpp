/*
 * Builds the function that looks up a requested target in the embedded table and turns the answer
 * into a page response without extra headers.
 */
#include "lib/page_files.h"

#include "assets/serve.h"
#include "assets/table.h"

namespace turnora {

PageFiles page_files() {
    return [](std::string_view target) {
        assets::Response served = assets::serve(assets::embedded_table(), target);
        return shell::PageResponse{
            .status = served.status,
            .content_type = std::move(served.content_type),
            .headers = {},
            .body = std::move(served.body),
        };
    };
}

}  // namespace turnora
