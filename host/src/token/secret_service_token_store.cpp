/*
 * Keeps the access token as one item in the Secret Service, found again by its schema name and one
 * fixed attribute. Each call goes to libsecret synchronously, so the caller blocks until the
 * service answers. In `get`, `save` and `remove` the raw GLib pointers go straight into owning
 * types, so early returns free them too. A failure becomes a text through `explain`, and a lookup
 * that finds nothing is followed by a search that tells a locked item from an absent one.
 */
#include "token/secret_service_token_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <string_view>

#include "token/native_token_store.h"

namespace turnora::token {
namespace {

// The schema name takes part in matching, because the schema is made without
// SECRET_SCHEMA_DONT_MATCH_NAME. With another name or attribute value, tokens already stored would
// no longer be found.
constexpr const char* kSchemaName = "app.turnora.totem.AccessToken";
constexpr const char* kAttribute = "name";
constexpr const char* kAttributeValue = "totem_token";
constexpr const char* kLabel = "Turnora Totem access token";
constexpr const char* kLocked = "the keyring is locked (unlock it at log-in)";

struct ErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct SchemaUnref {
    void operator()(SecretSchema* s) const { secret_schema_unref(s); }
};
using SchemaPtr = std::unique_ptr<SecretSchema, SchemaUnref>;

struct ValueUnref {
    void operator()(SecretValue* v) const { secret_value_unref(v); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// Names the cause in words an operator can act on, followed by the service's
// own words. `secret` is blanked out should the service ever echo it.
std::string explain(std::string_view action, const GError& error, const std::string& secret) {
    std::string words = error.message != nullptr ? error.message : "unknown error";
    // An empty `secret` must skip the loop: a search for an empty string succeeds at position 0
    // every time, so the loop would never end. Only `save` has a token to pass; `get` and `remove`
    // pass an empty one.
    if (!secret.empty()) {
        for (auto at = words.find(secret); at != std::string::npos; at = words.find(secret)) {
            words.replace(at, secret.size(), "…");
        }
    }
    std::string cause;
    // The causes can overlap, and the first match in the chain below wins: a message holding both
    // "locked" and "/collection/" is reported as a locked keyring. The message text is searched as
    // well as the domain and code.
    const bool locked = (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_IS_LOCKED) ||
                        words.find("locked") != std::string::npos;
    const bool no_keyring =
        (error.domain == SECRET_ERROR && error.code == SECRET_ERROR_NO_SUCH_OBJECT) ||
        words.find("/collection/") != std::string::npos;
    const bool no_provider =
        (error.domain == G_DBUS_ERROR && (error.code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                                          error.code == G_DBUS_ERROR_NAME_HAS_NO_OWNER)) ||
        words.find("org.freedesktop.secrets") != std::string::npos;
    const bool no_bus = error.domain == G_IO_ERROR || words.find("D-Bus") != std::string::npos;
    if (locked) {
        cause = kLocked;
    } else if (no_keyring) {
        cause = "the default keyring does not exist (create it, and unlock it at log-in)";
    } else if (no_provider) {
        cause = "no Secret Service is running (start gnome-keyring or another provider)";
    } else if (no_bus) {
        cause = "no D-Bus session bus is reachable, so there is no Secret Service";
    } else {
        cause = "the Secret Service failed";
    }
    return "could not " + std::string(action) + " the access token: " + cause + " (" + words + ")";
}

class SecretServiceTokenStore final : public TokenStore {
  public:
    SecretServiceTokenStore()
        : schema_(secret_schema_new(kSchemaName, SECRET_SCHEMA_NONE, kAttribute,
                                    SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr)) {}

    Result<std::optional<std::string>> get() override {
        GError* raw_error = nullptr;
        const ValuePtr value(secret_password_lookup_binary_sync(
            schema_.get(), nullptr, &raw_error, kAttribute, kAttributeValue, nullptr));
        const ErrorPtr error(raw_error);
        if (error) {
            return Result<std::optional<std::string>>::fail(explain("read", *error, {}));
        }
        if (!value) {
            // A locked item is not returned; say so rather than answer "none".
            if (has_locked_item()) {
                return Result<std::optional<std::string>>::fail(
                    std::string("could not read the access token: ") + kLocked);
            }
            return Result<std::optional<std::string>>::ok(std::nullopt);
        }
        // The length comes with the bytes, so a token with a zero byte inside is copied whole. The
        // copy is made while `value` still owns the bytes.
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        return Result<std::optional<std::string>>::ok(std::string(bytes, length));
    }

    Status save(const std::string& token) override {
        const ValuePtr value(
            secret_value_new(token.data(), static_cast<gssize>(token.size()), "text/plain"));
        GError* raw_error = nullptr;
        // An item with the same schema and attributes is updated, not added beside the old one;
        // this is how a save replaces the token.
        secret_password_store_binary_sync(schema_.get(), SECRET_COLLECTION_DEFAULT, kLabel,
                                          value.get(), nullptr, &raw_error, kAttribute,
                                          kAttributeValue, nullptr);
        const ErrorPtr error(raw_error);
        if (error) {
            return Status::fail(explain("save", *error, token));
        }
        return ok_status();
    }

    Status remove() override {
        GError* raw_error = nullptr;
        // The returned flag is left aside because it is also false when nothing matched, which
        // counts as success here; only `error` tells of a failure.
        secret_password_clear_sync(schema_.get(), nullptr, &raw_error, kAttribute, kAttributeValue,
                                   nullptr);
        const ErrorPtr error(raw_error);
        if (error) {
            return Status::fail(explain("remove", *error, {}));
        }
        return ok_status();
    }

  private:
    [[nodiscard]] bool has_locked_item() const {
        GError* raw_error = nullptr;
        // Without SECRET_SEARCH_UNLOCK the search leaves locked items locked and raises no unlock
        // prompt, but it still lists them.
        GList* items =
            secret_password_search_sync(schema_.get(), SECRET_SEARCH_ALL, nullptr, &raw_error,
                                        kAttribute, kAttributeValue, nullptr);
        const ErrorPtr error(raw_error);
        bool locked = false;
        for (GList* item = items; item != nullptr; item = item->next) {
            if (SECRET_IS_ITEM(item->data) && secret_item_get_locked(SECRET_ITEM(item->data))) {
                locked = true;
            }
        }
        g_list_free_full(items, g_object_unref);
        return locked;
    }

    SchemaPtr schema_;
};

}  // namespace

std::unique_ptr<TokenStore> make_secret_service_token_store() {
    return std::make_unique<SecretServiceTokenStore>();
}

// Only one definition of this function can be linked into a program, so another platform's version
// must be built in place of this file, not beside it.
std::unique_ptr<TokenStore> make_native_token_store() {
    return make_secret_service_token_store();
}

}  // namespace turnora::token
