// A value or the text of the failure that prevented it.
//
// Every fallible operation of the service returns one of these, whatever folder it lives in, so
// they belong to none: a platform failure and an update's refusal are spelled alike. Failure
// texts are complete sentences for the user: either one of the service's own fixed messages or a
// platform failure already worded "<op> <path>: <reason>" (see platform/system_error_text.h).
// They are passed up unchanged.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace core {

struct [[nodiscard]] Failure {
  std::string Text;
};

inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : state_(std::move(value)) {}
  Expected(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Only valid when ok().
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Only valid when !ok().
  const std::string& error() const { return std::get<1>(state_).Text; }

 private:
  std::variant<T, Failure> state_;
};

// The outcome of an operation that has no value: success, or the failure's text.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure failure) : error_(std::move(failure.Text)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

}  // namespace core
