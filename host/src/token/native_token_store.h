#pragma once

#include <memory>

#include "token/token_store.h"

namespace turnora::token {

// This platform's protected per-user storage for the token: the Secret
// Service on Linux, a DPAPI-protected file on Windows.
std::unique_ptr<TokenStore> make_native_token_store();

}  // namespace turnora::token
