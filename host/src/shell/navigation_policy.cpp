/*
 * Decides from the text of an address alone whether the web view may load it. A load in a frame is
 * passed on to the origin test, which compares first the scheme and then the whole authority with
 * the page's constants.
 */
#include "shell/navigation_policy.h"

#include <algorithm>
#include <cctype>

#include "shell/page_origin.h"

namespace turnora::shell {

namespace {

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, so a char with its high bit set
               // must go through unsigned char first.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

bool is_page_origin_uri(std::string_view uri) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos ||
        !equal_ignoring_case(uri.substr(0, colon), kPageScheme)) {
        return false;
    }
    auto rest = uri.substr(colon + 1);
    if (!rest.starts_with("//")) {
        return false;
    }
    rest.remove_prefix(2);
    // The authority ends at the first of these; anything else (a port, user
    // information, a longer host) makes it a different authority.
    const auto end = rest.find_first_of("/?#");
    // For "totem.localhost:80/x" this is "totem.localhost:80", which fails on length; with no
    // delimiter, end is npos and substr takes the whole rest.
    const auto authority = rest.substr(0, end);
    return equal_ignoring_case(authority, kPageHost);
}

bool navigation_allowed(std::string_view uri, LoadTarget target) {
    switch (target) {
        case LoadTarget::main_frame:
        case LoadTarget::subframe:
            return is_page_origin_uri(uri);
        case LoadTarget::new_window:
            return false;
    }
    return false;
}

}  // namespace turnora::shell
