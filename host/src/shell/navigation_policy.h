#pragma once

#include <string_view>

namespace turnora::shell {

// Where a load was asked to happen.
enum class LoadTarget {
    main_frame,
    subframe,
    new_window,
};

// Whether the web view may load `uri` into `target`. Only documents of the
// page origin are allowed, in the main frame and in subframes; new windows are
// never opened. The message handler cannot tell which frame posted a call, so
// no foreign document may ever run in the view.
bool navigation_allowed(std::string_view uri, LoadTarget target);

// True when `uri` is turnora://totem.localhost, alone or followed by a path,
// query or fragment (scheme and host compared without regard to case).
bool is_page_origin_uri(std::string_view uri);

}  // namespace turnora::shell
