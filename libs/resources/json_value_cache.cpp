/*
 * Answers from documents already parsed and parses a new one with the mutex released, so two
 * threads may parse the same bytes at once and the first to store its result wins.
 */
#include "resources/json_value_cache.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "resources/json_record.h"

namespace loam::json_record {

Result<ValueCache::Value> ValueCache::parse(std::span<const std::uint8_t> bytes) {
  std::string key(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = parsed_.find(key); found != parsed_.end()) return found->second;
  }
  // Parsed outside the lock: another thread's documents need not wait for this one.
  Result<nlohmann::json> value = parse_value(bytes);
  // A failed parse is shared and kept just like a value.
  Result<Value> shared = value ? Result<Value>(std::make_shared<const nlohmann::json>(std::move(*value)))
                               : std::unexpected(std::move(value).error());
  const std::lock_guard lock(mutex_);
  // Taken before the key is moved from. A `try_emplace` that finds the key present adds nothing to
  // the total, so no document counts twice.
  const std::size_t size = key.size();
  if (kept_bytes_ + size <= kMaxKeptBytes && parsed_.try_emplace(std::move(key), shared).second) kept_bytes_ += size;
  return shared;
}

}  // namespace loam::json_record
