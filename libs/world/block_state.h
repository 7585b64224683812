#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"

namespace loam {

// A block identifier with its properties. Names are kept as read: "stone" and "voxelmoor:stone" are
// two different states. The property map is ordered, so states built in any order compare equal.
struct BlockState {
  std::string name;
  std::map<std::string, std::string> properties;

  friend bool operator==(const BlockState&, const BlockState&) = default;
  friend auto operator<=>(const BlockState&, const BlockState&) = default;
};

using BlockStateId = std::uint32_t;
using NameId = std::uint32_t;

// Interns values into dense 32-bit ids handed out in first-intern order; it only ever grows.
template <typename Value>
class InternRegistry {
 public:
  std::uint32_t intern(Value value) {
    if (auto it = ids_.find(value); it != ids_.end()) return it->second;
    if (values_.size() > 0xFFFFFFFFull) fatal("registry exceeds u32 capacity");
    const auto id = static_cast<std::uint32_t>(values_.size());
    values_.push_back(value);
    ids_.emplace(std::move(value), id);
    return id;
  }

  const Value* get(std::uint32_t id) const { return id < values_.size() ? &values_[id] : nullptr; }
  std::optional<std::uint32_t> find(const Value& value) const {
    if (auto it = ids_.find(value); it != ids_.end()) return it->second;
    return std::nullopt;
  }
  std::size_t size() const { return values_.size(); }
  const std::vector<Value>& values() const { return values_; }

 private:
  std::vector<Value> values_;
  std::map<Value, std::uint32_t> ids_;
};

using BlockStateRegistry = InternRegistry<BlockState>;
using NameRegistry = InternRegistry<std::string>;

}  // namespace loam
