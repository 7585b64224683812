#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"

namespace loam {

// Which fluid a block holds. With `fluid` none the other fields carry no meaning.
struct FluidState {
  enum class Fluid : std::uint8_t { Water = 0, Lava = 1, None = 2 };
  Fluid fluid = Fluid::None;
  bool source = true;
  bool falling = false;
  std::uint8_t amount = 8;  // 1 to 8; 8 for sources and falling fluid

  friend bool operator==(const FluidState&, const FluidState&) = default;
};

// A block identifier with its properties. Names are kept as read: "stone" and "voxelmoor:stone" are
// two different states. The property map is ordered, so states built in any order compare equal.
struct BlockState {
  std::string name;
  std::map<std::string, std::string> properties;

  // The fluid this state holds; fails on a water or lava "level" that is not a number from 0 to 15.
  Result<FluidState> fluid_state() const;

  friend bool operator==(const BlockState&, const BlockState&) = default;
  friend auto operator<=>(const BlockState&, const BlockState&) = default;
};

// True for the eight copper grate identifiers (plain, weathered stages and their waxed forms).
bool copper_grate_name(std::string_view id);

using BlockStateId = std::uint32_t;
using NameId = std::uint32_t;

namespace detail {
std::uint64_t next_registry_instance();
}

// Interns values into dense 32-bit ids handed out in first-intern order; it only ever grows.
//
// Each registry object carries an instance number that no other registry object ever had, and a copy
// gets a fresh one. Since a registry only grows, (instance, length) identifies its exact contents,
// which lets id remaps between two worlds be cached safely.
template <typename Value>
class InternRegistry {
 public:
  static constexpr std::uint64_t kCapacity = 0xFFFFFFFFull;

  InternRegistry() : instance_(detail::next_registry_instance()) {}
  InternRegistry(const InternRegistry& other)
      : values_(other.values_), ids_(other.ids_), instance_(detail::next_registry_instance()) {}
  InternRegistry(InternRegistry&& other) noexcept
      : values_(std::move(other.values_)), ids_(std::move(other.ids_)), instance_(other.instance_) {
    other.values_.clear();
    other.ids_.clear();
    other.instance_ = detail::next_registry_instance();
  }
  InternRegistry& operator=(const InternRegistry& other) {
    if (this != &other) *this = InternRegistry(other);
    return *this;
  }
  InternRegistry& operator=(InternRegistry&& other) noexcept {
    if (this != &other) {
      values_ = std::move(other.values_);
      ids_ = std::move(other.ids_);
      instance_ = std::exchange(other.instance_, detail::next_registry_instance());
      other.values_.clear();
      other.ids_.clear();
    }
    return *this;
  }
  ~InternRegistry() = default;

  std::uint32_t intern(Value value) {
    if (auto it = ids_.find(value); it != ids_.end()) return it->second;
    if (values_.size() > kCapacity) fatal("registry exceeds u32 capacity");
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
  std::uint64_t instance() const { return instance_; }

 private:
  std::vector<Value> values_;
  std::map<Value, std::uint32_t> ids_;
  std::uint64_t instance_;
};

using BlockStateRegistry = InternRegistry<BlockState>;
using NameRegistry = InternRegistry<std::string>;

}  // namespace loam
