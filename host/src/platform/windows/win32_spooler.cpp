/*
 * Carries a raw print job to the Windows spooler, turning UTF-8 text into wide strings and spooler
 * failures into false, null or empty results. Opening a printer yields an object that owns the
 * handle and closes it on destruction; its user starts a document, then a page, writes, and ends
 * the page before the document. Answers of variable length are fetched in two calls, the first for
 * the size and the second for the data.
 */
#include "platform/windows/win32_spooler.h"

#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/wide.h"

namespace turnora::platform {

namespace {

class Win32Printer final : public WinspoolPrinter {
  public:
    explicit Win32Printer(HANDLE handle) : handle_(handle) {}
    Win32Printer(const Win32Printer&) = delete;
    Win32Printer& operator=(const Win32Printer&) = delete;
    ~Win32Printer() override { ::ClosePrinter(handle_); }

    bool start_doc(std::string_view title) override {
        std::wstring name = to_wide(title);
        // The record's string fields are non-const pointers, so both strings are local, writable
        // copies that stay alive until the call returns.
        std::wstring datatype = L"RAW";
        DOC_INFO_1W info{};
        info.pDocName = name.data();
        info.pOutputFile = nullptr;
        info.pDatatype = datatype.data();
        return ::StartDocPrinterW(handle_, 1, reinterpret_cast<LPBYTE>(&info)) != 0;
    }

    bool start_page() override { return ::StartPagePrinter(handle_) != 0; }

    std::optional<std::size_t> write(std::span<const std::uint8_t> bytes) override {
        // One call with a 32-bit count: a larger stream is sent in part, and
        // the count written says so.
        const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
        DWORD written = 0;
        if (::WritePrinter(handle_, const_cast<std::uint8_t*>(bytes.data()), count, &written) ==
            0) {
            return std::nullopt;
        }
        return written;
    }

    bool end_page() override { return ::EndPagePrinter(handle_) != 0; }
    bool end_doc() override { return ::EndDocPrinter(handle_) != 0; }

    std::optional<SpoolerPrinterState> state() override {
        // The call without a buffer is made for the size it leaves in `needed`, so that is tested
        // and not the return value.
        DWORD needed = 0;
        ::GetPrinterW(handle_, 2, nullptr, 0, &needed);
        if (needed == 0) {
            return std::nullopt;
        }
        // PRINTER_INFO_2W is followed by the strings it points to.
        std::vector<std::uint64_t> buffer((needed + sizeof(std::uint64_t) - 1) /
                                          sizeof(std::uint64_t));
        // The 64-bit elements give the record the alignment its pointers need. The size is rounded
        // up, so 13 bytes take two elements.
        auto* bytes = reinterpret_cast<LPBYTE>(buffer.data());
        if (::GetPrinterW(handle_, 2, bytes, needed, &needed) == 0) {
            return std::nullopt;
        }
        const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes);
        return SpoolerPrinterState{info->Status, info->Attributes, info->cJobs};
    }

  private:
    HANDLE handle_;
};

}  // namespace

std::optional<std::string> Win32Spooler::default_printer() {
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    if (size == 0) {
        return std::nullopt;
    }
    // `size` counts the terminating zero: a three-letter name gives 4, and the resize below brings
    // it back to 3.
    std::wstring name(size, L'\0');
    if (::GetDefaultPrinterW(name.data(), &size) == 0) {
        return std::nullopt;
    }
    name.resize(size > 0 ? size - 1 : 0);  // without the terminating zero
    return to_utf8(name);
}

std::unique_ptr<WinspoolPrinter> Win32Spooler::open(std::string_view name) {
    std::wstring wide_name = to_wide(name);
    HANDLE handle = nullptr;
    if (::OpenPrinterW(wide_name.data(), &handle, nullptr) == 0 || handle == nullptr) {
        return nullptr;
    }
    return std::make_unique<Win32Printer>(handle);
}

}  // namespace turnora::platform
