#pragma once

#include "shell/page_scheme.h"

namespace turnora {

using PageFiles = shell::PageFileServer;

// Answers the page origin's requests from the embedded front-end files.
PageFiles page_files();

}  // namespace turnora
