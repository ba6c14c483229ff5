// The DPAPI token store. Under Wine DPAPI works with a fixed key, so this
// checks the store's behaviour, not the strength of the protection.
#include <windows.h>
// After windows.h, which it needs.
#include <dpapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support.h"
#include "token/dpapi_token_store.h"
#include "token/native_token_store.h"

namespace turnora::token {
namespace {

// The last test searches error texts for this value, so it must not be a piece of any expected
// message.
const std::string kSecret = "tok-8f3a1c-SECRET";

// get() answers on two levels: the outer result fails with an error, and the inner optional is
// empty when no token is stored. A failed read is recorded as a test failure here and then
// returned as nullopt, so a caller that expects nullopt still fails.
std::optional<std::string> stored(TokenStore& store) {
    auto token = store.get();
    EXPECT_TRUE(token) << token.error();
    return token ? token.value() : std::nullopt;
}

// GoogleTest builds a new fixture for each test, so no token passes from one to the next. The
// members depend on their order: file is built from folder, and store from file. Destruction runs
// backwards, so the store is gone before its folder is deleted. The subfolder is not made here;
// the first save has to make it.
class DpapiStore : public ::testing::Test {
  protected:
    testing::TempFolder folder;
    std::filesystem::path file = folder.path() / "Turnora Totem" / "totem_token";
    std::unique_ptr<TokenStore> store = make_dpapi_token_store(file);
};

TEST_F(DpapiStore, KeepsReplacesAndRemovesTheToken) {
    EXPECT_EQ(stored(*store), std::nullopt) << "nothing stored, not even the folder";
    EXPECT_TRUE(store->remove()) << "removing from an empty store succeeds";

    ASSERT_TRUE(store->save("first-token"));
    EXPECT_EQ(stored(*store), "first-token");
    ASSERT_TRUE(store->save("second-token"));
    EXPECT_EQ(stored(*make_dpapi_token_store(file)), "second-token")
        << "another store object reads the same file";

    ASSERT_TRUE(store->remove());
    // Removal must delete the file itself, and the read after it must report an empty store, not
    // an error.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(stored(*store), std::nullopt);
    EXPECT_TRUE(store->remove());
}

TEST_F(DpapiStore, RoundTripsAnyTextAndNeverKeepsItInTheClear) {
    // The explicit length 8 keeps the nul and the three letters after it; built from the bare
    // literal, the string would end at "with". The empty token must come back as a stored empty
    // string, which differs from nullopt.
    const std::vector<std::string> tokens{
        kSecret, "Unidade Centro — ção ✓ 🎫", std::string("with\0nul", 8), std::string(4096, 'x'),
        "",
    };
    for (const auto& token : tokens) {
        ASSERT_TRUE(store->save(token));
        EXPECT_EQ(stored(*store), token);
        const auto bytes = testing::read_bytes(file);
        const std::string on_disk(bytes.begin(), bytes.end());
        // Searching for an empty string finds it at position 0, so the check would fail for the
        // empty token. A text of very few bytes could also turn up in the protected data by
        // chance.
        if (token.size() > 3) {
            EXPECT_EQ(on_disk.find(token), std::string::npos) << "stored in the clear";
        }
        EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));
    }
}

// This test works in the user's real application-data folder instead of the fixture's, and its
// last remove leaves no token there.
TEST_F(DpapiStore, TheNativeStoreLivesInTheLocalApplicationDataFolder) {
    const char* local = std::getenv("LOCALAPPDATA");
    // This has to stop the test, because a path cannot be built from a null pointer.
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(default_dpapi_token_file(),
              std::filesystem::path(local) / "Turnora Totem" / "totem_token");
    const auto native = make_native_token_store();
    ASSERT_TRUE(native->save(kSecret));
    EXPECT_EQ(stored(*make_native_token_store()), kSecret);
    ASSERT_TRUE(native->remove());
    EXPECT_EQ(stored(*native), std::nullopt);
}

// A file that DPAPI made for someone else: no entropy, as another program
// of the same user would protect its data.
std::string protected_without_entropy(const std::string& text) {
    // DATA_BLOB has only a non-const pointer, but CryptProtectData just reads its input, so the
    // cast does not lead to a write.
    DATA_BLOB in{static_cast<DWORD>(text.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
    DATA_BLOB out{0, nullptr};
    if (::CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out) == 0) {
        return {};
    }
    // The system allocated this buffer, so the bytes are copied out before LocalFree releases it.
    std::string sealed(reinterpret_cast<const char*>(out.pbData), out.cbData);
    ::LocalFree(out.pbData);
    return sealed;
}

// Drops the token and keeps only success or error, so that reading has the same result type as
// save and remove and fits Case::act.
Status read(TokenStore& store) {
    const auto token = store.get();
    return token ? ok_status() : Status::fail(token.error());
}

TEST_F(DpapiStore, FailsWithAClearTextThatNeverHoldsTheToken) {
    // The text stops at the opening bracket, because only the start is compared and the detail
    // after it may vary.
    const std::string unreadable =
        "could not read the access token: the token file was protected for another Windows "
        "user or machine, or is damaged (save the token again) (";
    // One way to fail: arrange spoils the freshly made folder, act makes the one call under test,
    // and text_start is how its error must begin.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::function<Status()> act;
        std::string text_start;
    };
    // The lambdas capture the fixture by reference and run only in the loop below. The length case
    // uses (1 << 20) + 1 = 1048577 characters, one more than 1 MiB.
    const std::vector<Case> cases{
        {"damaged file", [&] { testing::write_bytes(file, "not a protected blob"); },
         [&] { return read(*store); }, unreadable},
        {"protected by another program",
         [&] { testing::write_bytes(file, protected_without_entropy(kSecret)); },
         [&] { return read(*store); }, unreadable},
        {"folder cannot be made: a name Windows refuses", [] {},
         [&] {
             return make_dpapi_token_store(folder.path() / "a<b" / "totem_token")->save(kSecret);
         },
         "could not save the access token: the token's folder cannot be made ("},
        {"file cannot be written: a file stands in place of its folder",
         [&] {
             std::filesystem::remove_all(file.parent_path());
             testing::write_bytes(file.parent_path(), "x");
         },
         [&] { return store->save(kSecret); },
         "could not save the access token: the token file cannot be written ("},
        {"file cannot be written: a folder stands in its place",
         [&] { std::filesystem::create_directories(file); }, [&] { return store->save(kSecret); },
         "could not save the access token: the token file cannot be written ("},
        {"file cannot be deleted: a folder stands in its place",
         [&] { std::filesystem::create_directories(file); }, [&] { return store->remove(); },
         "could not remove the access token: the token file cannot be deleted ("},
        {"file cannot be read: a folder stands in its place",
         [&] { std::filesystem::create_directories(file); }, [&] { return read(*store); },
         "could not read the access token: the token file cannot be read ("},
        {"no application-data folder", [] {},
         [&] { return make_dpapi_token_store({})->save(kSecret); },
         "could not save the access token: Windows does not say where the user's "
         "application-data folder is"},
        {"token too long", [] {}, [&] { return store->save(std::string((1U << 20) + 1, 'x')); },
         "could not save the access token: it is longer than 1 MiB"},
    };
    for (const Case& c : cases) {
        // An earlier case may have left a plain file where the folder belongs, or a folder where
        // the file belongs. remove_all clears either; without it create_directories could not make
        // the folder again.
        std::error_code ignored;
        std::filesystem::remove_all(file.parent_path(), ignored);
        std::filesystem::create_directories(file.parent_path());
        c.arrange();
        const Status outcome = c.act();
        // error() is read below, so a call that wrongly succeeds must end the test here.
        ASSERT_FALSE(outcome) << c.what;
        EXPECT_TRUE(outcome.error().starts_with(c.text_start)) << c.what << ": " << outcome.error();
        EXPECT_EQ(outcome.error().find(kSecret), std::string::npos) << c.what;
    }
}

}  // namespace
}  // namespace turnora::token
