#pragma once
// Recoverable failures: an error value with a message and the chain of lower-level errors it
// wraps, handed up to the driver, which prints its report.
#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace beltra {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : chain_{std::move(message)} {}

  // Wraps this error in a higher-level context: the context becomes the message and the
  // former message its first cause.
  Error context(std::string outer) && {
    chain_.insert(chain_.begin(), std::move(outer));
    return std::move(*this);
  }
  Error context(std::string outer) const& {
    Error copy = *this;
    return std::move(copy).context(std::move(outer));
  }

  const std::string& message() const { return chain_.front(); }
  // The wrapped messages, outermost first (the message itself not included).
  std::vector<std::string> causes() const { return {chain_.begin() + 1, chain_.end()}; }
  const std::vector<std::string>& chain() const { return chain_; }

  // The message, and when it wraps lower-level errors a blank line, "Caused by:" and the
  // underlying messages one per line, indented (numbered from 0 when there are several).
  std::string report() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::vector<std::string> chain_{std::string()};
};

// A value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(v_); }
  const T& value() const& { assert(ok()); return std::get<0>(v_); }
  T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const& { assert(!ok()); return std::get<1>(v_); }
  Error&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

// Success without a value.
struct Unit {
  friend bool operator==(Unit, Unit) = default;
};
using Status = Result<Unit>;
inline Status ok_status() { return Unit{}; }

}  // namespace beltra
