#pragma once

#include "platform/windows/winspool.h"

namespace turnora::platform {

// The Windows print spooler (winspool). A document is a level-1 document
// record with data type "RAW".
class Win32Spooler final : public Winspool {
  public:
    std::unique_ptr<WinspoolPrinter> open(std::string_view name) override;
    std::optional<std::string> default_printer() override;
};

}  // namespace turnora::platform
