#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <unordered_map>

#include "core/error.h"

namespace loam::json_record {

// `parse_value` of documents met before, kept by their bytes: the readers of a world opening walk the same
// few documents many times over, and a parse costs far more than finding the bytes again. Keyed by the
// bytes rather than a path, an answer is always that of the bytes asked about, even where a pack's file
// changed in between. Safe to share between threads.
class ValueCache {
 public:
  using Value = std::shared_ptr<const nlohmann::json>;

  Result<Value> parse(std::span<const std::uint8_t> bytes);

 private:
  // Past this many bytes of documents new ones are parsed without being kept, which bounds the memory
  // a long-lived cache holds.
  static constexpr std::size_t kMaxKeptBytes = std::size_t{8} << 20;

  std::mutex mutex_;
  std::unordered_map<std::string, Result<Value>> parsed_;
  std::size_t kept_bytes_ = 0;
};

}  // namespace loam::json_record
