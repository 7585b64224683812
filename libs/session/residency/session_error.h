#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/error.h"

// An absent value that a step cannot do without becomes an error with the step's fixed message, so
// the readers and the tick can `LOAM_TRY` through it.
namespace loam::session_error {

template <typename T>
Result<T*> require_some(T* value, std::string_view message) {
  if (!value) return fail(std::string(message));
  return value;
}

template <typename T>
Result<T> require_flag(std::optional<T> value, std::string_view message) {
  if (!value) return fail(std::string(message));
  return std::move(*value);
}

template <typename Position>
Result<Position> require_position(std::optional<Position> value, std::string_view message) {
  return require_flag(std::move(value), message);
}

template <typename Record>
Result<Record> require_record(std::optional<Record> value, std::string_view message) {
  return require_flag(std::move(value), message);
}

template <typename A, typename B>
Result<std::pair<A, B>> require_pair(std::optional<std::pair<A, B>> value, std::string_view message) {
  return require_flag(std::move(value), message);
}

inline Result<std::uint8_t> require_byte(std::optional<std::uint8_t> value, std::string_view message) {
  return require_flag(value, message);
}

template <typename Tags>
Result<const Tags*> require_active_item_tags(const Tags* tags) {
  return require_some(tags, "active item tags are unavailable");
}

// `kind` is the neighbour kind as its own text.
template <typename Support>
Result<Support> require_fence_support(std::optional<Support> support, std::string_view kind) {
  if (!support) return fail(fmt::format("unsupported fence neighbor support: {}", kind));
  return std::move(*support);
}

}  // namespace loam::session_error
