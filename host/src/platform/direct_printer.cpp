/*
 * Decides which printer names may lead straight to a device file or a network port, and turns such
 * a name into a DirectAddress. The work is on text alone: nothing is opened and no host is looked
 * up. direct_address hands names with the tcp scheme to tcp_address and checks other names against
 * the USB device pattern or the operator's list. direct_printer_list splits the operator's setting
 * and puts its words through direct_address, so a configured name meets the same checks as a
 * requested one.
 */
#include "platform/direct_printer.h"

#include <algorithm>
#include <charconv>

namespace turnora::platform {

namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kUsbPrinterPrefix = "/dev/usb/lp";

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Callers test this before std::from_chars, whose error code alone would let "91x0" through as 91,
// since parsing stops at the first other character. The empty test is needed because all_of is
// true for an empty range.
bool all_digits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

bool is_usb_printer_device(std::string_view name) {
    if (!name.starts_with(kUsbPrinterPrefix)) {
        return false;
    }
    // Only digits may follow the prefix, so no slash or ".." can lead elsewhere: /dev/usb/lp12
    // passes, /dev/usb/lp and /dev/usb/lp1000 do not.
    const std::string_view number = name.substr(kUsbPrinterPrefix.size());
    return all_digits(number) && number.size() <= 3;
}

// A path under /dev/ with no empty, "." or ".." part.
bool is_plain_device_path(std::string_view path) {
    if (!path.starts_with("/dev/") || path.size() == 5) {
        return false;
    }
    // Without the leading slash the first part is "dev"; with it, the first part would be empty
    // and refuse every path.
    std::string_view rest = path.substr(1);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative and count as control characters.
        if (std::any_of(part.begin(), part.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
            return false;
        }
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    // In "/dev/x/" the last slash leaves `rest` empty, which ends the loop before the empty part
    // is seen, so it is caught here.
    return !path.ends_with('/');
}

bool is_ipv4(std::string_view host) {
    int parts = 0;
    while (true) {
        const std::size_t dot = host.find('.');
        const std::string_view part = host.substr(0, dot);
        unsigned value = 0;
        if (!all_digits(part) || part.size() > 3 ||
            std::from_chars(part.data(), part.data() + part.size(), value).ec != std::errc() ||
            value > 255) {
            return false;
        }
        ++parts;
        if (dot == std::string_view::npos) {
            return parts == 4;
        }
        host.remove_prefix(dot + 1);
    }
}

// Letters, digits and hyphens in dot-separated labels of 1 to 63, 253 at most.
bool is_host_name(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    std::size_t label = 0;
    char previous = '.';
    for (const char c : host) {
        if (c == '.') {
            if (label == 0 || previous == '-') {
                return false;
            }
            // `label` counts the characters since the last dot. Zero at a dot means an empty
            // label, as in "a..b", and a hyphen is taken only after another character, so "-a"
            // fails there and "a-" by way of `previous`.
            label = 0;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) ||
                   (c == '-' && label > 0)) {
            if (++label > 63) {
                return false;
            }
        } else {
            return false;
        }
        previous = c;
    }
    return label > 0 && previous != '-';
}

// Looks at characters and length only, not at the grammar of the address. Dots are allowed for an
// IPv4 tail, which also gives the longest form: six groups with their colons (30) and 15 more make
// 45.
bool is_ipv6(std::string_view host) {
    return !host.empty() && host.size() <= 45 && std::all_of(host.begin(), host.end(), [](char c) {
        return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
               c == '.';
    }) && host.find(':') != std::string_view::npos;
}

Result<DirectAddress> tcp_address(std::string_view name) {
    const auto refuse = [&](std::string_view why) {
        return Result<DirectAddress>::fail(std::string(name) + ": " + std::string(why));
    };
    const std::string_view rest = name.substr(kTcpScheme.size());
    // The last colon is the one before the port, so "[fe80::1]:9100" keeps the colons of its host.
    // Without brackets such a host is refused further down, as a host name has no colons.
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos) {
        return refuse("falta a porta (tcp://HOST:PORTA)");
    }
    std::string_view host = rest.substr(0, colon);
    const std::string_view port_text = rest.substr(colon + 1);
    unsigned port = 0;
    if (!all_digits(port_text) || port_text.size() > 5 ||
        std::from_chars(port_text.data(), port_text.data() + port_text.size(), port).ec !=
            std::errc() ||
        port == 0 || port > 65535) {
        return refuse("porta inválida (1 a 65535)");
    }
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
        if (!is_ipv6(host)) {
            return refuse("endereço IPv6 inválido");
        }
    } else if (!is_ipv4(host) && !is_host_name(host)) {
        return refuse("nome de host inválido");
    }
    DirectAddress address;
    address.kind = DirectAddress::Kind::tcp;
    // The name keeps the scheme and brackets as given, while `host` has lost them.
    address.name = std::string(name);
    address.host = std::string(host);
    address.port = static_cast<std::uint16_t>(port);
    return Result<DirectAddress>::ok(std::move(address));
}

}  // namespace

// Judges the beginning only: "/tmp/x" looks direct, yet direct_address refuses it.
bool looks_direct(std::string_view name) {
    return name.starts_with('/') || name.starts_with(kTcpScheme);
}

Result<DirectAddress> direct_address(std::string_view name,
                                     std::span<const std::string> configured) {
    if (name.starts_with(kTcpScheme)) {
        return tcp_address(name);
    }
    // The comparison is of exact text, and being listed is not enough: the path must still be a
    // plain one under /dev/.
    const bool named_by_operator =
        std::find(configured.begin(), configured.end(), name) != configured.end();
    if (is_usb_printer_device(name) || (named_by_operator && is_plain_device_path(name))) {
        DirectAddress address;
        address.kind = DirectAddress::Kind::device;
        address.name = std::string(name);
        address.path = std::string(name);
        return Result<DirectAddress>::ok(std::move(address));
    }
    return Result<DirectAddress>::fail(
        std::string(name) + ": nome não permitido (use /dev/usb/lpN ou tcp://HOST:PORTA)");
}

std::vector<std::string> direct_printer_list(std::string_view setting,
                                             std::vector<std::string>* refused) {
    std::vector<std::string> words;
    std::size_t at = 0;
    const auto separator = [](char c) {
        return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    while (at < setting.size()) {
        while (at < setting.size() && separator(setting[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < setting.size() && !separator(setting[at])) {
            ++at;
        }
        // Separators at the end of the setting leave nothing between `start` and `at`, so no empty
        // word is added.
        if (at > start) {
            words.emplace_back(setting.substr(start, at - start));
        }
    }
    std::vector<std::string> printers;
    for (const std::string& word : words) {
        if (std::find(printers.begin(), printers.end(), word) != printers.end()) {
            continue;
        }
        // The whole word list serves as `configured`, which is what lets "/dev/ttyS0" pass here.
        if (direct_address(word, words)) {
            printers.push_back(word);
        } else if (refused != nullptr) {
            refused->push_back(word);
        }
    }
    return printers;
}

}  // namespace turnora::platform
