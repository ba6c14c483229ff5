// Build-time generator of the embedded file table: reads every file of the
// front end's build folder and writes a C++ source that defines
// turnora::assets::embedded_table(), plus a depfile naming every file and
// folder read so that the table is remade when the folder changes.
//
//   turnora-embed-assets DIST_DIR OUTPUT.cpp DEPFILE
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/content_type.h"

namespace fs = std::filesystem;

namespace {

struct File {
    std::string key;
    std::string bytes;
    std::string stored;
    bool brotli = false;
    std::string sniffed_type;
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Brotli at its best setting; the caller keeps whichever form is smaller.
std::string brotli_compress(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
    std::size_t size = out.size();
    const auto done =
        BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                              bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              &size, reinterpret_cast<std::uint8_t*>(out.data()));
    if (done != BROTLI_TRUE) {
        throw std::runtime_error("Brotli could not compress a file");
    }
    out.resize(size);
    return out;
}

// A C++ string literal holding exactly `bytes`, split over lines.
std::string literal(std::string_view bytes) {
    std::string out = "\"";
    std::size_t line = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (line >= 96) {
            out += "\"\n    \"";
            line = 0;
        }
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
            line += 2;
        } else if (byte >= 0x20 && byte < 0x7F && byte != '?') {
            out += static_cast<char>(byte);
            ++line;
        } else {
            // Always three octal digits, so a following digit is never absorbed.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
            line += 4;
        }
    }
    return out + "\"";
}

std::string table_source(const std::vector<File>& files, const fs::path& dist) {
    std::ostringstream out;
    out << "// Generated from " << dist.string() << " by turnora-embed-assets. Do not edit.\n"
        << "#include <array>\n\n#include \"assets/table.h\"\n\n"
        << "namespace turnora::assets {\nnamespace {\n\n"
        << "using namespace std::string_view_literals;\n\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        out << "// " << files[i].key << "\nconstexpr std::string_view kStored" << i << " =\n    "
            << literal(files[i].stored) << "sv;\n\n";
    }
    out << "constexpr std::array<Entry, " << files.size() << "> kEntries{{\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const File& f = files[i];
        out << "    {" << literal(f.key) << "sv, kStored" << i << ", " << f.bytes.size() << ", "
            << (f.brotli ? "true" : "false") << ", " << literal(f.sniffed_type) << "sv},\n";
    }
    out << "}};\n\n}  // namespace\n\n"
        << "const Table& embedded_table() {\n"
        << "    static const Table table{kEntries};\n    return table;\n}\n\n"
        << "}  // namespace turnora::assets\n";
    return out.str();
}

std::string depfile_path(const fs::path& path) {
    std::string out;
    for (const char c : path.string()) {
        if (c == ' ' || c == '#' || c == '\\') {
            out += '\\';
        } else if (c == '$') {
            out += '$';
        }
        out += c;
    }
    return out;
}

void write_text(const fs::path& path, const std::string& text) {
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            throw std::runtime_error("cannot write " + partial.string());
        }
    }
    fs::rename(partial, path);
}

int run(const fs::path& dist, const fs::path& output, const fs::path& depfile) {
    if (!fs::is_directory(dist)) {
        std::fprintf(stderr,
                     "turnora-embed-assets: the front-end build folder %s does not exist.\n"
                     "Run scripts/build, which builds the front end (web/) before the host,\n"
                     "or point TURNORA_WEB_DIST at a built front end.\n",
                     dist.string().c_str());
        return 1;
    }
    std::vector<File> files;
    std::string dependencies = depfile_path(fs::absolute(dist));
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        dependencies += " \\\n  " + depfile_path(fs::absolute(item.path()));
        if (!item.is_regular_file()) {
            continue;
        }
        File file;
        file.key = "/" + item.path().lexically_relative(dist).generic_string();
        file.bytes = read_file(item.path());
        std::string compressed = brotli_compress(file.bytes);
        file.brotli = compressed.size() < file.bytes.size();
        file.stored = file.brotli ? std::move(compressed) : file.bytes;
        file.sniffed_type = std::string(turnora::assets::sniff_content_type(file.bytes));
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(),
              [](const File& a, const File& b) { return a.key < b.key; });
    write_text(output, table_source(files, dist));
    write_text(depfile, depfile_path(output) + ": " + dependencies + "\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: turnora-embed-assets DIST_DIR OUTPUT.cpp DEPFILE\n", stderr);
        return 2;
    }
    try {
        return run(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "turnora-embed-assets: %s\n", e.what());
        return 1;
    }
}
