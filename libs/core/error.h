#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loam {

// Kinds that callers tell apart by more than the message; everything else is `None`.
enum class ErrorKind : std::uint8_t {
  None,
  WorldInUse,
  InterruptedWorldSave,
  // Raised by the platform layer; callers turn them into their own messages.
  NotFound,
  AlreadyExists,
  FileLocked,
  // A resource above its size bound: callers that can do without it skip it rather than fail.
  TooLarge,
};

// An error message with the chain of messages it was caused by. `context` wraps the error in a new
// outer message; the kind, once set anywhere in the chain, stays reachable from the outermost error.
class Error {
 public:
  static Error msg(std::string text);
  static Error of_kind(ErrorKind kind, std::string text);

  Error context(std::string text) &&;
  Error context(std::string text) const&;
  // Wraps the error and gives the new outer error its own kind.
  Error context(std::string text, ErrorKind kind) &&;

  // The outermost message.
  const std::string& message() const { return chain_.back(); }
  // The causes, from the nearest to the innermost.
  std::vector<std::string_view> causes() const;
  ErrorKind kind() const { return kind_; }
  bool is(ErrorKind kind) const { return kind_ == kind; }

  // "outer: cause: innermost".
  std::string to_string() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  Error(std::string text, ErrorKind kind) : chain_{std::move(text)}, kind_(kind) {}

  std::vector<std::string> chain_;  // innermost first, so that `context` appends
  ErrorKind kind_ = ErrorKind::None;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error::msg(std::move(text))); }

// Adds a context message to the error of `result`, leaving a value untouched.
template <typename T>
Result<T> with_context(Result<T> result, std::string_view text) {
  if (!result) return std::unexpected(std::move(result).error().context(std::string(text)));
  return result;
}

// As `with_context`, with the message built only on failure.
template <typename T, typename MakeText>
requires std::invocable<MakeText> Result<T> with_context(Result<T> result, MakeText&& make_text) {
  if (!result) return std::unexpected(std::move(result).error().context(std::string(make_text())));
  return result;
}

[[noreturn]] void fatal(std::string_view text);

}  // namespace loam

// Unwraps a Result: yields its value, or returns its error from the enclosing function.
// Keep it out of braced initialisers whose earlier members are already built: g++ does not destroy
// them when the statement expression returns, which leaks. Unwrap into a local first.
#define LOAM_TRY(expr)                                                                  \
  ({                                                                                    \
    auto&& loam_try_result_ = (expr);                                                   \
    if (!loam_try_result_) return std::unexpected(std::move(loam_try_result_).error()); \
    std::move(loam_try_result_).value();                                                \
  })
