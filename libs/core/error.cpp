/*
 * Grows an error by appending each outer message to a vector and reads it backwards, outermost
 * first.
 */
#include "core/error.h"

#include <cstdio>
#include <cstdlib>

namespace loam {

Error Error::msg(std::string text) { return Error(std::move(text), ErrorKind::None); }

Error Error::of_kind(ErrorKind kind, std::string text) { return Error(std::move(text), kind); }

Error Error::context(std::string text) && {
  chain_.push_back(std::move(text));
  return std::move(*this);
}

Error Error::context(std::string text, ErrorKind kind) && {
  chain_.push_back(std::move(text));
  kind_ = kind;
  return std::move(*this);
}

// Works on a copy, so the original error stays as it was.
Error Error::context(std::string text) const& { return Error(*this).context(std::move(text)); }

std::vector<std::string_view> Error::causes() const {
  std::vector<std::string_view> out;
  // The last element is the outermost message, which is no cause, so the walk starts one past it.
  for (auto it = chain_.rbegin() + 1; it != chain_.rend(); ++it) out.emplace_back(*it);
  return out;
}

std::string Error::to_string() const {
  std::string out = chain_.back();
  for (auto it = chain_.rbegin() + 1; it != chain_.rend(); ++it) {
    out += ": ";
    out += *it;
  }
  return out;
}

void fatal(std::string_view text) {
  // A string_view need not end in a zero byte, so its length bounds the output.
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace loam
