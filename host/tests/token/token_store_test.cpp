// Needs a Secret Service on the session bus: run under scripts/with-keyring.
#include <glib.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "token/secret_service_token_store.h"

namespace turnora::token {
namespace {

// Tells the two roles of this binary apart: `run_child_with` sets it in the child's environment,
// and the tests look at it to skip themselves when they run in the wrong process.
constexpr const char* kChildFlag = "TURNORA_TOKEN_TEST_CHILD";
// The value given to `save` where saving is expected to fail, so its appearance in any printed
// text would mean that an error message quoted the token.
const std::string kSecret = "tok-8f3a1c-SECRET";

// Works on the item in the session's real Secret Service, so whatever token was stored there is
// lost: the tests of this fixture start and end with a `remove`. GoogleTest calls `TearDown` even
// when `SetUp` skips or fails.
class SecretServiceStore : public testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv(kChildFlag) != nullptr) {
            GTEST_SKIP() << "runs in the parent only";
        }
        // This relies on `remove` succeeding when nothing is stored, which the first test below
        // checks as well. A failure here keeps the test body from running.
        ASSERT_TRUE(store->remove()) << "start from an empty store";
    }
    void TearDown() override { (void)store->remove(); }

    std::unique_ptr<TokenStore> store = make_secret_service_token_store();
};

// Folds the two layers of a read, failure and absence, into one optional. A failed read also comes
// back as `std::nullopt`, but it has already been recorded as a test failure, so a comparison with
// `std::nullopt` cannot hide it.
std::optional<std::string> stored(TokenStore& store) {
    auto token = store.get();
    EXPECT_TRUE(token) << token.error();
    return token ? token.value() : std::nullopt;
}

TEST_F(SecretServiceStore, KeepsReplacesAndRemovesTheToken) {
    EXPECT_EQ(stored(*store), std::nullopt);

    ASSERT_TRUE(store->save("first-token"));
    EXPECT_EQ(stored(*store), "first-token");

    ASSERT_TRUE(store->save("second-token"));
    EXPECT_EQ(stored(*store), "second-token");
    // The fresh object has never seen the token, so the value has to come from the service and not
    // from memory kept by `store`.
    EXPECT_EQ(stored(*make_secret_service_token_store()), "second-token")
        << "another store object reads the same item";

    ASSERT_TRUE(store->remove());
    EXPECT_EQ(stored(*store), std::nullopt);
    EXPECT_TRUE(store->remove()) << "removing from an empty store succeeds";
    EXPECT_EQ(stored(*store), std::nullopt);
}

TEST_F(SecretServiceStore, RoundTripsAnyText) {
    // The explicit length 8 (4 + NUL + 3) keeps the text after the NUL; built from the bare
    // literal, the string would end at "with". The empty token must come back as an empty string,
    // which does not compare equal to `std::nullopt`. The tokens are saved over one another, with
    // no `remove` between them.
    const std::vector<std::string> tokens{
        "Unidade Centro — ção ✓ 🎫",
        std::string("with\0nul", 8),
        std::string(4096, 'x'),
        "",
    };
    for (const auto& token : tokens) {
        ASSERT_TRUE(store->save(token));
        EXPECT_EQ(stored(*store), token);
    }
}

// Runs the three operations in a child process whose environment `env`
// changes, and returns what the child printed: one failure text a line.
std::string run_child_with(const std::vector<std::string>& env_changes) {
    // A copy of the environment, so the changes never reach this process. The GLib setters take
    // over the array and may move it, which is why `env` is reassigned at each call.
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, kChildFlag, "1", TRUE);
    for (const auto& change : env_changes) {
        // An entry with '=' sets a variable, one without removes it. The split is at the first
        // '=', so "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/turnora-bus" keeps
        // "unix:path=/nonexistent/turnora-bus" whole as its value.
        const auto eq = change.find('=');
        env = eq == std::string::npos ? g_environ_unsetenv(env, change.c_str())
                                      : g_environ_setenv(env, change.substr(0, eq).c_str(),
                                                         change.substr(eq + 1).c_str(), TRUE);
    }
    // The same test binary, filtered down to the one test that prints, so the child does not start
    // children of its own.
    const char* argv[] = {"/proc/self/exe", "--gtest_filter=NoSecretService.Child", nullptr};
    gchar* out = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const gboolean spawned =
        g_spawn_sync(nullptr, const_cast<gchar**>(argv), env, G_SPAWN_STDERR_TO_DEV_NULL, nullptr,
                     nullptr, &out, nullptr, &status, &error);
    g_strfreev(env);
    // A failed spawn gives an empty text. The failure added below does not stop the function, so
    // the caller still gets this text and its searches fail too.
    std::string text = spawned && out != nullptr ? out : "";
    g_free(out);
    if (error != nullptr) {
        ADD_FAILURE() << error->message;
        g_error_free(error);
    }
    return text;
}

TEST(NoSecretService, Child) {
    if (std::getenv(kChildFlag) == nullptr) {
        GTEST_SKIP() << "started by FailsWithAClearTextWithoutTheToken";
    }
    // Nothing is asserted here: the results go to standard output, and the parent judges them. The
    // three calls run whatever the earlier ones gave.
    const auto store = make_secret_service_token_store();
    const auto got = store->get();
    const auto saved = store->save(kSecret);
    const auto removed = store->remove();
    std::printf("get: %s\nsave: %s\nremove: %s\n", got ? "ok" : got.error().c_str(),
                saved ? "ok" : saved.error().c_str(), removed ? "ok" : removed.error().c_str());
}

TEST(NoSecretService, FailsWithAClearTextWithoutTheToken) {
    if (std::getenv(kChildFlag) != nullptr) {
        GTEST_SKIP();
    }
    // The first case sets an address that nothing listens on; the second has no '=' in its
    // entries, so both variables are removed. `DISPLAY` goes too because D-Bus autolaunch works
    // through the X display.
    const struct {
        const char* what;
        std::vector<std::string> env;
        std::string cause;
    } cases[] = {
        {"bus address leads nowhere",
         {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/turnora-bus"},
         "no D-Bus session bus is reachable, so there is no Secret Service"},
        {"no bus and no display",
         {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY"},
         "no D-Bus session bus is reachable, so there is no Secret Service"},
    };
    for (const auto& c : cases) {
        const std::string out = run_child_with(c.env);
        for (const char* action : {"read", "save", "remove"}) {
            // A search and not a comparison, as GoogleTest's own output is in the same stream. For
            // "read" the text looked for begins "could not read the access token: no D-Bus session
            // bus".
            EXPECT_NE(
                out.find("could not " + std::string(action) + " the access token: " + c.cause),
                std::string::npos)
                << c.what << ":\n"
                << out;
        }
        EXPECT_EQ(out.find(kSecret), std::string::npos) << "the token leaked: " << out;
    }
}

}  // namespace
}  // namespace turnora::token

namespace turnora::token {
namespace {

// Last in this file: the throw-away keyring stays locked afterwards, as its
// password is not known to the test.
TEST(LockedKeyring, FailsWithAClearText) {
    if (std::getenv(kChildFlag) != nullptr) {
        GTEST_SKIP();
    }
    const auto store = make_secret_service_token_store();
    // Stored while the keyring is still open, so the read after locking has a real item to miss.
    // Otherwise "locked" and "no token" could not be told apart.
    ASSERT_TRUE(store->save("stored-before-locking"));

    GError* error = nullptr;
    // Without the load flag the service object may hold no collections, and there would be nothing
    // to pass to the lock call.
    SecretService* service =
        secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_NE(service, nullptr) << error->message;
    GList* collections = secret_service_get_collections(service);
    const gint locked = secret_service_lock_sync(service, collections, nullptr, nullptr, &error);
    // The list and its references belong to the caller, so both are released here, before the
    // assertion that may leave the test.
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);
    // The call returns how many objects it locked. Zero can come without an error, hence the
    // second text.
    ASSERT_GT(locked, 0) << (error != nullptr ? error->message : "nothing locked");

    const auto saved = store->save(kSecret);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(),
              "could not save the access token: the keyring is locked (unlock it at log-in) "
              "(Cannot create an item in a locked collection)");
    const auto got = store->get();
    ASSERT_FALSE(got) << "a locked token must not read as no token";
    EXPECT_EQ(got.error(),
              "could not read the access token: the keyring is locked (unlock it at log-in)");
}

}  // namespace
}  // namespace turnora::token
