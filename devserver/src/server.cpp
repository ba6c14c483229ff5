#include "server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <iostream>
#include <thread>

#include <nlohmann/json.hpp>

#include "connection_drop.h"
#include "connection_threads.h"
#include "routes.h"
#include "secrets.h"
#include "seed.h"
#include "tracking_page.h"

namespace turnora::devserver {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* json_type = "application/json; charset=utf-8";
constexpr std::size_t max_body_bytes = std::size_t{64} * 1024;
// Connections served at once, each on its own thread; more wait their turn.
constexpr std::size_t max_connection_threads = 256;

void reply(httplib::Response& response, int status, const Json& body) {
    response.status = status;
    response.set_content(body.dump(), json_type);
}

void reply_error(httplib::Response& response, int status, std::string_view text) {
    reply(response, status, Json{{"error", text}});
}

void reply_method_not_allowed(httplib::Response& response, std::string_view allowed) {
    response.set_header("Allow", std::string(allowed));
    reply_error(response, 405, "method not allowed");
}

// The whole value of a request header, or "" without one. (The library's own
// getter hands the value through a C string, which ends at a NUL byte.)
std::string header_value(const httplib::Request& request, const char* name) {
    const auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
}

// The request body, at most max_body_bytes of it, whatever its transfer
// encoding. Nothing when it is longer (answered 413) or cannot be read (400);
// the connection is then closed, since the rest of the body is left unread.
std::optional<std::string> read_body(const httplib::ContentReader& read_content,
                                     httplib::Response& response) {
    std::string body;
    bool too_long = false;
    const bool whole = read_content([&](const char* data, std::size_t size) {
        if (size > max_body_bytes - body.size()) {
            too_long = true;
            return false;
        }
        body.append(data, size);
        return true;
    });
    if (whole) {
        return body;
    }
    // The library answers 413 itself for a declared Content-Length past the limit.
    too_long = too_long || response.status == 413;
    response.set_header("Connection", "close");
    reply_error(response, too_long ? 413 : 400,
                too_long ? "request body longer than " + std::to_string(max_body_bytes) + " bytes"
                         : std::string("request body cannot be read"));
    return std::nullopt;
}

Json catalog_json(const std::vector<CatalogEntry>& entries) {
    Json list = Json::array();
    for (const CatalogEntry& entry : entries) {
        Json item = {{"id", entry.id}, {"name", entry.name}};
        if (!entry.description.empty()) {
            item["description"] = entry.description;
        }
        list.push_back(std::move(item));
    }
    return list;
}

// The id the kiosk sends back: the JSON number it was given, or the same
// number as a string of digits. None for anything else.
std::optional<std::int64_t> catalog_id(const Json& value) {
    if (value.is_number_unsigned() ||
        (value.is_number_integer() && value.get<std::int64_t>() >= 0)) {
        return value.get<std::int64_t>();
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.empty() || text.size() > 18 ||
            !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        return std::stoll(text);
    }
    return std::nullopt;
}

bool is_id_shaped(const Json& value) {
    return value.is_number_integer() || value.is_string();
}

const CatalogEntry* find_entry(const std::vector<CatalogEntry>& entries, const Json& id) {
    const auto wanted = catalog_id(id);
    if (!wanted) {
        return nullptr;
    }
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const CatalogEntry& e) { return e.id == *wanted; });
    return it == entries.end() ? nullptr : &*it;
}

}  // namespace

DevServer::DevServer(std::unique_ptr<QueueStore> store, const Clock& clock, ServerConfig config)
    : http_(std::make_unique<httplib::Server>()),
      store_(std::move(store)),
      clock_(clock),
      config_(std::move(config)) {
    http_->new_task_queue = [] { return new ConnectionThreads(max_connection_threads); };
    http_->set_payload_max_length(max_body_bytes);
    http_->set_socket_options([this](socket_t socket) {
        httplib::default_socket_options(socket);
        listening_socket_ = socket;
    });
    if (config_.faults) {
        // One request per connection: browsers silently resend a request whose
        // reused connection closes before any answer, which would hide a dropped one.
        http_->set_keep_alive_max_count(1);
    }
    // Methods with a body read it here, held to max_body_bytes however it is sent.
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, "", response);
    };
    const auto body_handler = [this](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& read_content) {
        if (const auto body = read_body(read_content, response)) {
            handle(request, *body, response);
        }
    };
    http_->Get(".*", handler);
    http_->Post(".*", body_handler);
    http_->Put(".*", body_handler);
    http_->Patch(".*", body_handler);
    http_->Delete(".*", body_handler);
    http_->Options(".*", handler);
    http_->set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, const std::exception_ptr& error) {
            std::string text = "internal error";
            try {
                if (error) {
                    std::rethrow_exception(error);
                }
            } catch (const std::exception& e) {
                text = e.what();
            } catch (...) {
                text = "unknown internal error";
            }
            std::cerr << "[devserver] " << text << '\n';
            reply_error(response, 500, "internal error");
        });
    if (config_.log_requests) {
        http_->set_logger([](const httplib::Request& request, const httplib::Response& response) {
            // Tokens are secrets: the path is logged without them.
            std::cerr << "[devserver] " << request.method << ' ' << loggable_target(request.target)
                      << ' ' << response.status << '\n';
        });
    }
}

DevServer::~DevServer() {
    stop();
}

Result<int> DevServer::bind() {
    // The library writes to sockets without MSG_NOSIGNAL: a peer that goes away
    // mid-answer (or a dropped connection) must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (config_.port == 0) {
        const int port = http_->bind_to_any_port(config_.bind);
        if (port <= 0) {
            return Result<int>::fail("cannot listen on " + config_.bind);
        }
        port_ = port;
    } else if (http_->bind_to_port(config_.bind, config_.port)) {
        port_ = config_.port;
    } else {
        return Result<int>::fail("cannot listen on " + config_.bind + ":" +
                                 std::to_string(config_.port));
    }
    // The library listens with a backlog of 5, so a burst of new connections
    // (a page's parallel requests, a test) waits a second for each sixth one.
    // Listening again only lengthens the queue.
    if (listening_socket_ >= 0) {
        ::listen(listening_socket_, SOMAXCONN);
    }
    return Result<int>::ok(port_);
}

void DevServer::run() {
    run_entered_ = true;
    if (!stopping_) {
        http_->listen_after_bind();
    }
    run_left_ = true;
}

void DevServer::stop() {
    stopping_ = true;
    {
        // Taken so that a held request cannot miss the wake-up between its
        // check of stopping_ and its wait.
        const std::lock_guard lock(faults_mutex_);
    }
    hold_released_.notify_all();
    if (run_entered_) {
        // The library ignores stop() until it has started listening.
        while (!run_left_ && !http_->is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    http_->stop();
}

std::string DevServer::base_url() const {
    if (config_.public_url) {
        return *config_.public_url;
    }
    const bool v6 = config_.bind.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + config_.bind + "]" : config_.bind) + ":" + std::to_string(port_);
}

void DevServer::handle(const httplib::Request& request, const std::string& body,
                       httplib::Response& response) {
    const std::string origin = header_value(request, "Origin");
    const bool api = is_api_path(request.target);
    if (api) {
        response.set_header("Vary", "Origin");
        for (const auto& [name, value] :
             cors_headers(config_.cors, origin, request.method == "OPTIONS")) {
            response.set_header(name, value);
        }
        if (request.method == "OPTIONS") {
            response.status = 204;
            return;
        }
    }
    const auto route = route_for(request.target);
    if (!route) {
        reply_error(response, 400, route.error());
        return;
    }
    const std::string& segment = route.value().segment;
    // HEAD is answered as GET; the library leaves out the body.
    const std::string method = request.method == "HEAD" ? "GET" : request.method;
    switch (route.value().resource) {
        case Resource::totem:
            if (method != "GET") {
                reply_method_not_allowed(response, "GET, OPTIONS");
            } else if (!apply_fault(fault_route_totem, request, response)) {
                totem(segment, response);
            }
            return;
        case Resource::pin_verify:
            if (method != "POST") {
                reply_method_not_allowed(response, "POST, OPTIONS");
            } else if (!apply_fault(fault_route_pin_verify, request, response)) {
                verify_pin(segment, body, response);
            }
            return;
        case Resource::tickets:
            if (method != "POST") {
                reply_method_not_allowed(response, "POST, OPTIONS");
            } else if (!apply_fault(fault_route_tickets, request, response)) {
                create_ticket(request, body, response);
            }
            return;
        case Resource::call_next:
            if (method != "POST") {
                reply_method_not_allowed(response, "POST, OPTIONS");
            } else {
                call_next(request, response);
            }
            return;
        case Resource::dev_services:
            if (method != "POST") {
                reply_method_not_allowed(response, "POST, OPTIONS");
            } else {
                add_service(request, body, response);
            }
            return;
        case Resource::tracking_page:
            if (method != "GET") {
                reply_method_not_allowed(response, "GET");
            } else {
                tracking_page(segment, response);
            }
            return;
        case Resource::faults:
            faults(request, body, response);
            return;
        case Resource::unknown:
            break;
    }
    reply_error(response, 404, "not found");
}

bool DevServer::apply_fault(std::string_view route, const httplib::Request& request,
                            httplib::Response& response) {
    if (!config_.faults) {
        return false;
    }
    std::optional<Fault> fault;
    {
        const std::lock_guard lock(faults_mutex_);
        fault = fault_plan_.take(route);
    }
    if (!fault) {
        return false;
    }
    if (fault->delay.count() > 0) {
        std::this_thread::sleep_for(fault->delay);
    }
    if (fault->hold) {
        hold_until_released();
    }
    if (fault->drop) {
        drop_connection(request.local_port, request.remote_port);
        response.set_header("Connection", "close");
        reply_error(response, 500, "connection dropped");
        return true;
    }
    if (fault->malformed) {
        response.status = fault->status.value_or(200);
        response.set_content(R"({"workspace": {"name": "trunca)", json_type);
        return true;
    }
    if (fault->status) {
        reply_error(response, *fault->status, "injected fault");
        return true;
    }
    return false;  // a wait alone: answer normally
}

void DevServer::hold_until_released() {
    std::unique_lock lock(faults_mutex_);
    const std::uint64_t seen = releases_;
    hold_released_.wait_for(lock, longest_hold,
                            [&] { return releases_ != seen || stopping_.load(); });
}

void DevServer::totem(const std::string& token, httplib::Response& response) {
    const std::lock_guard lock(store_mutex_);
    const auto unit = store_->unit_by_token(token);
    if (!unit) {
        reply_error(response, 404, "unknown kiosk token");
        return;
    }
    const Json body = {{"workspace",
                        {{"name", unit->workspace_name},
                         {"unit",
                          {{"name", unit->name},
                           {"has_pin", unit->pin_hash.has_value()},
                           {"services", catalog_json(store_->services(unit->id))},
                           {"priorities", catalog_json(store_->priorities(unit->id))}}}}}};
    reply(response, 200, body);
}

void DevServer::verify_pin(const std::string& token, const std::string& request_body,
                           httplib::Response& response) {
    std::optional<UnitRecord> unit;
    {
        const std::lock_guard lock(store_mutex_);
        unit = store_->unit_by_token(token);
    }
    if (!unit) {
        reply_error(response, 404, "unknown kiosk token");
        return;
    }
    const Json body = Json::parse(request_body, nullptr, false);
    if (!body.is_object() || !body.contains("pin") || !body["pin"].is_string()) {
        reply_error(response, 400, R"(body must be a JSON object with a string "pin")");
        return;
    }
    const std::string pin = body["pin"].get<std::string>();

    const std::lock_guard lock(pin_mutex_);
    const auto now = clock_.now().at;
    if (pin_attempts_.locked_out(unit->id, now)) {
        response.set_header("Retry-After", "60");
        reply_error(response, 429, "too many wrong PINs; try again later");
        return;
    }
    // A unit without a PIN has no right PIN: every try is a wrong one.
    if (unit->pin_hash && pin_matches(*unit->pin_hash, pin)) {
        pin_attempts_.record_right(unit->id);
        reply(response, 200, Json{{"verified", true}});
        return;
    }
    pin_attempts_.record_wrong(unit->id, now);
    reply_error(response, 401, "wrong PIN");
}

std::optional<UnitRecord> DevServer::bearer_unit(const httplib::Request& request) {
    const std::string header = header_value(request, "Authorization");
    constexpr std::string_view scheme = "bearer ";
    if (header.size() <= scheme.size()) {
        return std::nullopt;
    }
    std::string lowered = header.substr(0, scheme.size());
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lowered != scheme) {
        return std::nullopt;
    }
    const std::lock_guard lock(store_mutex_);
    return store_->unit_by_token(std::string_view(header).substr(scheme.size()));
}

std::optional<UnitRecord> DevServer::authorized_unit(const httplib::Request& request,
                                                     httplib::Response& response) {
    auto unit = bearer_unit(request);
    if (!unit) {
        response.set_header("WWW-Authenticate", "Bearer");
        reply_error(response, 401, "missing or unknown bearer token");
    }
    return unit;
}

void DevServer::create_ticket(const httplib::Request& request, const std::string& request_body,
                              httplib::Response& response) {
    const auto unit = authorized_unit(request, response);
    if (!unit) {
        return;
    }
    const Json body = Json::parse(request_body, nullptr, false);
    if (!body.is_object()) {
        reply_error(response, 400, "body must be a JSON object");
        return;
    }
    const auto service_id = body.find("service_id");
    const auto priority_id = body.find("priority_id");
    if (service_id == body.end() || !is_id_shaped(*service_id) || priority_id == body.end() ||
        !is_id_shaped(*priority_id)) {
        reply_error(response, 400, "service_id and priority_id must be numbers or strings");
        return;
    }
    std::optional<std::string> printer_name;
    if (const auto printer = body.find("printer_name");
        printer != body.end() && !printer->is_null()) {
        if (!printer->is_string()) {
            reply_error(response, 400, "printer_name must be a string");
            return;
        }
        printer_name = printer->get<std::string>();
    }

    Json answer;
    {
        const std::lock_guard lock(store_mutex_);
        const auto services = store_->services(unit->id);
        const auto priorities = store_->priorities(unit->id);
        const CatalogEntry* service = find_entry(services, *service_id);
        const CatalogEntry* priority = find_entry(priorities, *priority_id);
        if (service == nullptr || priority == nullptr) {
            reply_error(response, 422,
                        service == nullptr ? "unknown service_id for this unit"
                                           : "unknown priority_id for this unit");
            return;
        }
        const IssuedTicket ticket =
            store_->issue_ticket(unit->id, *service, *priority, printer_name, clock_.now());
        Json service_json = {{"name", service->name}};
        if (!service->color.empty()) {
            service_json["color"] = service->color;
        }
        answer = {{"ticket",
                   {{"id", ticket.id},
                    {"number", ticket.number},
                    {"label", ticket.label},
                    {"created_at", ticket.created_at},
                    {"service", std::move(service_json)},
                    {"priority", {{"name", priority->name}}}}},
                  {"tracking_url", base_url() + "/t/" + ticket.code}};
    }
    reply(response, 201, answer);
}

void DevServer::call_next(const httplib::Request& request, httplib::Response& response) {
    const auto unit = authorized_unit(request, response);
    if (!unit) {
        return;
    }
    const std::lock_guard lock(store_mutex_);
    const auto called = store_->call_next(unit->id, clock_.now());
    if (!called) {
        reply(response, 200, Json{{"called", nullptr}});
        return;
    }
    reply(response, 200, Json{{"called", {{"number", called->number}, {"label", called->label}}}});
}

void DevServer::add_service(const httplib::Request& request, const std::string& request_body,
                            httplib::Response& response) {
    const auto unit = authorized_unit(request, response);
    if (!unit) {
        return;
    }
    const auto service = parse_service(request_body);
    if (!service) {
        reply_error(response, 400, service.error());
        return;
    }
    const std::lock_guard lock(store_mutex_);
    const CatalogEntry added = store_->add_service(unit->id, service.value());
    reply(response, 201, Json{{"service", catalog_json({added}).front()}});
}

void DevServer::tracking_page(const std::string& code, httplib::Response& response) {
    std::optional<TrackingView> view;
    {
        const std::lock_guard lock(store_mutex_);
        view = store_->tracking(code);
    }
    response.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
    response.set_header("Cache-Control", "no-store");
    if (!view) {
        response.status = 404;
        response.set_content(tracking_not_found_html(), "text/html; charset=utf-8");
        return;
    }
    response.status = 200;
    response.set_content(tracking_page_html(*view), "text/html; charset=utf-8");
}

void DevServer::faults(const httplib::Request& request, const std::string& body,
                       httplib::Response& response) {
    if (!config_.faults) {
        reply_error(response, 404, "not found");
        return;
    }
    if (!is_loopback_peer(request.remote_addr)) {
        reply_error(response, 403, "fault injection answers only on loopback");
        return;
    }
    if (request.method == "DELETE") {
        {
            const std::lock_guard lock(faults_mutex_);
            fault_plan_.clear();
            ++releases_;
        }
        hold_released_.notify_all();
        reply(response, 200, Json{{"cleared", true}});
        return;
    }
    if (request.method != "POST") {
        reply_method_not_allowed(response, "POST, DELETE");
        return;
    }
    auto rule = parse_fault_rule(body);
    if (!rule) {
        reply_error(response, 400, rule.error());
        return;
    }
    const std::string route = rule.value().route;
    {
        const std::lock_guard lock(faults_mutex_);
        fault_plan_.add(std::move(rule).value());
    }
    reply(response, 201, Json{{"route", route}});
}

}  // namespace turnora::devserver
