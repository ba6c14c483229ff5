#pragma once

#include <memory>

#include "token/token_store.h"

namespace turnora::token {

// The token in the Secret Service of the user's D-Bus session (gnome-keyring
// and the like), in the default collection, as an item whose attribute
// "name" is "totem_token". Each call talks to the service anew; nothing is
// cached in the process.
std::unique_ptr<TokenStore> make_secret_service_token_store();

}  // namespace turnora::token
