/*
 * Keeps the access token in one file, sealed by DPAPI for the current Windows user. Saving seals
 * the token in memory, makes the folder and then replaces the file through a second one beside it;
 * reading loads the whole file and unseals it. A missing file means that no token is stored, which
 * is a success for reading and removing alike. The store can be built with an empty path, and each
 * operation then fails with a message about the missing folder.
 */
#include "token/dpapi_token_store.h"

#include <windows.h>
// After windows.h, which they need.
#include <dpapi.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/windows/wide.h"
#include "token/native_token_store.h"

namespace turnora::token {
namespace {

using platform::system_message;
using platform::UniqueHandle;

// Far above any real token; a larger file is not one of ours.
constexpr std::size_t kMaxTokenBytes = std::size_t{1} << 20;
// Sealed data is longer than the token, so the file gets 64 KiB beyond the token's limit:
// 1,048,576 + 65,536 = 1,114,112 bytes.
constexpr std::size_t kMaxFileBytes = kMaxTokenBytes + std::size_t{64} * 1024;
// Ties the protected data to this application: another program of the same
// user needs these bytes, too, to unprotect the file.
constexpr std::string_view kEntropy = "app.turnora.totem.AccessToken";
// DPAPI keeps this text with the sealed data; reading passes null in its place and does not fetch
// it.
constexpr const wchar_t* kDescription = L"Turnora Totem access token";

// Gives one sentence for every error: "save" with "it is longer than 1 MiB" reads "could not save
// the access token: it is longer than 1 MiB". The system's `words` follow in brackets when there
// are any.
std::string failure(std::string_view action, std::string_view cause, std::string_view words = {}) {
    std::string text =
        "could not " + std::string(action) + " the access token: " + std::string(cause);
    if (!words.empty()) {
        text += " (" + std::string(words) + ")";
    }
    return text;
}

constexpr std::string_view kNoFolder =
    "Windows does not say where the user's application-data folder is";

// Frees what DPAPI allocated, after wiping it: it may be the token itself.
class LocalBlob {
  public:
    LocalBlob() = default;
    // A copy would wipe and free the same memory a second time.
    LocalBlob(const LocalBlob&) = delete;
    LocalBlob& operator=(const LocalBlob&) = delete;
    ~LocalBlob() {
        // Still null when the DPAPI call failed or was never reached.
        if (blob.pbData != nullptr) {
            ::SecureZeroMemory(blob.pbData, blob.cbData);
            ::LocalFree(blob.pbData);
        }
    }
    DATA_BLOB blob{0, nullptr};
};

// Sealing and unsealing must be given the same bytes, so a changed kEntropy makes files saved
// before it unreadable. The cast only suits DATA_BLOB's non-const pointer, as DPAPI just reads
// this input; the blob owns nothing.
DATA_BLOB entropy_blob() {
    return DATA_BLOB{static_cast<DWORD>(kEntropy.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy.data()))};
}

// The whole file, nothing when it does not exist, or the system's words.
Result<std::optional<std::string>> read_file(const std::filesystem::path& file) {
    using Read = Result<std::optional<std::string>>;
    // Other readers may open the file meanwhile, but it cannot be written, deleted or replaced
    // until this handle closes.
    UniqueHandle handle(::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        const DWORD code = ::GetLastError();
        // Before the first save the folder may be missing too, which is no error either.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return Read::ok(std::nullopt);
        }
        return Read::fail(failure("read", "the token file cannot be read", system_message(code)));
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle.get(), &size) == 0) {
        return Read::fail(
            failure("read", "the token file cannot be read", system_message(::GetLastError())));
    }
    // Checked before the buffer is allocated; the limit also lets the size fit the DWORD that
    // ReadFile takes.
    if (size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > kMaxFileBytes) {
        return Read::fail(failure("read", "the token file is too large to hold a token (" +
                                              std::to_string(size.QuadPart) + " bytes)"));
    }
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file skips the read and comes back as an empty text, distinct from the nothing of a
    // missing file.
    if (!bytes.empty() && ::ReadFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()),
                                     &got, nullptr) == 0) {
        return Read::fail(
            failure("read", "the token file cannot be read", system_message(::GetLastError())));
    }
    // ReadFile may deliver fewer bytes than asked for; the zeros left at the end must not pass for
    // sealed data.
    bytes.resize(got);
    return Read::ok(std::move(bytes));
}

// Writes `bytes` beside `file` and moves it over `file`, so that the file is
// either the old one or the whole new one. Fails with the system's words.
Status replace_file(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path partial = file;
    // Appended to the whole name, so "totem_token" gives "totem_token.new" in the same folder, and
    // the move is a rename within one volume.
    partial += L".new";
    {
        // CREATE_ALWAYS empties a partial file left by an interrupted save, and share mode 0 keeps
        // a second writer out while this one is open.
        UniqueHandle handle(::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle.valid()) {
            return Status::fail(system_message(::GetLastError()));
        }
        DWORD written = 0;
        // The flush puts the bytes on the disk before the move gives them the token file's name.
        if (::WriteFile(handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                        nullptr) == 0 ||
            written != bytes.size() || ::FlushFileBuffers(handle.get()) == 0) {
            // Taken first, since closing and deleting may overwrite the last error. The handle
            // must close before the delete, because it was opened without sharing.
            const DWORD code = ::GetLastError();
            handle.reset();
            ::DeleteFileW(partial.c_str());
            return Status::fail(system_message(code));
        }
    }
    // The block above has closed the handle by now; the partial file could not be moved while it
    // was open. Write-through makes the call return only once the move is on the disk.
    if (::MoveFileExW(partial.c_str(), file.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
        const DWORD code = ::GetLastError();
        ::DeleteFileW(partial.c_str());
        return Status::fail(system_message(code));
    }
    return ok_status();
}

class DpapiTokenStore final : public TokenStore {
  public:
    explicit DpapiTokenStore(std::filesystem::path file) : file_(std::move(file)) {}

    // Gives the token, nothing when none is stored, or a failure when the file cannot be read or
    // unsealed.
    Result<std::optional<std::string>> get() override {
        using Got = Result<std::optional<std::string>>;
        if (file_.empty()) {
            return Got::fail(failure("read", kNoFolder));
        }
        auto stored = read_file(file_);
        // A read failure and a missing file are both passed on as they are.
        if (!stored || !stored.value()) {
            return stored;
        }
        std::string& sealed = *stored.value();
        DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(sealed.data())};
        DATA_BLOB entropy = entropy_blob();
        LocalBlob out;
        // With UI forbidden the call fails where it would otherwise show a prompt.
        if (::CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr,
                                 CRYPTPROTECT_UI_FORBIDDEN, &out.blob) == 0) {
            return Got::fail(failure("read",
                                     "the token file was protected for another Windows user or "
                                     "machine, or is damaged (save the token again)",
                                     system_message(::GetLastError())));
        }
        // Copied by length, so zero bytes in the token survive, and before `out` wipes and frees
        // the buffer at return.
        return Got::ok(
            std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData));
    }

    // The file is touched last: when the sealing or the folder fails, an earlier token is still
    // there.
    Status save(const std::string& token) override {
        if (file_.empty()) {
            return Status::fail(failure("save", kNoFolder));
        }
        if (token.size() > kMaxTokenBytes) {
            return Status::fail(failure("save", "it is longer than 1 MiB"));
        }
        DATA_BLOB in{static_cast<DWORD>(token.size()),
                     reinterpret_cast<BYTE*>(const_cast<char*>(token.data()))};
        DATA_BLOB entropy = entropy_blob();
        LocalBlob out;
        if (::CryptProtectData(&in, kDescription, &entropy, nullptr, nullptr,
                               CRYPTPROTECT_UI_FORBIDDEN, &out.blob) == 0) {
            return Status::fail(failure("save", "Windows could not protect it for this user",
                                        system_message(::GetLastError())));
        }
        const std::filesystem::path folder = file_.parent_path();
        // Makes missing parent folders as well and returns the error code itself, so GetLastError
        // is not asked. A folder that already exists is the usual case after the first save.
        const int made = ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS && made != ERROR_FILE_EXISTS) {
            return Status::fail(failure("save", "the token's folder cannot be made",
                                        system_message(static_cast<DWORD>(made))));
        }
        const Status replaced = replace_file(
            file_,
            std::string_view(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData));
        if (!replaced) {
            return Status::fail(
                failure("save", "the token file cannot be written", replaced.error()));
        }
        return ok_status();
    }

    Status remove() override {
        if (file_.empty()) {
            return Status::fail(failure("remove", kNoFolder));
        }
        // Deleting without a check beforehand leaves no gap in which the file could vanish; one
        // already gone counts as removed.
        if (::DeleteFileW(file_.c_str()) == 0) {
            const DWORD code = ::GetLastError();
            if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
                return Status::fail(
                    failure("remove", "the token file cannot be deleted", system_message(code)));
            }
        }
        return ok_status();
    }

  private:
    // Empty when no folder for it was found.
    std::filesystem::path file_;
};

// Owns the text from SHGetKnownFolderPath, which the caller has to free even when that call fails;
// CoTaskMemFree accepts null.
struct CoTaskMemText {
    CoTaskMemText() = default;
    CoTaskMemText(const CoTaskMemText&) = delete;
    CoTaskMemText& operator=(const CoTaskMemText&) = delete;
    ~CoTaskMemText() { ::CoTaskMemFree(text); }
    PWSTR text = nullptr;
};

}  // namespace

std::unique_ptr<TokenStore> make_dpapi_token_store(std::filesystem::path file) {
    return std::make_unique<DpapiTokenStore>(std::move(file));
}

// Uses the local application-data folder, which does not roam to other machines with the user's
// profile. An empty path stands for failure, and the store reports it at its first use.
std::filesystem::path default_dpapi_token_file() {
    CoTaskMemText folder;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder.text) !=
            S_OK ||
        folder.text == nullptr) {
        return {};
    }
    return std::filesystem::path(folder.text) / L"Turnora Totem" / L"totem_token";
}

std::unique_ptr<TokenStore> make_native_token_store() {
    return make_dpapi_token_store(default_dpapi_token_file());
}

}  // namespace turnora::token
