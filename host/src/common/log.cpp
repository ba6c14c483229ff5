#include "common/log.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace turnora {

LogSink stderr_log() {
    return [](std::string_view line) {
        std::string whole(line);
        whole.push_back('\n');
        const char* data = whole.data();
        std::size_t left = whole.size();
        while (left > 0) {
            // A count that fits the narrower parameter of the Windows C runtime.
            const auto chunk = static_cast<unsigned>(std::min<std::size_t>(left, 1U << 30));
            const auto n = ::write(STDERR_FILENO, data, chunk);
            if (n <= 0) {
                return;  // standard error is gone; diagnostics are best effort
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
    };
}

}  // namespace turnora
