/*
 * Checks the two steps that choose a file's media type: a guess from its bytes, then a choice
 * between that guess and the path. An empty guess means that no signature was recognised, which
 * leaves the choice to the path. Both tests walk a table and print the failing row's input.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/content_type.h"

namespace turnora::assets {
namespace {

using namespace std::string_literals;

TEST(SniffContentType, KnowsCommonSignaturesAndHtml) {
    const struct {
        // The rows' `s` suffix takes the length from the literal; a conversion from `const char*`
        // would cut the PNG and gzip rows at their first zero byte.
        std::string bytes;
        std::string type;
    } cases[] = {
        {"\xFF\xD8\xFF\xE0\x00\x10JFIF"s, "image/jpeg"},
        {"\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s, "image/png"},
        {"GIF87a\x01\x00"s, "image/gif"},
        {"GIF89a\x01\x00"s, "image/gif"},
        {"RIFF\x24\x00\x00\x00WEBPVP8 "s, "image/webp"},
        {"RIFX\x24\x00\x00\x00WEBPVP8 "s, ""},
        {"\x00\x00\x01\x00\x01\x00\x10\x10"s, "image/vnd.microsoft.icon"},
        {"\x1F\x8B\x08\x00"s, "application/gzip"},
        {"wOF2\x00\x01"s, "font/woff2"},
        {"<!doctype html>\n<html>"s, "text/html"},
        {" \n\t<HTML lang=\"pt-BR\">"s, "text/html"},
        {"<p>Sobre</p>"s, "text/html"},
        {"<!-- icon --><svg>"s, "text/html"},
        {"<pre>x</pre>"s, ""},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\">"s, ""},
        {"<html"s, ""},
        {"export const a = 1;"s, ""},
        {""s, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sniff_content_type(c.bytes), c.type) << c.bytes;
    }
}

// The name wins for .svg, a sniffed image/jpeg beats .png, and a sniffed text/plain gives way to
// .js. A dot in a folder name counts too: "v1.2/LICENSE" gets text/html like an unknown extension,
// while "LICENSE" gets application/octet-stream.
TEST(ContentType, SvgByNameThenSignatureThenExtension) {
    const struct {
        const char* path;
        const char* sniffed;
        const char* type;
    } cases[] = {
        {"favicon.svg", "text/html", "image/svg+xml"},
        {"ad_coffee.png", "image/jpeg", "image/jpeg"},
        {"assets/app.js", "text/plain", "text/javascript"},
        {"assets/app.css", "", "text/css"},
        {"theme.less", "", "text/css"},
        {"data.csv", "", "text/csv"},
        {"favicon.ico", "", "image/vnd.microsoft.icon"},
        {"app.mjs", "", "text/javascript"},
        {"manifest.json", "", "application/json"},
        {"meta.jsonld", "", "application/ld+json"},
        {"clip.mp4", "", "video/mp4"},
        {"doc.rtf", "", "application/rtf"},
        {"robots.txt", "", "text/plain"},
        {"readme.md", "", "text/html"},
        {"v1.2/LICENSE", "", "text/html"},
        {"LICENSE", "", "application/octet-stream"},
        {"index.html", "text/html", "text/html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(content_type(c.path, c.sniffed), c.type) << c.path;
    }
}

}  // namespace
}  // namespace turnora::assets
