#pragma once

#include <optional>
#include <string>

#include "common/result.h"

namespace turnora::token {

// Keeps the kiosk's one access token in the user's protected storage.
// Failure texts say what is wrong and never contain the token.
class TokenStore {
  public:
    virtual ~TokenStore() = default;

    // The stored token, or nothing when none is stored.
    [[nodiscard]] virtual Result<std::optional<std::string>> get() = 0;
    // Stores `token` (any bytes), replacing a stored one.
    [[nodiscard]] virtual Status save(const std::string& token) = 0;
    // Deletes the stored token; succeeds also when none is stored.
    [[nodiscard]] virtual Status remove() = 0;
};

}  // namespace turnora::token
