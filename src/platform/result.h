// A value or the error that kept it from being made: how the platform services
// report failures (never by throwing, never by a silent default).
#pragma once

#include <optional>
#include <system_error>
#include <utility>

namespace mimozabs {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(std::error_code error) : error_(error) {
    if (!error_) error_ = std::make_error_code(std::errc::io_error);
  }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  std::error_code error() const { return error_; }

  // The value; only when ok().
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

  template <class U>
  T value_or(U&& fallback) const& {
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::optional<T> value_;
  std::error_code error_;
};

}  // namespace mimozabs
