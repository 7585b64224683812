/*
 * Expands block tags into bitsets over one sorted list of block names and condenses the sixteen
 * rows into a mask per block. resolve loads every tag before expanding any, expands the rows
 * first, where a failure ends the call, then the remaining listed tags, and finally moves the
 * cached bits into BlockNameSet objects sharing the name list. BlockNameSet reads those bits back
 * by binary search or by scanning whole words.
 */
#include "gamedata/tags/mining_tags.h"

#include <fmt/format.h>

#include <bit>
#include <utility>
#include <vector>

namespace loam::mining_tags {

Result<MiningTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids) {
  if (block_ids.empty()) return fail("block registry is empty");
  std::vector<ResourceId> rows;
  for (std::string_view path : kRows) rows.push_back(LOAM_TRY(ResourceId::parse(path)));
  const std::vector<ResourceId> listed = LOAM_TRY(files.resources().list_data("tags/block"));

  LoadedTags loaded;
  TagIdSet unresolvable;
  for (const ResourceId& tag : rows) LOAM_TRY(tags::load_block_tag(files, tag, loaded, unresolvable, 0));
  // An error while loading a listed tag still fails the call; only expansion errors are tolerated
  // further down.
  for (const ResourceId& tag : listed) LOAM_TRY(tags::load_block_tag(files, tag, loaded, unresolvable, 0));

  // Sets are kept as bits over the block names in byte order, the order of `block_ids`.
  auto names = Shared<std::vector<std::string>>::make(block_ids.begin(), block_ids.end());
  std::vector<std::uint16_t> flags(names->size(), 0);
  BlockBitsCache cache;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    TagIdSet in_progress;
    auto set = tags::expand_block_tag_bits(rows[row], loaded, *names, cache, in_progress);
    if (!set) {
      return std::unexpected(std::move(set).error().context(
          fmt::format("cannot resolve mining block tag {}:{}", rows[row].ns, rows[row].path)));
    }
    const BlockBits& bits = **set;
    for (std::size_t k = 0; k < flags.size(); ++k) {
      // Name 70 is bit 6 of word 1. A block in rows 0 and 4 ends with flags 1 + 16 = 17. The mask
      // is 16 bits wide, so a seventeenth row would be cut off by the cast.
      if ((bits[k / 64] >> (k % 64) & 1) != 0) flags[k] |= static_cast<std::uint16_t>(1u << row);
    }
  }
  for (const ResourceId& tag : listed) {
    if (cache.contains(tag)) continue;
    TagIdSet in_progress;
    // A listed tag that fails is only left out.
    (void)tags::expand_block_tag_bits(tag, loaded, *names, cache, in_progress);
  }
  // Its expansions stay private: texts for the later resolvers of the opening would cost what the bits
  // saved, and those resolvers expand only the few tags they name.
  MiningTags result;
  // Names arrive in ascending order, so the end hint is right for each insertion.
  for (std::size_t k = 0; k < flags.size(); ++k) {
    result.block_flags.emplace_hint(result.block_flags.end(), (*names)[k], flags[k]);
  }
  // This moves the bits out of the cache, so nothing may read the cache afterwards.
  for (auto& [tag, bits] : cache) result.block_tags.emplace(tag.to_string(), BlockNameSet(names, std::move(bits)));
  return result;
}

}  // namespace loam::mining_tags

namespace loam {

BlockNameSet::BlockNameSet(Shared<std::vector<std::string>> names, BlockBits bits)
    : names_(std::move(names)), bits_(std::move(bits)) {
  // Rounds up to whole words: 64 names need 1 word, 65 need 2, none need 0.
  if (bits_.size() != (names_->size() + 63) / 64) fatal("block name set bits match its names");
}

bool BlockNameSet::contains(std::string_view name) const {
  // The search relies on the names being sorted in the same byte order that std::less uses.
  const auto found = std::ranges::lower_bound(*names_, name, std::less<>{});
  if (found == names_->end() || *found != name) return false;
  const auto k = static_cast<std::size_t>(found - names_->begin());
  return (bits_[k / 64] >> (k % 64) & 1) != 0;
}

std::size_t BlockNameSet::size() const {
  std::size_t count = 0;
  // Bits past the last name must be clear, or they would be counted as members.
  for (const std::uint64_t word : bits_) count += static_cast<std::size_t>(std::popcount(word));
  return count;
}

std::size_t BlockNameSet::next_member(std::size_t from) const {
  for (std::size_t w = from / 64; w < bits_.size(); ++w) {
    std::uint64_t word = bits_[w];
    // Drops members before `from` in the first word only: for 70, the low 6 bits of word 1 are
    // cleared.
    if (w == from / 64) word &= ~std::uint64_t{0} << (from % 64);
    if (word != 0) return w * 64 + static_cast<std::size_t>(std::countr_zero(word));
  }
  // Equals the index of end(), which is how iteration stops.
  return names_->size();
}

}  // namespace loam
