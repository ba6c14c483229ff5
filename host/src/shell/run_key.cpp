/*
 * Fills a 16-byte buffer from getrandom and returns it as Z85 text; 16 meets the encoder's
 * multiple-of-four rule.
 */
#include "shell/run_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "shell/z85.h"

namespace turnora::shell {

Result<std::string> make_run_key() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            // A signal interrupted the call, so ask again; a short read likewise continues from
            // `filled`.
            if (errno == EINTR) {
                continue;
            }
            return Result<std::string>::fail(std::string("no random bytes for the bridge key: ") +
                                             std::strerror(errno));
        }
        filled += static_cast<std::size_t>(n);
    }
    return Result<std::string>::ok(z85_encode(bytes));
}

}  // namespace turnora::shell
