#include "world/loaded.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/digest.h"
#include "core/error.h"

namespace loam {

LoadedWorld::LoadedWorld() = default;
LoadedWorld::~LoadedWorld() = default;
LoadedWorld::LoadedWorld(LoadedWorld&&) noexcept = default;
LoadedWorld& LoadedWorld::operator=(LoadedWorld&&) noexcept = default;
LoadedWorld::LoadedWorld(const LoadedWorld&) = default;
LoadedWorld& LoadedWorld::operator=(const LoadedWorld&) = default;
LoadedWorld::LoadedWorld(std::string dimension_text) : dimension(std::move(dimension_text)) {}

std::string_view overlay_error_text(OverlayError error) {
  switch (error) {
    case OverlayError::DifferentDimension: return "chunk belongs to a different dimension";
    case OverlayError::MissingChunk: return "source does not contain the requested chunk";
    case OverlayError::PositionMismatch: return "chunk position does not match its key";
    case OverlayError::UnknownBlockStateId: return "chunk contains an unknown block-state ID";
    case OverlayError::UnknownBiomeId: return "chunk contains an unknown biome ID";
    case OverlayError::EditConflict: return "source chunk conflicts with a pending block edit";
  }
  fatal("unknown overlay error");
}

namespace {

// Ids renumbered through `table`; a uniform source stays uniform, so it takes the shared instance.
template <std::size_t N>
SharedArray<std::uint32_t, N> remapped(const SharedArray<std::uint32_t, N>& from,
                                       const std::vector<std::uint32_t>& table) {
  const auto& ids = *from;
  return SharedArray<std::uint32_t, N>::build([&](auto& to) {
    for (std::size_t i = 0; i < N; ++i) to[i] = table[ids[i]];
  });
}

// What the check of one array found: whether every id lies below the registry's length, and whether
// the array holds one id throughout.
struct IdScan {
  bool known = true;
  bool uniform = false;
};

// One branch-free pass that the compiler vectorises: a merge checks every id of every section, and a
// loop that stops at the first bad one reads them one at a time. Marks of ids out of range and the
// bits in which each id differs from the first are or-ed together, a few instructions for every four
// ids, where a running unsigned minimum and maximum costs about three times that on the baseline
// instruction set. `limit` is the registry's length; none when every 32-bit id is below it.
template <std::size_t N>
IdScan scan_ids(const std::array<std::uint32_t, N>& ids, std::optional<std::uint32_t> limit) {
  const std::uint32_t first = ids[0];
  std::uint32_t differs = 0;
  if (!limit) {
    for (const std::uint32_t id : ids) differs |= id ^ first;
    return {true, differs == 0};
  }
  const std::uint32_t count = *limit;
  std::uint32_t outside = 0;
  for (const std::uint32_t id : ids) {
    outside |= id >= count ? ~0u : 0u;
    differs |= id ^ first;
  }
  return {outside == 0, differs == 0};
}

// Sections of a chunk often share one array (the many all-air sections hold the one uniform
// instance), and an array's ids do not change while a merge looks at it: each distinct array is
// checked once per merge.
template <std::size_t N>
class ScanMemo {
 public:
  explicit ScanMemo(std::size_t count)
      : bounded_(count <= UINT32_MAX), bound_(bounded_ ? static_cast<std::uint32_t>(count) : 0) {}

  IdScan scan(const SharedArray<std::uint32_t, N>& array) {
    if (array.get() != last_) {
      last_ = array.get();
      found_ = scan_ids(*array, bounded_ ? std::optional(bound_) : std::nullopt);
    }
    return found_;
  }

 private:
  // Two plain fields rather than an optional, whose value g++ 12 at -O2 takes for possibly unset.
  bool bounded_;
  std::uint32_t bound_;
  const std::array<std::uint32_t, N>* last_ = nullptr;
  IdScan found_;
};

// The shared instance that a uniform array becomes under `table`, looked up in the pool once for a
// run of sections that hold the same source array.
template <std::size_t N>
class UniformRemap {
 public:
  explicit UniformRemap(const std::vector<std::uint32_t>& table) : table_(&table) {}

  SharedArray<std::uint32_t, N> of(const SharedArray<std::uint32_t, N>& from) {
    if (from.get() != last_) {
      last_ = from.get();
      to_ = SharedArray<std::uint32_t, N>::uniform((*table_)[(*from)[0]]);
    }
    return to_;
  }

 private:
  const std::vector<std::uint32_t>* table_;
  const std::array<std::uint32_t, N>* last_ = nullptr;
  SharedArray<std::uint32_t, N> to_;
};

bool identity(const std::vector<std::uint32_t>& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] != i) return false;
  }
  return true;
}

// `from` renumbered through `table` as `remapped` would give it, but rewritten where it lies when no
// other holder shares it: a world read for merging then hands its arrays over instead of having
// them copied beside it. The table maps distinct ids to distinct ids, so an array is uniform after
// the remap exactly when it was before, and a uniform one takes the shared instance as before.
template <std::size_t N>
void remap_in_place(SharedArray<std::uint32_t, N>& from, const std::vector<std::uint32_t>& table, bool unchanged,
                    bool uniform, UniformRemap<N>& uniforms) {
  if (unchanged) return;
  if (uniform) {
    from = uniforms.of(from);
    return;
  }
  for (std::uint32_t& id : from.make_mut()) id = table[id];
}

constexpr std::uint8_t kUniformStates = 1;
constexpr std::uint8_t kUniformBiomes = 2;

// Whether every id of `chunk` lies below the registry lengths, and which arrays hold one id
// throughout, by section in order: a take gives those the shared instance, and the pass that checks
// the ids finds it out anyway. Built into each caller: called out of line from the merge, a copy of
// a large batch ran a sixth slower.
[[gnu::always_inline]] inline std::expected<std::vector<std::uint8_t>, OverlayError> scan_chunk(
    const Chunk& chunk, std::size_t state_count, std::size_t name_count) {
  std::vector<std::uint8_t> uniform;
  uniform.reserve(chunk.sections.size());
  ScanMemo<kSectionBlocks> state_scans(state_count);
  ScanMemo<kSectionBiomeCells> name_scans(name_count);
  for (const auto& [sy, handle] : chunk.sections) {
    if (!handle) continue;
    std::uint8_t flags = 0;
    if (handle->states) {
      const IdScan scan = state_scans.scan(handle->states);
      if (!scan.known) return std::unexpected(OverlayError::UnknownBlockStateId);
      if (scan.uniform) flags |= kUniformStates;
    }
    if (handle->biomes) {
      const IdScan scan = name_scans.scan(handle->biomes);
      if (!scan.known) return std::unexpected(OverlayError::UnknownBiomeId);
      if (scan.uniform) flags |= kUniformBiomes;
    }
    uniform.push_back(flags);
  }
  return uniform;
}

// Chunk `pos` moved out of `owner`, its arrays renumbered unless both tables are `same` (identity).
// Every id has been checked, and where there is a renumbering `uniform` tells which arrays hold one
// id, one entry per section that has a handle, in order.
Chunk taken_chunk(LoadedWorld& owner, ChunkPos pos, const std::vector<std::uint32_t>& states,
                  const std::vector<std::uint32_t>& names, bool same_states, bool same_names,
                  const std::vector<std::uint8_t>& uniform) {
  const auto it = owner.chunks.find(pos);
  Shared<Chunk> handle = std::move(it->second);
  owner.chunks.erase(it);
  Chunk merged = handle.unique() ? std::move(handle.make_mut()) : *handle;
  handle = Shared<Chunk>();
  UniformRemap<kSectionBlocks> uniform_states(states);
  UniformRemap<kSectionBiomeCells> uniform_names(names);
  // Without a renumbering the sections stay as they are, and `uniform` may be empty.
  const bool renumber = !same_states || !same_names;
  auto flags = uniform.begin();
  for (auto section = merged.sections.begin(); section != merged.sections.end();) {
    if (!section->second) {
      section = merged.sections.erase(section);
      continue;
    }
    if (renumber) {
      Section& to = section->second.make_mut();
      if (to.states) remap_in_place(to.states, states, same_states, (*flags & kUniformStates) != 0, uniform_states);
      if (to.biomes) remap_in_place(to.biomes, names, same_names, (*flags & kUniformBiomes) != 0, uniform_names);
      ++flags;
    }
    ++section;
  }
  return merged;
}

}  // namespace

std::optional<std::uint8_t> LoadedWorld::light_at(std::int32_t x, std::int32_t y, std::int32_t z,
                                                  std::uint8_t kind) const {
  const Chunk* chunk = chunk_at(x, z);
  if (!chunk) return std::nullopt;
  const Section* section = section_in(*chunk, y);
  if (!section) return std::nullopt;
  if (kind != 0) {
    if (!section->sky_light) return std::nullopt;
    return Section::nibble(*section->sky_light, x, y, z);
  }
  if (section->block_light) return Section::nibble(*section->block_light, x, y, z);
  if (chunk->light_on) return 0;
  return std::nullopt;
}

const BlockEntityData* LoadedWorld::chunk_block_entities(ChunkPos pos) const {
  if (const auto it = block_entity_overrides.find(pos); it != block_entity_overrides.end()) return &it->second;
  if (const auto it = block_entities.find(pos); it != block_entities.end()) return &it->second;
  return nullptr;
}

std::expected<bool, SetBlockError> LoadedWorld::set_block_state(std::int32_t x, std::int32_t y, std::int32_t z,
                                                                BlockStateId id) {
  if (id >= block_states.size()) return std::unexpected(SetBlockError::UnknownNewId);
  const std::int32_t sy = y >> 4;
  if (sy < kMinSectionY || sy > kMaxSectionY) return std::unexpected(SetBlockError::SectionMissing);
  const auto chunk_it = chunks.find(ChunkPos{x >> 4, z >> 4});
  if (chunk_it == chunks.end() || !chunk_it->second) return std::unexpected(SetBlockError::ChunkNotLoaded);
  const auto key = static_cast<std::int8_t>(sy);
  const auto& sections = chunk_it->second->sections;
  const auto section_it = sections.find(key);
  if (section_it == sections.end() || !section_it->second) return std::unexpected(SetBlockError::SectionMissing);
  if (!section_it->second->states) return std::unexpected(SetBlockError::NoBlockData);

  const std::size_t index = Section::block_index(x, y, z);
  const BlockStateId old_id = (*section_it->second->states)[index];
  if (old_id == id) return false;
  const BlockState* old_state = block_states.get(old_id);
  if (!old_state) return std::unexpected(SetBlockError::UnknownStoredId);

  const IVec3 pos{x, y, z};
  std::optional<BlockState> original;
  if (const auto edit = edits->find(pos); edit != edits->end()) {
    original = edit->second.original;
  } else {
    original = *old_state;
  }

  // The checks above make these stops unreachable; they guard the copy-on-write path only.
  if (!chunk_it->second) fatal("chunk was checked");
  Chunk& chunk = chunk_it->second.make_mut();
  const auto writable = chunk.sections.find(key);
  if (writable == chunk.sections.end() || !writable->second) fatal("section was checked");
  // The section copy shares its arrays; only the states array is then made private to this world.
  Section& section = writable->second.make_mut();
  if (!section.states) fatal("block data was checked");
  section.states.make_mut()[index] = id;

  record_block_change(pos, std::move(original), *block_states.get(id));
  return true;
}

void LoadedWorld::record_block_change(IVec3 pos, std::optional<BlockState> original, BlockState current) {
  PendingEdits& map = edits.make_mut();
  const auto it = map.find(pos);
  if (it != map.end()) {
    // The first original stands, so a block changed again only moves its current state on; looked at
    // in place, since the same blocks change tick after tick.
    if (it->second.original && *it->second.original == current) {
      map.erase(it);
      return;
    }
    it->second.current = std::move(current);
    return;
  }
  if (original && *original == current) return;
  map.emplace(pos, BlockEdit{std::move(current), std::move(original), pos});
}

void LoadedWorld::remap_registries(const LoadedWorld& source) {
  const bool same_pair = remap_.source_states == source.block_states.instance() &&
                         remap_.source_names == source.names.instance() &&
                         remap_.target_states == block_states.instance() && remap_.target_names == names.instance();
  if (!same_pair) {
    remap_ = RemapCache();
    remap_.source_states = source.block_states.instance();
    remap_.source_names = source.names.instance();
    remap_.target_states = block_states.instance();
    remap_.target_names = names.instance();
  }
  // Entries already mapped would intern to the ids they have; only the source's new tail is interned.
  const auto& source_states = source.block_states.values();
  remap_.states.reserve(source_states.size());
  for (std::size_t i = remap_.states.size(); i < source_states.size(); ++i) {
    remap_.states.push_back(block_states.intern(source_states[i]));
  }
  const auto& source_names = source.names.values();
  remap_.names.reserve(source_names.size());
  for (std::size_t i = remap_.names.size(); i < source_names.size(); ++i) {
    remap_.names.push_back(names.intern(source_names[i]));
  }
}

std::expected<bool, OverlayError> LoadedWorld::copy_overlay_chunk(const LoadedWorld& source, std::int32_t cx,
                                                                  std::int32_t cz) {
  return merge_overlay_chunk(source, nullptr, cx, cz);
}

std::expected<bool, OverlayError> LoadedWorld::take_overlay_chunk(LoadedWorld& source, std::int32_t cx,
                                                                  std::int32_t cz) {
  return merge_overlay_chunk(source, &source, cx, cz);
}

std::expected<bool, OverlayError> LoadedWorld::merge_overlay_chunk(const LoadedWorld& source, LoadedWorld* owner,
                                                                   std::int32_t cx, std::int32_t cz) {
  // Phase 1 only reads: every refusal leaves this world, and the source, untouched.
  if (dimension != source.dimension) return std::unexpected(OverlayError::DifferentDimension);
  const ChunkPos pos{cx, cz};
  const auto source_it = source.chunks.find(pos);
  if (source_it == source.chunks.end() || !source_it->second) return std::unexpected(OverlayError::MissingChunk);
  const Chunk& source_chunk = *source_it->second;
  if (source_chunk.pos != pos) return std::unexpected(OverlayError::PositionMismatch);
  if (chunks.contains(pos)) return false;

  const std::size_t source_state_count = source.block_states.size();
  const std::size_t source_name_count = source.names.size();

  std::vector<const BlockEdit*> chunk_edits;
  // Edits are ordered by x first: those of one chunk lie in the run of its sixteen x columns.
  const std::int64_t first_x = static_cast<std::int64_t>(cx) * 16;
  if (first_x >= INT32_MIN && first_x <= INT32_MAX) {
    for (auto it = edits->lower_bound(IVec3{static_cast<std::int32_t>(first_x), INT32_MIN, INT32_MIN});
         it != edits->end() && (it->first.x >> 4) == cx; ++it) {
      if ((it->first.z >> 4) == cz) chunk_edits.push_back(&it->second);
    }
  }
  for (const BlockEdit* edit : chunk_edits) {
    const std::int32_t sy = edit->pos.y >> 4;
    if (sy < kMinSectionY || sy > kMaxSectionY) return std::unexpected(OverlayError::EditConflict);
    const auto section_it = source_chunk.sections.find(static_cast<std::int8_t>(sy));
    if (section_it == source_chunk.sections.end() || !section_it->second || !section_it->second->states) {
      return std::unexpected(OverlayError::EditConflict);
    }
    const BlockStateId id = (*section_it->second->states)[Section::block_index(edit->pos.x, edit->pos.y, edit->pos.z)];
    if (id >= source_state_count) return std::unexpected(OverlayError::UnknownBlockStateId);
    const BlockState& found = *source.block_states.get(id);
    if (found != edit->current && !(edit->original && *edit->original == found)) {
      return std::unexpected(OverlayError::EditConflict);
    }
  }
  // A chunk checked where it was read is not looked through again; which of its arrays are uniform
  // matters only to a renumbering, and is found below when there is one.
  const bool checked = source.ids_checked(pos, source_chunk);
  std::vector<std::uint8_t> uniform;
  if (!checked) {
    auto scanned = scan_chunk(source_chunk, source_state_count, source_name_count);
    if (!scanned) return std::unexpected(scanned.error());
    uniform = std::move(*scanned);
  }

  // Phase 2 cannot fail.
  remap_registries(source);
  const bool same_states = identity(remap_.states);
  const bool same_names = identity(remap_.names);
  if (checked && (owner == nullptr || !same_states || !same_names)) {
    auto scanned = scan_chunk(source_chunk, source_state_count, source_name_count);
    if (!scanned) fatal("checked chunk ids changed before the merge");
    uniform = std::move(*scanned);
  }
  Chunk merged;
  if (owner != nullptr) {
    // What was remembered of the chunk goes with it, and lets go of its arrays before they are
    // renumbered where they lie.
    owner->checked_ids_.erase(pos);
    merged = taken_chunk(*owner, pos, remap_.states, remap_.names, same_states, same_names, uniform);
  } else {
    merged = Chunk{source_chunk.status, pos, {}, source_chunk.light_on};
    UniformRemap<kSectionBlocks> uniform_states(remap_.states);
    UniformRemap<kSectionBiomeCells> uniform_names(remap_.names);
    auto flags = uniform.begin();
    for (const auto& [sy, handle] : source_chunk.sections) {
      if (!handle) continue;
      const Section& from = *handle;
      Section to;
      if (from.states)
        to.states =
            (*flags & kUniformStates) != 0 ? uniform_states.of(from.states) : remapped(from.states, remap_.states);
      if (from.biomes)
        to.biomes =
            (*flags & kUniformBiomes) != 0 ? uniform_names.of(from.biomes) : remapped(from.biomes, remap_.names);
      ++flags;
      // Light keeps its values, so the arrays are shared rather than copied; a later write copies.
      to.block_light = from.block_light;
      to.sky_light = from.sky_light;
      merged.sections.emplace(sy, Shared<Section>::make(std::move(to)));
    }
  }
  for (const BlockEdit* edit : chunk_edits) {
    const BlockStateId id = intern_state(edit->current);
    const auto section_it = merged.sections.find(static_cast<std::int8_t>(edit->pos.y >> 4));
    if (section_it == merged.sections.end()) fatal("overlay section was validated before registry changes");
    Section& section = section_it->second.make_mut();
    if (!section.states) fatal("overlay block data was validated before registry changes");
    section.states.make_mut()[Section::block_index(edit->pos.x, edit->pos.y, edit->pos.z)] = id;
  }
  chunks.emplace(pos, Shared<Chunk>::make(std::move(merged)));
  requested_chunks.erase(pos);

  auto carry = [&](auto& target, auto LoadedWorld::*member) {
    const auto& from = source.*member;
    if (const auto it = from.find(pos); it == from.end()) {
      target.erase(pos);
    } else if (owner != nullptr) {
      auto& taken = owner->*member;
      const auto node = taken.find(pos);
      target.insert_or_assign(pos, std::move(node->second));
      taken.erase(node);
    } else {
      target.insert_or_assign(pos, it->second);
    }
  };
  carry(fluid_ticks, &LoadedWorld::fluid_ticks);
  carry(block_ticks, &LoadedWorld::block_ticks);
  carry(block_entities, &LoadedWorld::block_entities);
  carry(block_entity_overrides, &LoadedWorld::block_entity_overrides);
  return true;
}

bool LoadedWorld::check_chunk_ids(ChunkPos pos) {
  checked_ids_.erase(pos);
  const auto it = chunks.find(pos);
  if (it == chunks.end() || !it->second) return false;
  if (!scan_chunk(*it->second, block_states.size(), names.size())) return false;
  CheckedIds& checked = checked_ids_[pos];
  checked.states = block_states.size();
  checked.names = names.size();
  for (const auto& [sy, section] : it->second->sections)
    if (section) checked.arrays.emplace_back(section->states, section->biomes);
  return true;
}

bool LoadedWorld::ids_checked(ChunkPos pos, const Chunk& chunk) const {
  const auto it = checked_ids_.find(pos);
  if (it == checked_ids_.end()) return false;
  const CheckedIds& checked = it->second;
  // Registries only grow, so ids below the lengths then are below them now.
  if (checked.states > block_states.size() || checked.names > names.size()) return false;
  auto arrays = checked.arrays.begin();
  for (const auto& [sy, section] : chunk.sections) {
    if (!section) continue;
    if (arrays == checked.arrays.end() || section->states.get() != arrays->first.get() ||
        section->biomes.get() != arrays->second.get())
      return false;
    ++arrays;
  }
  return arrays == checked.arrays.end();
}

// --- Biomes -----------------------------------------------------------------------------------

namespace {

constexpr std::uint64_t kZoomMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kZoomIncrement = 1442695040888963407ULL;
// Zoomed quart coordinates are multiplied by 4 to address a block.
constexpr std::int32_t kMinQuart = -(1 << 29);
constexpr std::int32_t kMaxQuart = (1 << 29) - 1;

constexpr std::uint64_t zoom_next(std::uint64_t l, std::int64_t a) {
  return l * (l * kZoomMultiplier + kZoomIncrement) + static_cast<std::uint64_t>(a);
}

double fiddle(std::uint64_t l) {
  const auto bits = (static_cast<std::int64_t>(l) >> 24) & 1023;
  return ((static_cast<double>(bits) / 1024.0) - 0.5) * 0.9;
}

double corner_distance(std::int64_t seed, std::int32_t cx, std::int32_t cy, std::int32_t cz, double ox, double oy,
                       double oz) {
  const auto s = static_cast<std::uint64_t>(seed);
  std::uint64_t l = zoom_next(s, cx);
  l = zoom_next(l, cy);
  l = zoom_next(l, cz);
  l = zoom_next(l, cx);
  l = zoom_next(l, cy);
  l = zoom_next(l, cz);
  const double jx = fiddle(l);
  l = zoom_next(l, seed);
  const double jy = fiddle(l);
  l = zoom_next(l, seed);
  const double jz = fiddle(l);
  return (oz + jz) * (oz + jz) + (oy + jy) * (oy + jy) + (ox + jx) * (ox + jx);
}

constexpr bool quart_in_range(std::int32_t q) { return q >= kMinQuart && q <= kMaxQuart; }

std::int32_t floor_div4(std::int32_t v) { return v >> 2; }

}  // namespace

std::int64_t biome_zoom_seed(std::int64_t world_seed) {
  std::array<std::uint8_t, 8> bytes{};
  const auto value = static_cast<std::uint64_t>(world_seed);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  const std::vector<std::uint8_t> digest = sha256(bytes);
  std::uint64_t result = 0;
  for (std::size_t i = 0; i < 8; ++i) result |= static_cast<std::uint64_t>(digest[i]) << (8 * i);
  return static_cast<std::int64_t>(result);
}

IVec3 fuzzy_biome_zoom(std::int64_t zoom_seed, std::int32_t x, std::int32_t y, std::int32_t z) {
  const auto wrap_sub2 = [](std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) - 2u); };
  const std::int32_t i = wrap_sub2(x);
  const std::int32_t j = wrap_sub2(y);
  const std::int32_t k = wrap_sub2(z);
  const std::int32_t bx = i >> 2, by = j >> 2, bz = k >> 2;
  const double fx = (i & 3) * 0.25, fy = (j & 3) * 0.25, fz = (k & 3) * 0.25;

  IVec3 best{};
  double best_distance = 0;
  for (int c = 0; c < 8; ++c) {
    const int dx = (c >> 2) & 1, dy = (c >> 1) & 1, dz = c & 1;
    // Wrapping like the game's 32-bit cell arithmetic.
    const IVec3 cell{static_cast<std::int32_t>(static_cast<std::uint32_t>(bx) + static_cast<std::uint32_t>(dx)),
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(by) + static_cast<std::uint32_t>(dy)),
                     static_cast<std::int32_t>(static_cast<std::uint32_t>(bz) + static_cast<std::uint32_t>(dz))};
    const double distance = corner_distance(zoom_seed, cell.x, cell.y, cell.z, fx - dx, fy - dy, fz - dz);
    if (c == 0 || distance < best_distance) {
      best = cell;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::string_view> LoadedWorld::biome_cell_at(std::int32_t x, std::int32_t y, std::int32_t z) const {
  const Section* section = section_at(x, y, z);
  if (!section || !section->biomes) return std::nullopt;
  const std::string* text = names.get((*section->biomes)[Section::biome_index(x, y, z)]);
  if (!text) return std::nullopt;
  return std::string_view(*text);
}

std::optional<std::string_view> LoadedWorld::biome_at(std::int32_t x, std::int32_t y, std::int32_t z,
                                                      std::int32_t min_y, std::int32_t max_y) const {
  if (min_y >= max_y || !zoom_seed) return std::nullopt;
  IVec3 q = fuzzy_biome_zoom(*zoom_seed, x, y, z);
  const std::int32_t lo = floor_div4(min_y);
  const std::int32_t hi = floor_div4(max_y - 1);  // max_y > min_y, so this cannot wrap
  q.y = std::clamp(q.y, lo, hi);
  if (!quart_in_range(q.x) || !quart_in_range(q.y) || !quart_in_range(q.z)) return std::nullopt;
  return biome_cell_at(q.x * 4, q.y * 4, q.z * 4);
}

std::optional<std::string_view> LoadedWorld::biome_at_unclamped(std::int32_t x, std::int32_t y, std::int32_t z) const {
  if (!zoom_seed) return biome_cell_at(x, y, z);
  const IVec3 q = fuzzy_biome_zoom(*zoom_seed, x, y, z);
  if (!quart_in_range(q.x) || !quart_in_range(q.y) || !quart_in_range(q.z)) return std::nullopt;
  return biome_cell_at(q.x * 4, q.y * 4, q.z * 4);
}

void FullChunkReader::fill(Slot& slot, const ChunkPos& chunk) const {
  slot.used = true;
  slot.chunk_pos = chunk;
  const auto it = world_->chunks.find(chunk);
  slot.chunk = it != world_->chunks.end() && it->second->is_full() ? it->second.get() : nullptr;
  slot.section_y = std::numeric_limits<std::int32_t>::min();
  slot.states = nullptr;
}

void FullChunkReader::find_section(Slot& slot, std::int32_t section_y) {
  slot.section_y = section_y;
  slot.states = nullptr;
  if (section_y < LoadedWorld::kMinSectionY || section_y > LoadedWorld::kMaxSectionY) return;
  const auto& sections = slot.chunk->sections;
  const auto it = sections.find(static_cast<std::int8_t>(section_y));
  if (it != sections.end() && it->second->states) slot.states = it->second->states.get();
}

}  // namespace loam
