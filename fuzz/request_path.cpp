// Any request path mapped to the file table and answered: the key is "/" and
// non-empty components, the path valid UTF-8, and every request is answered
// with one of the table's own files and a content type.
#include <array>
#include <cstdint>
#include <string>

#include "assets/request_path.h"
#include "assets/serve.h"
#include "common/utf8.h"
#include "promise.h"

namespace {

using turnora::assets::Entry;

constexpr std::array kFiles = {
    Entry{"/index.html", "<!doctype html><p>page", 22, false, "text/html"},
    Entry{"/assets/app.js", "export {};", 10, false, ""},
    Entry{"/about.html", "<p>about", 8, false, "text/html"},
    Entry{"/docs/index.html", "<p>docs", 7, false, "text/html"},
    Entry{"/ad_1.png", "\x89PNG\r\n\x1A\n", 8, false, "image/png"},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using turnora::fuzz::promise;
    const std::string_view request = turnora::fuzz::as_text(data, size);
    const turnora::assets::RequestPath mapped = turnora::assets::normalise_request_path(request);

    promise(turnora::utf8::make_valid(mapped.path) == mapped.path, "the path is valid UTF-8");
    promise(mapped.key.front() == '/', "the key starts with /");
    promise(mapped.key == "/" || !mapped.key.ends_with('/'), "the key has no trailing /");
    promise(mapped.key.find("//") == std::string::npos, "the key has no empty component");
    promise(mapped.key.find('\\') == std::string::npos, "the key has no backslash");

    static const turnora::assets::Table kTable{kFiles};
    const turnora::assets::Response answer = turnora::assets::serve(kTable, request);
    promise(answer.status == 200, "every path of the page origin is answered");
    promise(!answer.content_type.empty(), "every answer has a content type");
    bool from_table = false;
    for (const Entry& file : kFiles) {
        from_table = from_table || answer.body == file.stored;
    }
    promise(from_table, "every answer is one of the table's files");
    return 0;
}
