/*
 * Serves the page's own scheme from a function of the host instead of the network. Registration
 * ties the scheme to serve_request, which refuses other hosts, cuts the origin off the address,
 * asks the server function for a response and has answer turn it into a WebKit reply. The server
 * travels as a bare pointer, so it has to stay alive as long as requests can come.
 */
#include "shell/page_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "shell/gobject_ptr.h"
#include "shell/navigation_policy.h"
#include "shell/page_origin.h"

namespace turnora::shell {

namespace {

// What follows "turnora://totem.localhost" in `uri` (at least "/").
std::string_view request_target(std::string_view uri) {
    const auto authority = uri.find("//");
    const auto target = uri.find_first_of("/?#", authority + 2);
    if (target == std::string_view::npos) {
        return "/";
    }
    return uri.substr(target);
}

void answer(WebKitURISchemeRequest* request, PageResponse response) {
    // The body moves to the heap because the stream may be read after this function returns. The
    // GBytes uses that buffer without copying it, and its free function deletes the string with
    // the last reference.
    auto* bytes = new std::string(std::move(response.body));
    GBytes* data = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
        bytes);
    const auto length = static_cast<gint64>(g_bytes_get_size(data));
    auto stream = adopt(g_memory_input_stream_new_from_bytes(data));
    g_bytes_unref(data);

    auto reply = adopt(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                          nullptr);
    webkit_uri_scheme_response_set_content_type(reply.get(), response.content_type.c_str());
    // The page reads Content-Type from the header list, not from the line above.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    // Only a default: a value set by the server function is kept.
    if (soup_message_headers_get_one(headers, "Access-Control-Allow-Origin") == nullptr) {
        soup_message_headers_replace(headers, "Access-Control-Allow-Origin",
                                     std::string(kPageOrigin).c_str());
    }
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void serve_request(WebKitURISchemeRequest* request, gpointer user_data) {
    const auto* server = static_cast<const PageFileServer*>(user_data);
    const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    // WebKit hands over requests by scheme alone, so another host under it arrives here too and is
    // failed as not found.
    if (!is_page_origin_uri(uri)) {
        GErrorPtr error(
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "only the page host is served"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    answer(request, (*server)(request_target(uri)));
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const PageFileServer* server) {
    const std::string scheme(kPageScheme);
    // The const_cast only fits the gpointer parameter; serve_request casts back to const. No
    // destroy function is given, since the context does not own the server.
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_request,
                                           const_cast<PageFileServer*>(server), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace turnora::shell
