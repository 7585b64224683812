#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "world/block_traits.h"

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

// What a registry keeps beside each value, worked out once when the value is interned so that readers
// holding only the id never go back to the value. Most values keep nothing.
template <typename Value>
struct InternCompanion {
  struct Entry {};
  static Entry of(const Value&) { return {}; }
};

// A block state keeps its traits: every rule asks them by id, and classifying the name is a table lookup.
template <>
struct InternCompanion<BlockState> {
  using Entry = BlockTraits;
  static BlockTraits of(const BlockState& state) { return block_traits::classify(state); }
};

// Interns values into dense 32-bit ids handed out in first-intern order; it only ever grows.
//
// The values and their index sit behind one shared handle, so copying a registry (as every copy of a
// world does, and a world is copied whenever the game writes while the client holds a snapshot) costs
// one count; the contents are cloned only when a new value is interned while another copy shares
// them. Readers on other threads only ever see contents that no writer changes.
//
// Each registry object carries an instance number that no other registry object ever had, and a copy
// gets a fresh one. Since a registry only grows, (instance, length) identifies its exact contents,
// which lets id remaps between two worlds be cached safely. A `following_copy` is the exception
// that keeps the rule: it shares its origin's number for as long as it only reads, so that a remap
// cached for copies taken as the origin grows serves all of them.
template <typename Value>
class InternRegistry {
  using Companion = typename InternCompanion<Value>::Entry;
  static constexpr bool kHasCompanion = !std::is_empty_v<Companion>;

 public:
  static constexpr std::uint64_t kCapacity = 0xFFFFFFFFull;

  InternRegistry() : instance_(detail::next_registry_instance()) {}
  InternRegistry(const InternRegistry& other)
      : contents_(other.contents_),
        first_(other.first_),
        first_companion_(other.first_companion_),
        size_(other.size_),
        instance_(detail::next_registry_instance()) {}
  InternRegistry(InternRegistry&& other) noexcept
      : contents_(std::move(other.contents_)),
        first_(std::exchange(other.first_, nullptr)),
        first_companion_(std::exchange(other.first_companion_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        instance_(std::exchange(other.instance_, detail::next_registry_instance())),
        following_(std::exchange(other.following_, false)) {}
  InternRegistry& operator=(const InternRegistry& other) {
    if (this != &other) *this = InternRegistry(other);
    return *this;
  }
  InternRegistry& operator=(InternRegistry&& other) noexcept {
    if (this != &other) {
      contents_ = std::move(other.contents_);
      first_ = std::exchange(other.first_, nullptr);
      first_companion_ = std::exchange(other.first_companion_, nullptr);
      size_ = std::exchange(other.size_, 0);
      instance_ = std::exchange(other.instance_, detail::next_registry_instance());
      following_ = std::exchange(other.following_, false);
    }
    return *this;
  }
  ~InternRegistry() = default;

  // A copy under this registry's instance number, which it keeps until it interns a value of its
  // own. Every registry of one number then begins with the values of every other: the origin only
  // grows, and a copy that would grow apart takes a number of its own first.
  InternRegistry following_copy() const {
    InternRegistry copy(*this);
    copy.instance_ = instance_;
    copy.following_ = true;
    return copy;
  }

  std::uint32_t intern(Value value) {
    if (contents_) {
      if (auto it = contents_->ids.find(value); it != contents_->ids.end()) return it->second;
    } else {
      contents_ = Shared<Contents>::make();
    }
    if (following_) {
      instance_ = detail::next_registry_instance();
      following_ = false;
    }
    Contents& contents = contents_.make_mut();
    if (contents.values.size() > kCapacity) fatal("registry exceeds u32 capacity");
    const auto id = static_cast<std::uint32_t>(contents.values.size());
    if constexpr (kHasCompanion) {
      contents.companions.push_back(InternCompanion<Value>::of(value));
      first_companion_ = contents.companions.data();
    }
    contents.values.push_back(value);
    contents.ids.emplace(std::move(value), id);
    first_ = contents.values.data();
    size_ = contents.values.size();
    return id;
  }

  const Value* get(std::uint32_t id) const { return id < size_ ? first_ + id : nullptr; }
  std::optional<std::uint32_t> find(const Value& value) const {
    if (!contents_) return std::nullopt;
    if (auto it = contents_->ids.find(value); it != contents_->ids.end()) return it->second;
    return std::nullopt;
  }
  std::size_t size() const { return size_; }
  const std::vector<Value>& values() const {
    static const std::vector<Value> kNone;
    return contents_ ? contents_->values : kNone;
  }
  std::uint64_t instance() const { return instance_; }

  // What was worked out beside value `id` when it was interned; the empty default for an id never handed out.
  Companion companion(std::uint32_t id) const requires kHasCompanion {
    return id < size_ ? first_companion_[id] : Companion{};
  }
  // The traits of block state `id`; those of no block ("Other", no flags) for an id never handed out.
  BlockTraits traits(std::uint32_t id) const requires std::is_same_v<Value, BlockState> { return companion(id); }

 private:
  struct Contents {
    std::vector<Value> values;
    std::vector<Companion> companions;  // one per value when the value keeps any; empty otherwise
    std::map<Value, std::uint32_t> ids;
  };

  Shared<Contents> contents_;  // empty: nothing interned yet
  // The values of `contents_`, kept here so that a lookup reads no more than before they were shared;
  // shared contents never change, and unshared ones only through `intern`, which renews these.
  const Value* first_ = nullptr;
  const Companion* first_companion_ = nullptr;  // likewise for `companions`; null when none are kept
  std::size_t size_ = 0;
  std::uint64_t instance_;
  bool following_ = false;  // shares `instance_` with the registry it was copied from
};

using BlockStateRegistry = InternRegistry<BlockState>;
using NameRegistry = InternRegistry<std::string>;

}  // namespace loam
