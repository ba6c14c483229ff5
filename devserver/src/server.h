#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "clock.h"
#include "common/result.h"
#include "cors.h"
#include "fault_plan.h"
#include "pin_attempts.h"
#include "queue_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace turnora::devserver {

struct ServerConfig {
    std::string bind = "127.0.0.1";
    int port = 0;  // 0: any free port
    CorsPolicy cors;
    bool faults = false;                    // /__faults answers (to loopback peers only)
    std::optional<std::string> public_url;  // none: http://BIND:PORT
    bool log_requests = false;              // one line per request on stderr
};

// The HTTP face of the queue: the kiosk's API, the tracking page, an operator's
// call-next and add-a-service endpoints and, when enabled, fault injection.
class DevServer {
  public:
    // `clock` must outlive the server.
    DevServer(std::unique_ptr<QueueStore> store, const Clock& clock, ServerConfig config);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;
    DevServer(DevServer&&) = delete;
    DevServer& operator=(DevServer&&) = delete;

    // Binds the listening socket; gives the port (the chosen one when 0 was asked).
    [[nodiscard]] Result<int> bind();
    // Serves until stop(); call after bind(), at most once. The thread that
    // runs it must have returned before the server is destroyed.
    void run();
    // Safe from any thread, also before run() has started serving.
    void stop();

    [[nodiscard]] std::string base_url() const;

  private:
    // `body` is the request body, already read (empty for methods without one).
    void handle(const httplib::Request& request, const std::string& body,
                httplib::Response& response);
    bool apply_fault(std::string_view route, const httplib::Request& request,
                     httplib::Response& response);
    void hold_until_released();
    void totem(const std::string& token, httplib::Response& response);
    void verify_pin(const std::string& token, const std::string& request_body,
                    httplib::Response& response);
    void create_ticket(const httplib::Request& request, const std::string& request_body,
                       httplib::Response& response);
    void call_next(const httplib::Request& request, httplib::Response& response);
    void add_service(const httplib::Request& request, const std::string& request_body,
                     httplib::Response& response);
    void tracking_page(const std::string& code, httplib::Response& response);
    void faults(const httplib::Request& request, const std::string& body,
                httplib::Response& response);
    std::optional<UnitRecord> bearer_unit(const httplib::Request& request);
    // The unit the request's bearer token names; otherwise answers 401 and gives nothing.
    std::optional<UnitRecord> authorized_unit(const httplib::Request& request,
                                              httplib::Response& response);

    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<QueueStore> store_;
    const Clock& clock_;
    ServerConfig config_;
    int port_ = 0;
    int listening_socket_ = -1;  // owned by the library
    std::atomic<bool> stopping_{false};
    std::atomic<bool> run_entered_{false};
    std::atomic<bool> run_left_{false};

    std::mutex store_mutex_;  // the store, one SQLite connection
    std::mutex pin_mutex_;    // a PIN try is checked and counted as one step
    PinAttempts pin_attempts_;
    std::mutex faults_mutex_;
    FaultPlan fault_plan_;
    // Held requests wait for the faults to be cleared, which counts a release.
    std::condition_variable hold_released_;
    std::uint64_t releases_ = 0;  // under faults_mutex_
};

}  // namespace turnora::devserver
