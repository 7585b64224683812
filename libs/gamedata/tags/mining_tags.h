#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam {

// The members of one block tag, in byte order, as bits over block names that every set of one
// resolution shares: the resolution keeps every tag of the data, and a tree node per member and tag
// cost more than all the rest of it.
class BlockNameSet {
 public:
  class Iterator {
   public:
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;

    Iterator() = default;
    const std::string& operator*() const { return (*set_->names_)[index_]; }
    const std::string* operator->() const { return &**this; }
    Iterator& operator++() {
      index_ = set_->next_member(index_ + 1);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }

   private:
    friend class BlockNameSet;
    Iterator(const BlockNameSet* set, std::size_t index) : set_(set), index_(index) {}
    const BlockNameSet* set_ = nullptr;
    std::size_t index_ = 0;
  };

  // `names` in byte order; bit k of `bits` stands for name k.
  BlockNameSet(Shared<std::vector<std::string>> names, BlockBits bits);

  bool contains(std::string_view name) const;
  std::size_t size() const;
  bool empty() const { return begin() == end(); }
  Iterator begin() const { return Iterator(this, next_member(0)); }
  Iterator end() const { return Iterator(this, names_->size()); }

  friend bool operator==(const BlockNameSet& a, const BlockNameSet& b) { return std::ranges::equal(a, b); }

 private:
  // The first member at or after name `from`; the name count when there is none.
  std::size_t next_member(std::size_t from) const;

  Shared<std::vector<std::string>> names_;
  BlockBits bits_;
};

struct MiningTags {
  // Every known block with bit k set when it is in the tag of row k of `mining_tags::kRows`.
  std::map<std::string, std::uint16_t, std::less<>> block_flags;
  // Every block tag that expanded, keyed by its namespace:path text.
  std::map<std::string, BlockNameSet, std::less<>> block_tags;
};

namespace mining_tags {

// The sixteen mining tags in mask-bit order (row k is bit 1 << k).
inline constexpr std::array<std::string_view, 16> kRows = {
    "mineable/pickaxe",
    "mineable/axe",
    "mineable/shovel",
    "mineable/hoe",
    "incorrect_for_wooden_tool",
    "incorrect_for_stone_tool",
    "incorrect_for_copper_tool",
    "incorrect_for_iron_tool",
    "incorrect_for_gold_tool",
    "incorrect_for_diamond_tool",
    "incorrect_for_netherite_tool",
    "sword_instantly_mines",
    "sword_efficient",
    "shears_extreme_breaking_speed",
    "shears_major_breaking_speed",
    "shears_minor_breaking_speed",
};

// The mining tags must all resolve; every other listed block tag is kept when it expands.
Result<MiningTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids);

}  // namespace mining_tags
}  // namespace loam
