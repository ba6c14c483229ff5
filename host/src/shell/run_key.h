#pragma once

#include <string>

#include "common/result.h"

namespace turnora::shell {

// A fresh per-run key: 16 bytes from the system's cryptographic generator,
// written as 20 characters of Z85. Fails only when the kernel gives no
// random bytes.
Result<std::string> make_run_key();

}  // namespace turnora::shell
