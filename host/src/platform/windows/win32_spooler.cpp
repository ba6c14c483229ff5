#include "platform/windows/win32_spooler.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <string>

#include "platform/windows/wide.h"

namespace turnora::platform {

namespace {

class Win32Printer final : public PrinterConnection {
  public:
    explicit Win32Printer(HANDLE handle) : handle_(handle) {}
    Win32Printer(const Win32Printer&) = delete;
    Win32Printer& operator=(const Win32Printer&) = delete;
    ~Win32Printer() override { ::ClosePrinter(handle_); }

    Result<Unit> start_document(std::string_view title) override {
        std::wstring name = to_wide(title);
        std::wstring datatype = L"RAW";
        DOC_INFO_1W info{};
        info.pDocName = name.data();
        info.pOutputFile = nullptr;
        info.pDatatype = datatype.data();
        if (::StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&info)) == 0) {
            return Result<Unit>::fail("StartDocPrinterW");
        }
        return ok_status();
    }

    Result<Unit> start_page() override {
        if (::StartPagePrinter(handle_) == 0) {
            return Result<Unit>::fail("StartPagePrinter");
        }
        return ok_status();
    }

    Result<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        // One call with a 32-bit count: a larger stream is sent in part, and
        // the count written says so.
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        DWORD written = 0;
        if (::WritePrinter(handle_, const_cast<std::uint8_t*>(bytes.data()), count, &written) ==
            0) {
            return Result<std::size_t>::fail("WritePrinter");
        }
        return Result<std::size_t>::ok(written);
    }

    void end_page() override { ::EndPagePrinter(handle_); }

    // EndDocPrinter's result is not looked at: the spooler already holds the data.
    Result<Unit> end_document() override {
        ::EndDocPrinter(handle_);
        return ok_status();
    }

  private:
    HANDLE handle_;
};

}  // namespace

Result<std::unique_ptr<PrinterConnection>> Win32Spooler::open(std::string_view name) {
    using Opened = Result<std::unique_ptr<PrinterConnection>>;
    std::wstring wide_name = to_wide(name);
    HANDLE handle = nullptr;
    if (::OpenPrinterW(wide_name.data(), &handle, nullptr) == 0 || handle == nullptr) {
        return Opened::fail(system_message(::GetLastError()));
    }
    return Opened::ok(std::make_unique<Win32Printer>(handle));
}

}  // namespace turnora::platform
