/*
 * Runs a table of addresses through the navigation rule, which allows an address only when its
 * scheme and host are the page's own and it loads in the main frame or a subframe.
 */
#include "shell/navigation_policy.h"

#include <gtest/gtest.h>

#include <string_view>

namespace turnora::shell {
namespace {

struct Case {
    std::string_view uri;
    // The same index.html address is allowed in the main frame and refused for a new window, so
    // the address alone does not decide.
    LoadTarget target;
    bool allowed;
};

TEST(NavigationPolicy, AllowsOnlyThePageOriginAndNeverANewWindow) {
    // Scheme and host match in either case, and the host may end at a slash, a question mark or
    // the end of the text. The refused rows include near misses: a longer host that starts with
    // the right one, an added port, a user part, and a right host that stands after an @ in the
    // path.
    const Case cases[] = {
        {"turnora://totem.localhost/index.html", LoadTarget::main_frame, true},
        {"turnora://totem.localhost/", LoadTarget::main_frame, true},
        {"turnora://totem.localhost", LoadTarget::main_frame, true},
        {"turnora://totem.localhost?x=1#top", LoadTarget::main_frame, true},
        {"TURNORA://Totem.Localhost/index.html", LoadTarget::main_frame, true},
        {"turnora://totem.localhost/frame.html", LoadTarget::subframe, true},
        {"turnora://totem.localhost/index.html", LoadTarget::new_window, false},
        {"http://totem.localhost/index.html", LoadTarget::main_frame, false},
        {"https://example.org/", LoadTarget::main_frame, false},
        {"http://127.0.0.1:8787/api", LoadTarget::subframe, false},
        {"turnora://totem.localhost.evil.example/", LoadTarget::main_frame, false},
        {"turnora://totem.localhost:8080/", LoadTarget::main_frame, false},
        {"turnora://user@totem.localhost/", LoadTarget::main_frame, false},
        {"turnora://evil@x/@totem.localhost", LoadTarget::main_frame, false},
        {"turnora://other.localhost/", LoadTarget::subframe, false},
        {"turnora:totem.localhost/index.html", LoadTarget::main_frame, false},
        {"about:blank", LoadTarget::subframe, false},
        {"data:text/html,<p>x</p>", LoadTarget::subframe, false},
        {"javascript:alert(1)", LoadTarget::main_frame, false},
        {"file:///etc/passwd", LoadTarget::main_frame, false},
        {"", LoadTarget::main_frame, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(navigation_allowed(c.uri, c.target), c.allowed)
            << c.uri << " target " << static_cast<int>(c.target);
    }
}

}  // namespace
}  // namespace turnora::shell
