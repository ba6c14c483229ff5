#pragma once

#include <string>
#include <utility>
#include <variant>

namespace turnora {

// The outcome of an operation that can fail with one human-readable text.
// Failures are never codes or objects: the text is what the page, the log or
// the operator reads.
template <typename T>
class Result {
  public:
    static Result ok(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result fail(std::string text) { return Result(std::in_place_index<1>, std::move(text)); }

    [[nodiscard]] bool is_ok() const { return state_.index() == 0; }
    explicit operator bool() const { return is_ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    [[nodiscard]] const std::string& error() const { return std::get<1>(state_); }

  private:
    template <std::size_t I, typename V>
    Result(std::in_place_index_t<I> tag, V&& v) : state_(tag, std::forward<V>(v)) {}
    std::variant<T, std::string> state_;
};

// For operations that succeed with nothing.
struct Unit {};
using Status = Result<Unit>;

inline Status ok_status() {
    return Status::ok(Unit{});
}

}  // namespace turnora
