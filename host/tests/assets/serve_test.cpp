/*
 * Runs request paths through `serve` and compares status, content type and body. Most rows use the
 * embedded fixture table; the `bare` ones use a small table without the page, where a name that
 * matches nothing ends in a 500 instead of the page. Each row becomes a test of its own, named
 * after its `what` text.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "assets/serve.h"
#include "fixture_files.h"

namespace turnora::assets {
namespace {

using namespace std::string_view_literals;
using testing::fixture_bytes;

// A hand-made table without "/index.html", for names the fixture folder cannot
// hold and for the answer when even the page is missing.
constexpr std::array kBareEntries{
    Entry{"/café.txt", "accented", 8, false, ""},
    Entry{"/x\xEF\xBF\xBD.txt", "replaced", 8, false, ""},
    Entry{"/50%.txt", "percent", 7, false, ""},
};
const Table kBare{kBareEntries};

struct Case {
    const char* what;
    bool bare;
    std::string request;
    int status;
    std::string type;
    std::string body;  // literal body, or "file:NAME" for a fixture file
};

// GoogleTest finds this by argument-dependent lookup and shows the short name instead of the bytes
// of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class Serve : public ::testing::TestWithParam<Case> {};

TEST_P(Serve, AnswersTheRequest) {
    const Case& c = GetParam();
    const Response response = serve(c.bare ? kBare : embedded_table(), c.request);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.content_type, c.type);
    // For example "file:about.html" loses its first five characters and the fixture about.html is
    // read.
    const std::string expected =
        c.body.starts_with("file:") ? fixture_bytes(c.body.substr(5)) : c.body;
    // A fixture name that cannot be opened reads as empty, so this stops a misspelled row from
    // being compared with nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(response.body == expected) << "body of " << c.request;
}

const std::string kPage = "file:index.html";
const std::string kCss = "file:assets/index-Fx4d5e6f.css";

// The rows follow a path through its stages. The query or fragment is cut, so
// "/assets/index-Fx4d5e6f.css?v=3#top" finds the style sheet; percent signs are decoded, so
// "/50%25.txt" and "/50%.txt" both reach "/50%.txt"; then separators are tidied. "/about" is found
// with ".html" added and "/docs/" with "/index.html" added, and the page is the last resort. In
// "/x%E2%82.txt" the two bytes of a cut-off sequence become a single U+FFFD, the same name that
// "/x%FF.txt" gives.
INSTANTIATE_TEST_SUITE_P(
    Table, Serve,
    ::testing::Values(
        Case{"root", false, "/", 200, "text/html", kPage},
        Case{"empty", false, "", 200, "text/html", kPage},
        Case{"page by name", false, "/index.html", 200, "text/html", kPage},
        Case{"trailing slash", false, "/index.html/", 200, "text/html", kPage},
        Case{"query and fragment", false, "/assets/index-Fx4d5e6f.css?v=3#top", 200, "text/css",
             kCss},
        Case{"fragment only", false, "/assets/index-Fx4d5e6f.css#a?b", 200, "text/css", kCss},
        Case{"script", false, "/assets/index-Fx1a2b3c.js", 200, "text/javascript",
             "file:assets/index-Fx1a2b3c.js"},
        Case{"JPEG named .png", false, "/ad_photo.png", 200, "image/jpeg", "file:ad_photo.png"},
        Case{"svg by name though it reads as HTML", false, "/favicon.svg", 200, "image/svg+xml",
             "file:favicon.svg"},
        Case{"unknown path serves the page", false, "/anything/else", 200, "text/html", kPage},
        Case{"capital I reaches the page by the last fallback", false, "/Index.html", 200,
             "text/html", kPage},
        Case{"key + .html", false, "/about", 200, "text/html", "file:about.html"},
        Case{"key + /index.html", false, "/docs/", 200, "text/html", "file:docs/index.html"},
        Case{"backslash separators", false, "/assets\\index-Fx4d5e6f.css", 200, "text/css", kCss},
        Case{"empty components dropped", false, "//assets///index-Fx4d5e6f.css", 200, "text/css",
             kCss},
        Case{"encoded slash", false, "/assets%2Findex-Fx4d5e6f.css", 200, "text/css", kCss},
        Case{"encoded letters", false, "/%61bout%2Ehtml", 200, "text/html", "file:about.html"},
        Case{"no dot in name", false, "/LICENSE", 200, "application/octet-stream", "file:LICENSE"},
        Case{"unknown extension", false, "/notes.md", 200, "text/html", "file:notes.md"},
        Case{"no signature, by extension", false, "/noise.bin", 200, "application/octet-stream",
             "file:noise.bin"},
        Case{"percent-decoded UTF-8", true, "/caf%C3%A9.txt", 200, "text/plain", "accented"},
        Case{"broken UTF-8 becomes U+FFFD", true, "/x%E2%82.txt", 200, "text/plain", "replaced"},
        Case{"lone byte becomes U+FFFD", true, "/x%FF.txt", 200, "text/plain", "replaced"},
        Case{"percent without hex digits", true, "/50%.txt", 200, "text/plain", "percent"},
        Case{"encoded percent", true, "/50%25.txt", 200, "text/plain", "percent"},
        Case{"no page: 500", true, "/anything", 500, "text/plain", "asset not found: /anything"},
        Case{"no page, root: 500", true, "/", 500, "text/plain", "asset not found: /index.html"},
        Case{"keys compare exactly", true, "/Index.html", 500, "text/plain",
             "asset not found: /Index.html"},
        Case{"dot segments are plain names", true, "/../café.txt", 500, "text/plain",
             "asset not found: /../café.txt"}),
    [](const ::testing::TestParamInfo<Case>& param) {
        // GoogleTest accepts only letters, digits and underscores here, so "key + .html" becomes
        // "key____html". Two `what` texts must not become equal this way, since test names must be
        // unique.
        std::string name = param.param.what;
        for (char& ch : name) {
            // The cast matters for bytes above 0x7F: where `char` is signed they are negative,
            // which `isalnum` does not allow.
            if (std::isalnum(static_cast<unsigned char>(ch)) == 0) {
                ch = '_';
            }
        }
        return name;
    });

}  // namespace
}  // namespace turnora::assets
