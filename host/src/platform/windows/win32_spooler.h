#pragma once

#include "platform/spooler.h"

namespace turnora::platform {

// The Windows print spooler (winspool): OpenPrinterW ... ClosePrinter. A
// document is a level-1 document record with data type "RAW".
class Win32Spooler final : public Spooler {
  public:
    Result<std::unique_ptr<PrinterConnection>> open(std::string_view name) override;
};

}  // namespace turnora::platform
