#pragma once

#include <filesystem>
#include <memory>

#include "token/token_store.h"

namespace turnora::token {

// The token protected with DPAPI for the current Windows user
// (CryptProtectData, with this application's own entropy), in the file
// `file`. Only that user, on that machine, can read it back. Each call reads
// or writes the file anew; nothing is cached in the process. A save replaces
// the file whole, never in part.
std::unique_ptr<TokenStore> make_dpapi_token_store(std::filesystem::path file);

// %LOCALAPPDATA%\Turnora Totem\totem_token: the local, not the roaming,
// application-data folder, so that a kiosk's token stays on its machine.
// Empty when Windows does not say where that folder is.
std::filesystem::path default_dpapi_token_file();

}  // namespace turnora::token
