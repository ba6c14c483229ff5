#include "platform/process.h"

#include <string>

namespace turnora::platform {

std::string timeout_text(std::chrono::milliseconds bound) {
    // To a tenth of a second: a bound that is what was left of a deadline
    // reads as the deadline.
    const auto ms = (bound.count() + 50) / 100 * 100;
    std::string seconds = std::to_string(ms / 1000);
    if (const auto fraction = ms % 1000; fraction != 0) {
        std::string digits = std::to_string(fraction);
        digits.insert(0, 3 - digits.size(), '0');
        while (digits.back() == '0') {
            digits.pop_back();
        }
        seconds += "," + digits;
    }
    return "tempo esgotado após " + seconds + " s";
}

}  // namespace turnora::platform
