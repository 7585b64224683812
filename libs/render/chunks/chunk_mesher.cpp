#include "render/chunks/chunk_mesher.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "models/special_transformation.h"
#include "render/items/banner_item.h"
#include "world/block_traits.h"

namespace loam::chunk_mesher {
namespace {

constexpr std::array<std::array<std::int32_t, 3>, 6> kSteps = {
    {{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};

using Neighbour = FluidViewState::Kind;

// How a block holding `fluid` reads to a fluid beside it.
constexpr Neighbour neighbour_of(FluidState::Fluid fluid) {
  return fluid == FluidState::Fluid::Water ? Neighbour::Water : Neighbour::Lava;
}

Neighbour neighbour_class(const MeshStateInfo* info) {
  if (!info) return Neighbour::Unloaded;
  if (info->fluid != FluidState::Fluid::None) return neighbour_of(info->fluid);
  return info->full_cube ? Neighbour::Solid : Neighbour::Passable;
}

bool fits(std::int64_t v) {
  return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

Error vertex_limit() {
  return Error::msg(fmt::format("chunk exceeds the {} vertex rendering limit", kMaxChunkVertices));
}

// The opaque vertices or translucent quads of one chunk as the mesher writes them: grown by whole
// copies of the bytes, as a vertex and a quad are plain data, each written once in its place rather
// than cleared first, and handed out as one list of the exact length at the end.
template <class T>
class PlainRun {
 public:
  static_assert(std::is_trivially_copyable_v<T>);
  PlainRun() = default;
  PlainRun(const PlainRun&) = delete;
  PlainRun& operator=(const PlainRun&) = delete;
  ~PlainRun() { std::allocator<T>().deallocate(data_, capacity_); }

  std::size_t size() const { return size_; }
  // Room for `n` more items, written through the pointer given and counted by `commit`.
  T* reserve_more(std::size_t n) {
    if (capacity_ - size_ < n) grow(size_ + n);
    return data_ + size_;
  }
  void commit(std::size_t n) { size_ += n; }

  std::vector<T> take() {
    std::vector<T> out(data_, data_ + size_);
    size_ = 0;
    return out;
  }
  void clear() { size_ = 0; }

 private:
  void grow(std::size_t need) {
    // The first room: 16384 vertices' worth of bytes.
    constexpr std::size_t kFirst = 16384 * sizeof(ChunkVertex) / sizeof(T);
    const std::size_t capacity = std::max<std::size_t>({need, 2 * capacity_, kFirst});
    T* data = std::allocator<T>().allocate(capacity);
    if (size_ != 0) std::memcpy(static_cast<void*>(data), data_, size_ * sizeof(T));
    std::allocator<T>().deallocate(data_, capacity_);
    data_ = data;
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The runs a thread's meshing calls write into, one after another: their room stays, so a chunk's
// vertices go into memory already at hand instead of pages the system must find and clear again.
PlainRun<ChunkVertex>& thread_vertex_run() {
  thread_local PlainRun<ChunkVertex> run;
  run.clear();
  return run;
}
PlainRun<TranslucentQuad>& thread_translucent_run() {
  thread_local PlainRun<TranslucentQuad> run;
  run.clear();
  return run;
}

// The tint caches of a thread's meshing calls, one after another: the blend window's few hundred
// kilobytes stay allocated instead of being found and cleared again for every chunk.
TintCaches& thread_tint_caches(std::uint8_t blend) {
  thread_local TintCaches caches;
  biome_tint::reuse_tint_caches(caches, blend);
  return caches;
}

// The light of one quad: the chunk mesher's flat lighting, one value per face.
struct LightReader {
  const BlockReader& reader;
  bool sky;

  std::optional<std::uint8_t> block(std::int64_t x, std::int64_t y, std::int64_t z) const {
    return reader.light_at(x, y, z, 0);
  }
  std::optional<std::uint8_t> sky_at(std::int64_t x, std::int64_t y, std::int64_t z) const {
    return reader.light_at(x, y, z, 1);
  }
};

class Mesher {
 public:
  Mesher(const LoadedWorld& world, const MeshMaterials& materials, const MeshIndex& index, IVec3 origin,
         std::uint8_t blend)
      : world_(world),
        materials_(materials),
        index_(index),
        fluids_(world, index),
        light_{fluids_.reader(), materials.lighting.has_sky_light},
        origin_(origin),
        nether_(materials.lighting.cardinal_light == CardinalLight::Nether),
        colors_(materials.biome_colors ? *materials.biome_colors : empty_colors()),
        caches_(thread_tint_caches(blend)) {
    if (materials.atlas) {
      atlas_width_ = static_cast<float>(materials.atlas->width);
      atlas_height_ = static_cast<float>(materials.atlas->height);
    }
  }

  Result<void> block(std::int32_t x, std::int32_t y, std::int32_t z, BlockStateId id, const BannerEntityMap* banners) {
    if (id >= index_.states.size()) return {};
    const MeshStateInfo& info = index_.states[id];
    if (!info.model && info.fluid == FluidState::Fluid::None) return {};
    if (id >= world_.block_states.size()) return fail("invalid block state ID");
    if (banners && !banners->empty()) {
      if (const auto banner = banners->find(IVec3{x, y, z}); banner != banners->end()) {
        LOAM_TRY(emit_banner(x, y, z, *world_.state(id), world_.traits(id), banner->second));
      }
    }
    if (info.fluid != FluidState::Fluid::None) LOAM_TRY(emit_fluid(x, y, z, info));
    if (info.model) LOAM_TRY(emit_model(x, y, z, info));
    return {};
  }

  void open_window(ChunkPos chunk) { biome_tint::open_tint_window(caches_, chunk); }

  void focus(const Chunk* chunk, ChunkPos pos, std::int32_t section_y, const Section* section) {
    fluids_.reader().focus(chunk, pos, section_y, section);
    section_ = section;
    sky_light_ = section && section->sky_light ? section->sky_light.get() : nullptr;
    block_light_ = section && section->block_light ? section->block_light.get() : nullptr;
    light_on_ = chunk && chunk->light_on;
    base_ = {16 * pos.x, 16 * section_y, 16 * pos.z};
    shell_ready_ = false;
  }

  ChunkMeshLists finish() {
    return ChunkMeshLists{make_shared_value<std::vector<ChunkVertex>>(opaque_.take()),
                          make_shared_value<std::vector<TranslucentQuad>>(translucent_.take()),
                          make_shared_value<std::vector<ChestEntry>>(std::move(chests_)),
                          make_shared_value<std::vector<BannerEntry>>(std::move(banner_entries_))};
  }

 private:
  static const BiomeColorMap& empty_colors() {
    static const BiomeColorMap kEmpty;
    return kEmpty;
  }

  std::array<float, 3> relative(std::int32_t x, std::int32_t y, std::int32_t z) const {
    return {static_cast<float>(std::int64_t{x} - origin_.x), static_cast<float>(std::int64_t{y} - origin_.y),
            static_cast<float>(std::int64_t{z} - origin_.z)};
  }

  std::array<float, 2> atlas_uv(const SpriteRect& rect, float u, float v) const {
    return {(static_cast<float>(rect.x) + u * static_cast<float>(rect.width)) / atlas_width_,
            (static_cast<float>(rect.y) + v * static_cast<float>(rect.height)) / atlas_height_};
  }

  bool over_limit() const { return opaque_.size() + 6 * translucent_.size() > kMaxChunkVertices; }

  void push(const std::array<ChunkVertex, 4>& corners, bool translucent) {
    if (translucent) {
      // `translucent_quad` built in its place: the same vertices, the centre summed in the same order.
      std::array<float, 3> centre;
      for (std::size_t k = 0; k < 3; ++k) {
        float sum = 0;
        for (const std::size_t i : {0, 1, 2, 0, 2, 3}) sum += corners[i].position[k];
        centre[k] = sum / 6.0f;
      }
      ::new (static_cast<void*>(translucent_.reserve_more(1)))
          TranslucentQuad{{corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]}, centre};
      translucent_.commit(1);
    } else {
      // As `quad_vertices` lays them out: 0, 1, 2, then 0, 2, 3.
      ChunkVertex* out = opaque_.reserve_more(6);
      std::size_t at = 0;
      for (const std::size_t i : {0, 1, 2, 0, 2, 3}) ::new (static_cast<void*>(out + at++)) ChunkVertex(corners[i]);
      opaque_.commit(6);
    }
  }

  // The culling answers of the focused section and the face layers around it, one bit a cell in
  // rows along x, so the six-neighbour tests of a block are a few loads instead of six lookups through
  // the world. A face layer is either all loaded or all missing: its section is there or it is not.
  // Built when the section's first drawn block needs it.
  static constexpr std::uint8_t kOpen = 0, kFull = 1, kUnloaded = 2;
  static constexpr std::int32_t kShell = 18;

  void build_shell() {
    const auto& states = *section_->states;
    const std::uint8_t* flags = index_.flags.data();
    const std::size_t known = index_.flags.size();
    full_rows_.fill(0);
    // A section of one state throughout (deep stone, a sky of air) gives every row the same answers.
    if (std::memcmp(states.data(), states.data() + 1, (states.size() - 1) * sizeof(BlockStateId)) == 0) {
      const std::uint32_t f = states[0] < known ? flags[states[0]] : 0;
      const std::uint32_t full = f & MeshIndex::kFullCube ? 0x1FFFEu : 0u;
      const auto emits = static_cast<std::uint16_t>(f & MeshIndex::kEmits ? 0xFFFFu : 0u);
      const auto hidden = static_cast<std::uint16_t>(f & MeshIndex::kHiddenWhenBuried ? 0xFFFFu : 0u);
      for (std::int32_t ly = 0; ly < 16; ++ly)
        for (std::int32_t lz = 0; lz < 16; ++lz) full_rows_[row_index(ly, lz)] = full;
      emit_rows_.fill(emits);
      hidden_rows_.fill(hidden);
    } else {
      // Rows of a section mostly repeat the row before them (layers of stone, a floor, open air): such
      // a row takes that row's answers after one comparison instead of sixteen lookups.
      const BlockStateId* before = nullptr;
      std::uint32_t full = 0;
      std::uint16_t emits = 0, hidden = 0;
      for (std::int32_t ly = 0; ly < 16; ++ly) {
        for (std::int32_t lz = 0; lz < 16; ++lz) {
          const BlockStateId* ids = &states[static_cast<std::size_t>(ly * 256 + lz * 16)];
          if (!before || !same_row(ids, before)) {
            const RowFlags row = row_flags(ids, flags, known);
            full = row_bits(row, MeshIndex::kFullCube) << 1;
            emits = static_cast<std::uint16_t>(row_bits(row, MeshIndex::kEmits));
            hidden = static_cast<std::uint16_t>(row_bits(row, MeshIndex::kHiddenWhenBuried));
          }
          before = ids;
          full_rows_[row_index(ly, lz)] = full;
          emit_rows_[static_cast<std::size_t>(ly * 16 + lz)] = emits;
          hidden_rows_[static_cast<std::size_t>(ly * 16 + lz)] = hidden;
        }
      }
    }
    // The face layers come straight from the six neighbouring sections, as reads through the world
    // find them; the inner loop runs along memory, which matters for the cold sections of other chunks.
    // A face cell answers only for the cell of ours it touches, and only a cell that draws something
    // ever asks: a row or layer of them beside cells of ours that all draw nothing (air at the surface,
    // the sky above) is not read, and neither are the cache lines of the other section that hold it.
    for (std::uint8_t d = 0; d < 6; ++d) {
      const Section* next = fluids_.reader().section_toward(d);
      const auto* cells = next && next->states ? next->states.get() : nullptr;
      face_unloaded_[d] = cells == nullptr;
      if (!cells) continue;
      const std::int32_t edge = d % 2 == 0 ? -1 : 16;
      const std::int32_t from = d % 2 == 0 ? 15 : 0;  // the cell of the neighbour that touches ours
      const std::int32_t own = 15 - from;             // and ours that it touches
      for (std::int32_t b = 0; b < 16; ++b) {
        if (d <= 3) {
          // A row along x of the neighbour: below or above at z = b, or beside at y = b.
          const std::int32_t ly = d <= 1 ? edge : b, lz = d <= 1 ? b : edge;
          if (emit_rows_[static_cast<std::size_t>(d <= 1 ? own * 16 + b : b * 16 + own)] == 0) continue;
          const std::size_t first =
              d <= 1 ? static_cast<std::size_t>(from * 256 + b * 16) : static_cast<std::size_t>(b * 256 + from * 16);
          full_rows_[row_index(ly, lz)] |= row_bits(row_flags(&(*cells)[first], flags, known), MeshIndex::kFullCube)
                                           << 1;
          continue;
        }
        // West or east: one cell of each row, at the row's end, without a branch on what it holds. A
        // layer whose cells of ours at that end all draw nothing is passed over whole.
        static_assert(MeshIndex::kFullCube == 2);
        std::uint32_t drawing = 0;
        for (std::int32_t a = 0; a < 16; ++a) drawing |= emit_rows_[static_cast<std::size_t>(b * 16 + a)];
        if ((drawing >> own & 1u) == 0) continue;
        for (std::int32_t a = 0; a < 16; ++a) {
          const BlockStateId id = (*cells)[Section::block_index(from, b, a)];
          const std::uint32_t f = id < known ? flags[id] : 0u;
          full_rows_[row_index(b, a)] |= (f >> 1 & 1u) << (edge + 1);
        }
      }
    }
    shell_ready_ = true;
  }

  // Whether two rows of 16 cells hold the same states: a few wide compares, without a call or a branch.
  static bool same_row(const BlockStateId* a, const BlockStateId* b) {
    std::uint64_t diff = 0;
    for (std::size_t i = 0; i < 16; i += 2) {
      std::uint64_t x, y;
      std::memcpy(&x, a + i, sizeof x);
      std::memcpy(&y, b + i, sizeof y);
      diff |= x ^ y;
    }
    return diff == 0;
  }

  // The index flags of 16 cells along x, cell lx in byte lx % 8 of word lx / 8.
  struct RowFlags {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
  };
  static RowFlags row_flags(const BlockStateId* ids, const std::uint8_t* flags, std::size_t known) {
    std::array<std::uint8_t, 16> f;
    for (std::size_t lx = 0; lx < 16; ++lx) f[lx] = ids[lx] < known ? flags[ids[lx]] : 0;
    RowFlags out;
    std::memcpy(&out.low, f.data(), 8);
    std::memcpy(&out.high, f.data() + 8, 8);
    return out;
  }
  // Bit lx set where cell lx of the row has flag `flag` (one bit): the flag's bit of each byte
  // gathered by one multiplication, which adds the shifted bytes without carries.
  static std::uint32_t row_bits(const RowFlags& row, std::uint8_t flag) {
    static_assert(std::endian::native == std::endian::little);
    const int shift = std::countr_zero(flag);
    const auto gather = [shift](std::uint64_t w) {
      return static_cast<std::uint32_t>(((w >> shift) & 0x0101010101010101ull) * 0x0102040810204080ull >> 56);
    };
    return gather(row.low) | gather(row.high) << 8;
  }

  static std::size_t row_index(std::int32_t ly, std::int32_t lz) {
    return static_cast<std::size_t>((ly + 1) * kShell + (lz + 1));
  }

 public:
  // The cells of row (ly, lz) of the focused section the walk must enter, bit lx each: those that
  // draw something, less those full blocks on all six sides certainly hide.
  std::uint32_t drawn_cells(std::int32_t ly, std::int32_t lz, bool banners) {
    if (!shell_ready_) build_shell();
    const auto at = static_cast<std::size_t>(ly * 16 + lz);
    const std::uint32_t emits = emit_rows_[at];
    if (emits == 0 || banners) return emits;
    const std::uint32_t f = full_rows_[row_index(ly, lz)];
    const std::uint32_t buried = f & (f << 1) & (f >> 1) & full_rows_[row_index(ly, lz - 1)] &
                                 full_rows_[row_index(ly, lz + 1)] & full_rows_[row_index(ly - 1, lz)] &
                                 full_rows_[row_index(ly + 1, lz)];
    return emits & ~(hidden_rows_[at] & (buried >> 1));
  }

 private:
  // Bit d set where the neighbour toward d (0 down .. 5 east) of a cell holds a full block: the
  // directions in which `neighbour_cull` answers full.
  std::uint32_t hiding_neighbours(std::int32_t lx, std::int32_t ly, std::int32_t lz) {
    if (!shell_ready_) build_shell();
    const std::uint32_t row = full_rows_[row_index(ly, lz)];
    const auto bit = [&](std::uint32_t r, std::int32_t at) { return r >> at & 1u; };
    return bit(full_rows_[row_index(ly - 1, lz)], lx + 1) | bit(full_rows_[row_index(ly + 1, lz)], lx + 1) << 1 |
           bit(full_rows_[row_index(ly, lz - 1)], lx + 1) << 2 | bit(full_rows_[row_index(ly, lz + 1)], lx + 1) << 3 |
           bit(row, lx) << 4 | bit(row, lx + 2) << 5;
  }

  // The culling answer of the neighbour toward `d` of a block of the focused section.
  std::uint8_t neighbour_cull(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t d) {
    if (!shell_ready_) build_shell();
    const std::int32_t lx = (x & 15) + kSteps[d][0], ly = (y & 15) + kSteps[d][1], lz = (z & 15) + kSteps[d][2];
    const bool outside = static_cast<std::uint32_t>(lx) > 15 || static_cast<std::uint32_t>(ly) > 15 ||
                         static_cast<std::uint32_t>(lz) > 15;
    if (outside && face_unloaded_[d]) return kUnloaded;
    return full_rows_[row_index(ly, lz)] >> (lx + 1) & 1u ? kFull : kOpen;
  }

  // Whether a quad culled toward `d` stays: drawn unless a full block, or a glass of the same name, is there.
  bool drawn(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t d, const MeshStateInfo& self) {
    const std::uint8_t cull = neighbour_cull(x, y, z, d);
    if (cull != kOpen) return cull == kUnloaded;
    if (self.glass) {
      // Loaded, since its answer was open.
      const BlockStateId id = *fluids_.reader().state_at(std::int64_t{x} + kSteps[d][0], std::int64_t{y} + kSteps[d][1],
                                                         std::int64_t{z} + kSteps[d][2]);
      if (id < index_.states.size()) return index_.states[id].name != self.name;
      const BlockState* state = world_.state(id);
      const auto name = index_.names.find(state ? state->name : std::string());
      return name == index_.names.end() || name->second != self.name;
    }
    return true;
  }

  // Both lights of a cell of the focused section, as `BlockReader::lights_at` reads them.
  BlockReader::Lights focused_lights(std::int32_t lx, std::int32_t ly, std::int32_t lz) const {
    BlockReader::Lights out;
    if (sky_light_) out.sky = Section::nibble(*sky_light_, lx, ly, lz);
    if (block_light_) {
      out.block = Section::nibble(*block_light_, lx, ly, lz);
    } else if (light_on_) {
      out.block = 0;
    }
    return out;
  }

  // `model_light` for a block of the focused section: the neighbour's lights are read straight from
  // the section when it lies inside it, which is most of the time.
  std::uint32_t focused_model_light(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t step,
                                    std::uint8_t emission) const {
    const std::int32_t lx = x & 15, ly = y & 15, lz = z & 15;
    BlockReader::Lights lights;
    if (step < 6) {
      const std::int32_t nx = lx + kSteps[step][0], ny = ly + kSteps[step][1], nz = lz + kSteps[step][2];
      if (static_cast<std::uint32_t>(nx) <= 15 && static_cast<std::uint32_t>(ny) <= 15 &&
          static_cast<std::uint32_t>(nz) <= 15)
        lights = focused_lights(nx, ny, nz);
      else
        return model_light(x, y, z, step, emission);
    } else {
      lights = focused_lights(lx, ly, lz);
    }
    return packed_light(
        lights, [&] { return focused_lights(lx, ly, lz); }, emission);
  }

  std::uint32_t model_light(std::int32_t x, std::int32_t y, std::int32_t z, std::uint8_t step,
                            std::uint8_t emission) const {
    std::int64_t sx = x, sy = y, sz = z;
    if (step < 6) {
      sx += kSteps[step][0], sy += kSteps[step][1], sz += kSteps[step][2];
      if (!fits(sx) || !fits(sy) || !fits(sz)) sx = x, sy = y, sz = z;
    }
    return packed_light(
        light_.reader.lights_at(sx, sy, sz), [&] { return light_.reader.lights_at(x, y, z); }, emission);
  }

  // A quad's packed light from its neighbour's lights; the block's own light, read only when needed, stands
  // in for what the neighbour lacks.
  template <class ReadOwn>
  std::uint32_t packed_light(BlockReader::Lights lights, ReadOwn read_own, std::uint8_t emission) const {
    if (!lights.block || (light_.sky && !lights.sky)) {
      const BlockReader::Lights own = read_own();
      if (!lights.block) lights.block = own.block;
      if (!lights.sky) lights.sky = own.sky;
    }
    const std::uint8_t block_level = lights.block ? std::max(*lights.block, emission) : emission;
    std::uint8_t sky_level = emission;
    if (light_.sky) sky_level = std::max<std::uint8_t>(lights.sky.value_or(15), emission);
    return 16u * sky_level + block_level;
  }

  // Whether loaded full blocks on all six sides drop every quad of the block: the common case of
  // buried stone, decided once instead of per quad.
  bool buried(std::int32_t x, std::int32_t y, std::int32_t z, const MeshStateInfo& info) {
    return info.all_quads_culled && surrounded(x & 15, y & 15, z & 15);
  }
  // Whether full blocks stand on all six sides of a cell; a missing neighbour is not full.
  bool surrounded(std::int32_t lx, std::int32_t ly, std::int32_t lz) {
    if (!shell_ready_) build_shell();
    const std::uint32_t row = full_rows_[row_index(ly, lz)];
    const std::uint32_t bit = 1u << (lx + 1);
    return (row & bit << 1) && (row & bit >> 1) && (full_rows_[row_index(ly - 1, lz)] & bit) &&
           (full_rows_[row_index(ly + 1, lz)] & bit) && (full_rows_[row_index(ly, lz - 1)] & bit) &&
           (full_rows_[row_index(ly, lz + 1)] & bit);
  }

 private:
  // The tints a block's quads ask for, each looked up once per block: a colour map blends neighbours.
  using QuadTints = std::array<std::optional<std::array<float, 3>>, 4>;
  std::array<float, 3> quad_tint(const MeshStateInfo& info, std::int32_t tint_index, std::int32_t x, std::int32_t y,
                                 std::int32_t z, QuadTints& tints) {
    if (tint_index < 0) return {1, 1, 1};
    const auto t = static_cast<std::size_t>(tint_index);
    if (t < tints.size() && tints[t]) return *tints[t];
    const std::array<float, 3> tint =
        biome_tint::block_tint(info, tint_index, IVec3{x, y, z}, world_, colors_, caches_);
    if (t < tints.size()) tints[t] = tint;
    return tint;
  }

  // A block whose quads the index lays out: the same quads, tints and lights as the general walk
  // below gives for the same pick, without going through the model's groups and sprites.
  Result<void> emit_laid_out(std::int32_t x, std::int32_t y, std::int32_t z, const MeshStateInfo& info,
                             std::uint32_t first, std::uint32_t count) {
    const MeshQuad* quads = index_.quads.data() + first;
    const std::uint8_t* culls = index_.quad_culls.data() + first;
    const std::array<float, 3> offset = relative(x, y, z);
    QuadTints tints{};
    // Bit d: the neighbour toward d is a loaded full block, which hides a quad culled toward it.
    const std::uint32_t hiding = hiding_neighbours(x & 15, y & 15, z & 15);
    for (std::uint32_t q = 0; q < count; ++q) {
      const std::uint8_t cull = culls[q];
      if (cull < 6 && (hiding >> cull & 1u)) continue;
      const MeshQuad& quad = quads[q];
      if (cull < 6 && info.glass && !drawn(x, y, z, cull, info)) continue;
      const float shade = face_shade(quad.shade_direction, nether_);
      const std::uint32_t light = focused_model_light(x, y, z, quad.light_step, quad.emission);
      const std::array<float, 3> tint = quad_tint(info, quad.tint_index, x, y, z, tints);
      std::array<ChunkVertex, 4> corners;
      for (std::size_t i = 0; i < 4; ++i) {
        const auto& c = quad.corners[i];
        corners[i] =
            ChunkVertex{{c[0] + offset[0], c[1] + offset[1], c[2] + offset[2]}, quad.uv[i], shade, tint, light};
      }
      push(corners, quad.translucent);
      if (over_limit()) return std::unexpected(vertex_limit());
    }
    return {};
  }

  Result<void> emit_model(std::int32_t x, std::int32_t y, std::int32_t z, const MeshStateInfo& info) {
    const BakedBlockstate& entry = *info.model;
    if (buried(x, y, z, info)) {
      // The pick's own errors still surface, as they would for a block whose quads are all dropped;
      // they do not depend on the position, so no draw is made for a block that draws nothing.
      if (!info.single_variants) LOAM_TRY(entry.selection.models.check_drawable());
      return {};
    }
    if (info.fixed_quads) return emit_laid_out(x, y, z, info, info.quads_first, info.quads_count);
    if (info.variant_quads) {
      LOAM_TRY(entry.selection.models.pick_weighted(blockstates::position_seed(x, y, z), chosen_));
      const MeshIndex::QuadRun run = index_.variants[info.quads_first + chosen_[0]];
      return emit_laid_out(x, y, z, info, run.first, run.count);
    }
    // Most blocks name one model per group; their pick needs no draw.
    if (info.single_variants) {
      chosen_.assign(entry.selection.models.groups().size(), 0);
    } else {
      LOAM_TRY(entry.selection.models.pick_weighted(blockstates::position_seed(x, y, z), chosen_));
    }
    const std::array<float, 3> offset = relative(x, y, z);
    QuadTints tints{};
    for (std::size_t part = 0; part < chosen_.size(); ++part) {
      const std::size_t pick = chosen_[part];
      if (part >= entry.selection.baked.size() || pick >= entry.selection.baked[part].size())
        return fail("invalid selected model");
      const BlockModel& model = entry.selection.baked[part][pick];
      if (part >= entry.sprites.size() || pick >= entry.sprites[part].size() ||
          entry.sprites[part][pick].size() != model.quads.size())
        return fail("model sprite was not put in atlas");
      const std::vector<QuadSprite>& sprites = entry.sprites[part][pick];
      const ResourceId& chosen_model = entry.selection.models.groups()[part][pick].model;
      const bool chest = chosen_model.ns == "loam" && chosen_model.path == "entity/chest";
      const std::size_t lid_start = info.chest_single ? 6 : 5;
      std::optional<std::uint64_t> lid_first;
      bool lid_translucent = false;
      for (std::size_t q = 0; q < model.quads.size(); ++q) {
        const ModelQuad& quad = model.quads[q];
        if (chest && q == lid_start) lid_first = opaque_.size();
        if (quad.cull_face.code < 6 && !drawn(x, y, z, quad.cull_face.code, info)) continue;
        const QuadSprite& sprite = sprites[q];
        if (!sprite.rect) return fail("model sprite was not put in atlas");
        const float shade = face_shade(sprite.shade_direction, nether_);
        const std::uint32_t light = model_light(x, y, z, sprite.light_step, quad.light_emission);
        const std::array<float, 3> tint = quad_tint(info, quad.tint_index, x, y, z, tints);
        std::array<ChunkVertex, 4> corners;
        for (std::size_t i = 0; i < 4; ++i) {
          const ModelVertex& c = quad.vertices[i];
          corners[i] =
              ChunkVertex{{c.x + offset[0], c.y + offset[1], c.z + offset[2]}, sprite.uv[i], shade, tint, light};
        }
        push(corners, sprite.translucent);
        if (chest && q >= lid_start && sprite.translucent) lid_translucent = true;
        if (over_limit()) return std::unexpected(vertex_limit());
      }
      if (chest && lid_first && !lid_translucent && info.facing) {
        chests_.push_back(ChestEntry{*info.facing, *lid_first, opaque_.size(), IVec3{x, y, z}, offset});
      }
    }
    return {};
  }

  Result<void> emit_banner(std::int32_t x, std::int32_t y, std::int32_t z, const BlockState& state,
                           const BlockTraits& traits, const BannerEntity& design) {
    const std::int32_t mix = static_cast<std::int32_t>(
        7u * static_cast<std::uint32_t>(x) + 9u * static_cast<std::uint32_t>(y) + 13u * static_cast<std::uint32_t>(z));
    std::int32_t m = mix % 100;
    if (m < 0) m += 100;
    const float f = static_cast<float>(m) / 100.0f;
    const auto geometry = banner_item::banner_block_geometry(state, traits, f);
    if (!geometry) return {};
    const auto composite = materials_.banner_sprites.find(design);
    if (composite == materials_.banner_sprites.end()) return fail("banner sprite missing");
    const ResourceId base = *ResourceId::parse(mesh_materials::kBannerBaseSprite);
    const std::uint32_t light =
        16u * (light_.sky ? light_.sky_at(x, y, z).value_or(15) : 0) + light_.block(x, y, z).value_or(0);
    const std::array<float, 3> offset = relative(x, y, z);
    const auto emit_part = [&](const std::vector<ModelFace>& faces, const ResourceId& sprite) -> Result<bool> {
      const auto rect = materials_.atlas ? materials_.atlas->sprite_uv(sprite) : std::nullopt;
      if (!rect) return fail("banner sprite was not put in atlas");
      const bool translucent = materials_.atlas->sprite_class(sprite) == kTranslucentSprite;
      for (const ModelFace& face : faces) {
        std::array<ChunkVertex, 4> corners;
        for (std::size_t i = 0; i < 4; ++i) {
          const ModelVertex& c = face.corners[i];
          corners[i] = ChunkVertex{
              {c.x + offset[0], c.y + offset[1], c.z + offset[2]}, atlas_uv(*rect, c.u, c.v), 1.0f, {1, 1, 1}, light};
        }
        push(corners, translucent);
        if (over_limit()) return fail("chunk exceeds the vertex rendering limit");
      }
      return translucent;
    };
    const bool fixed_translucent = LOAM_TRY(emit_part(geometry->fixed, base));
    (void)fixed_translucent;  // the fixed part's list does not decide the entry
    const std::uint64_t before = opaque_.size();
    const bool translucent = LOAM_TRY(emit_part(geometry->flag, composite->second));
    if (translucent) return {};
    const auto orientation = banner_item::banner_block_turn(state, traits);
    if (!orientation) return fail("invalid banner orientation");
    const bool wall = traits.has(BlockFlag::WallBanner);
    const Vec3 pivot =
        special_transformation::rotate(*orientation, wall ? Vec3{0, 0.8541667f, -0.4375f} : Vec3{0, 1.8333334f, -0.0f});
    const float c = banner_item::flag_cosine(f);
    banner_entries_.push_back(
        BannerEntry{*orientation,
                    before,
                    opaque_.size(),
                    IVec3{x, y, z},
                    {pivot.x + (offset[0] + 0.5f), pivot.y + offset[1], pivot.z + (offset[2] + 0.5f)},
                    (0.01f * c - 0.0125f) * 3.1415927f});
    return {};
  }

  Result<void> emit_fluid(std::int32_t x, std::int32_t y, std::int32_t z, const MeshStateInfo& info);

  const LoadedWorld& world_;
  const MeshMaterials& materials_;
  const MeshIndex& index_;
  FluidQuery fluids_;
  LightReader light_;
  IVec3 origin_;
  bool nether_;
  const BiomeColorMap& colors_;
  TintCaches& caches_;
  float atlas_width_ = 1;
  float atlas_height_ = 1;
  std::vector<std::size_t> chosen_;
  // The atlas rectangles of the water and lava sprites (still, flowing, overlay), looked up by name
  // at the first face that needs each.
  std::array<std::optional<std::optional<SpriteRect>>, 6> fluid_rects_{};
  const Section* section_ = nullptr;                                         // focused
  const std::array<std::uint8_t, kSectionLightBytes>* sky_light_ = nullptr;  // its light arrays
  const std::array<std::uint8_t, kSectionLightBytes>* block_light_ = nullptr;
  bool light_on_ = false;  // its chunk's
  IVec3 base_;             // its lowest corner
  bool shell_ready_ = false;
  std::array<bool, 6> face_unloaded_{};  // by direction: no section, or one without block data, there
  // Bit lx + 1 of row (ly + 1, lz + 1): the cell holds a full block, x -1 to 16, y and z -1 to 16.
  std::array<std::uint32_t, kShell * kShell> full_rows_{};
  std::array<std::uint16_t, 256> emit_rows_{};    // by ly * 16 + lz, bit lx: the cell draws something
  std::array<std::uint16_t, 256> hidden_rows_{};  // likewise: full blocks around it hide it whole
  PlainRun<ChunkVertex>& opaque_ = thread_vertex_run();
  PlainRun<TranslucentQuad>& translucent_ = thread_translucent_run();
  std::vector<ChestEntry> chests_;
  std::vector<BannerEntry> banner_entries_;
};

Result<void> Mesher::emit_fluid(std::int32_t x, std::int32_t y, std::int32_t z, const MeshStateInfo& info) {
  const FluidState::Fluid kind = info.fluid;
  const std::optional<FluidSprites>& sprites = kind == FluidState::Fluid::Water ? materials_.water : materials_.lava;
  if (!sprites) return fail("missing fluid materials");
  const std::array<float, 3> tint =
      kind == FluidState::Fluid::Lava
          ? std::array<float, 3>{1, 1, 1}
          : biome_tint::biome_tint_at(world_, colors_, caches_, {x, y, z}, ColorKind::Water);
  const std::int64_t X = x, Y = y, Z = z;
  const bool bottom = fluids_.fluid_face_visible(0, info.full_mask, X, Y, Z, kind);
  std::array<float, 4> h = fluids_.fluid_corner_heights(X, Y, Z, kind);  // NW, SW, SE, NE

  struct Face {
    std::uint8_t direction;
    std::uint8_t sprite;  // 0 still, 1 flowing, 2 overlay
    std::array<std::array<float, 3>, 4> positions;
    std::array<std::array<float, 2>, 4> uv;
  };
  std::array<Face, 6> faces{};
  std::size_t count = 0;

  bool top = true;
  if (fits(Y + 1)) {
    const Neighbour above = fluids_.block_class(X, Y + 1, Z);
    if (above == neighbour_of(kind)) top = false;
    if (above == Neighbour::Solid && h[0] >= 1 && h[1] >= 1 && h[2] >= 1 && h[3] >= 1) top = false;
  }
  if (top) {
    for (float& corner : h) corner -= 0.001f;
    Face face{1, 0, {{{0, h[0], 0}, {0, h[1], 1}, {1, h[2], 1}, {1, h[3], 0}}}, {}};
    const auto flow = fluids_.fluid_flow_direction(X, Y, Z, kind, info.fluid_amount);
    if (flow[0] == 0.0 && flow[1] == 0.0) {
      face.uv = {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}};
    } else {
      const float theta = static_cast<float>(std::atan2(flow[1], flow[0])) - 1.5707964f;
      const float s = std::sin(theta) * 0.25f;
      const float c = std::cos(theta) * 0.25f;
      face.sprite = 1;
      face.uv = {{{0.5f - c - s, 0.5f - c + s},
                  {0.5f - c + s, 0.5f + c + s},
                  {0.5f + c + s, 0.5f + c - s},
                  {0.5f + c - s, 0.5f - c - s}}};
    }
    faces[count++] = face;
  }
  if (bottom) {
    faces[count++] = Face{
        0, 0, {{{0, 0.001f, 0}, {1, 0.001f, 0}, {1, 0.001f, 1}, {0, 0.001f, 1}}}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}};
  }
  const float b = bottom ? 0.001f : 0.0f;
  const float nw = h[0], sw = h[1], se = h[2], ne = h[3];
  const std::array<Face, 4> sides{{
      {2, 1, {{{0, nw, 0.001f}, {1, ne, 0.001f}, {1, b, 0.001f}, {0, b, 0.001f}}}, {}},
      {3, 1, {{{1, se, 0.999f}, {0, sw, 0.999f}, {0, b, 0.999f}, {1, b, 0.999f}}}, {}},
      {4, 1, {{{0.001f, sw, 1}, {0.001f, nw, 0}, {0.001f, b, 0}, {0.001f, b, 1}}}, {}},
      {5, 1, {{{0.999f, ne, 0}, {0.999f, se, 1}, {0.999f, b, 1}, {0.999f, b, 0}}}, {}},
  }};
  for (Face side : sides) {
    const std::uint8_t d = side.direction;
    if (!fluids_.fluid_face_visible(d, info.full_mask, X, Y, Z, kind)) continue;
    side.uv = {
        {{0, (1 - side.positions[0][1]) * 0.5f}, {0.5f, (1 - side.positions[1][1]) * 0.5f}, {0.5f, 0.5f}, {0, 0.5f}}};
    if (kind == FluidState::Fluid::Water) {
      const std::int64_t nx = X + kSteps[d][0], nz = Z + kSteps[d][2];
      if (const MeshStateInfo* other = fluids_.info_at(nx, Y, nz); other && other->fluid_overlay) side.sprite = 2;
    }
    faces[count++] = side;
  }

  const std::array<float, 3> offset = relative(x, y, z);
  for (std::size_t i = 0; i < count; ++i) {
    const Face& face = faces[i];
    const std::uint8_t slot = face.sprite == 0 ? 0 : face.sprite == 2 && sprites->overlay ? 2 : 1;
    std::optional<std::optional<SpriteRect>>& cached = fluid_rects_[static_cast<std::size_t>(kind) * 3u + slot];
    if (!cached) {
      const ResourceId& sprite = slot == 0 ? sprites->still : slot == 2 ? *sprites->overlay : sprites->flow;
      cached = materials_.atlas ? materials_.atlas->sprite_uv(sprite) : std::nullopt;
    }
    const std::optional<SpriteRect>& rect = *cached;
    if (!rect) return fail("fluid sprite was not put in atlas");
    const float shade = face_shade(face.direction, nether_);
    std::int64_t ya = face.direction == 0 ? Y - 1 : Y;
    if (!fits(ya)) ya = Y;
    std::optional<std::uint8_t> block, sky;
    for (const std::int64_t sample : {ya, ya + 1}) {
      if (!fits(sample)) continue;
      const BlockReader::Lights lights = light_.reader.lights_at(X, sample, Z);
      if (lights.block) block = std::max<std::uint8_t>(block.value_or(0), *lights.block);
      if (lights.sky) sky = std::max<std::uint8_t>(sky.value_or(0), *lights.sky);
    }
    const std::uint8_t floor = kind == FluidState::Fluid::Lava ? 15 : 0;
    const std::uint8_t block_level = std::max<std::uint8_t>(block.value_or(floor), floor);
    const std::uint8_t sky_level = light_.sky ? sky.value_or(15) : 0;
    const std::uint32_t light = 16u * sky_level + block_level;
    std::array<ChunkVertex, 4> corners;
    for (std::size_t c = 0; c < 4; ++c) {
      const auto& p = face.positions[c];
      corners[c] = ChunkVertex{{p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]},
                               atlas_uv(*rect, face.uv[c][0], face.uv[c][1]),
                               shade,
                               tint,
                               light};
    }
    push(corners, sprites->translucent);
    if (over_limit()) return std::unexpected(vertex_limit());
  }
  return {};
}

}  // namespace

float face_shade(std::uint8_t direction, bool nether_lighting) {
  switch (direction) {
    case 0: return nether_lighting ? 0.9f : 0.5f;
    case 1: return nether_lighting ? 0.9f : 1.0f;
    case 2:
    case 3: return 0.8f;
    case 4:
    case 5: return 0.6f;
    default: return 1.0f;
  }
}

std::array<ChunkVertex, 6> quad_vertices(const std::array<ChunkVertex, 4>& c) {
  return {c[0], c[1], c[2], c[0], c[2], c[3]};
}

TranslucentQuad translucent_quad(const std::array<ChunkVertex, 4>& corners) {
  TranslucentQuad quad;
  quad.vertices = quad_vertices(corners);
  std::array<float, 3> sum{0, 0, 0};
  for (const ChunkVertex& v : quad.vertices)
    for (std::size_t k = 0; k < 3; ++k) sum[k] += v.position[k];
  for (std::size_t k = 0; k < 3; ++k) quad.centre[k] = sum[k] / 6.0f;
  return quad;
}

// ---- Fluids ------------------------------------------------------------------------------------------

BlockReader::Column BlockReader::column_at(ChunkPos pos, std::int32_t section_y) const {
  const auto found = world_.chunks.find(pos);
  if (found == world_.chunks.end() || !found->second) return {};
  return column_of(found->second.get(), section_y);
}

BlockReader::Column BlockReader::column_of(const Chunk* chunk, std::int32_t section_y) {
  if (!chunk) return {};
  Column column{true, chunk, nullptr};
  if (section_y >= LoadedWorld::kMinSectionY && section_y <= LoadedWorld::kMaxSectionY) {
    const auto section = chunk->sections.find(static_cast<std::int8_t>(section_y));
    if (section != chunk->sections.end()) column.section = section->second.get();
  }
  return column;
}

void BlockReader::focus(const Chunk* chunk, ChunkPos pos, std::int32_t section_y, const Section* section) {
  chunk_ = chunk;
  pos_ = pos;
  section_y_ = section_y;
  section_ = section;
  focused_states_ = section && section->states ? section->states.get() : nullptr;
  focused_ = true;
  const auto own = [&](std::int32_t sy) -> const Section* {
    if (!chunk || sy < LoadedWorld::kMinSectionY || sy > LoadedWorld::kMaxSectionY) return nullptr;
    const auto found = chunk->sections.find(static_cast<std::int8_t>(sy));
    return found == chunk->sections.end() ? nullptr : found->second.get();
  };
  below_ = own(section_y - 1);
  above_ = own(section_y + 1);
  // The sections of one chunk come one after another: its neighbours are looked up in the world's map
  // once for all of them. Chunk coordinates stay inside the mesher's checked range, so the neighbours'
  // do not overflow.
  if (!side_chunks_for_ || *side_chunks_for_ != pos) {
    const auto loaded = [&](ChunkPos at) -> const Chunk* {
      const auto found = world_.chunks.find(at);
      return found == world_.chunks.end() ? nullptr : found->second.get();
    };
    side_chunks_ = {loaded({pos.x - 1, pos.z}), loaded({pos.x + 1, pos.z}), loaded({pos.x, pos.z - 1}),
                    loaded({pos.x, pos.z + 1})};
    side_chunks_for_ = pos;
  }
  for (std::size_t side = 0; side < sides_.size(); ++side) sides_[side] = column_of(side_chunks_[side], section_y);
}

const Section* BlockReader::section_toward(std::uint8_t d) const {
  if (d == 0) return below_;
  if (d == 1) return above_;
  // Sides in the order west, east, north, south.
  static constexpr std::array<std::size_t, 6> kSide = {0, 0, 2, 3, 0, 1};
  const Column& side = sides_[kSide[d]];
  return side.loaded ? side.section : nullptr;
}

std::pair<const Chunk*, const Section*> BlockReader::locate(std::int64_t x, std::int64_t y, std::int64_t z) const {
  if (!fits(x) || !fits(y) || !fits(z)) return {};
  const std::int64_t sy = y >> 4;
  if (sy < LoadedWorld::kMinSectionY || sy > LoadedWorld::kMaxSectionY) return {};
  const std::int64_t cx = x >> 4, cz = z >> 4;
  if (focused_) {
    if (cx == pos_.x && cz == pos_.z) {
      if (sy == section_y_) return {chunk_, section_};
      if (sy == section_y_ - 1) return {chunk_, below_};
      if (sy == section_y_ + 1) return {chunk_, above_};
    } else if (sy == section_y_) {
      const Column* side = cz == pos_.z   ? (cx == pos_.x - 1   ? &sides_[0]
                                             : cx == pos_.x + 1 ? &sides_[1]
                                                                : nullptr)
                           : cx == pos_.x ? (cz == pos_.z - 1   ? &sides_[2]
                                             : cz == pos_.z + 1 ? &sides_[3]
                                                                : nullptr)
                                          : nullptr;
      if (side) return side->loaded ? std::pair{side->chunk, side->section} : std::pair<const Chunk*, const Section*>{};
    }
  }
  const Column column =
      column_at({static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)}, static_cast<std::int32_t>(sy));
  if (!column.loaded) return {};
  return {column.chunk, column.section};
}

std::optional<BlockStateId> BlockReader::state_elsewhere(std::int64_t x, std::int64_t y, std::int64_t z) const {
  const auto [chunk, section] = locate(x, y, z);
  if (!section || !section->states) return std::nullopt;
  return (*section->states)[Section::block_index(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                                 static_cast<std::int32_t>(z))];
}

std::optional<std::uint8_t> BlockReader::light_at(std::int64_t x, std::int64_t y, std::int64_t z,
                                                  std::uint8_t kind) const {
  const auto [chunk, section] = focused_ && in_focus(x, y, z) ? std::pair{chunk_, section_} : locate(x, y, z);
  if (!section) return std::nullopt;
  const auto ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y), iz = static_cast<std::int32_t>(z);
  if (kind != 0) {
    if (!section->sky_light) return std::nullopt;
    return Section::nibble(*section->sky_light, ix, iy, iz);
  }
  if (section->block_light) return Section::nibble(*section->block_light, ix, iy, iz);
  if (chunk->light_on) return 0;
  return std::nullopt;
}

BlockReader::Lights BlockReader::lights_at(std::int64_t x, std::int64_t y, std::int64_t z) const {
  const auto [chunk, section] = focused_ && in_focus(x, y, z) ? std::pair{chunk_, section_} : locate(x, y, z);
  if (!section) return {};
  const auto ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y), iz = static_cast<std::int32_t>(z);
  Lights out;
  if (section->sky_light) out.sky = Section::nibble(*section->sky_light, ix, iy, iz);
  if (section->block_light) {
    out.block = Section::nibble(*section->block_light, ix, iy, iz);
  } else if (chunk->light_on) {
    out.block = 0;
  }
  return out;
}

const MeshStateInfo* FluidQuery::info_at(std::int64_t x, std::int64_t y, std::int64_t z) const {
  const auto id = reader_.state_at(x, y, z);
  if (!id) return nullptr;
  static const MeshStateInfo kPlain;
  return *id < index_.states.size() ? &index_.states[*id] : &kPlain;
}

FluidViewState::Kind FluidQuery::block_class(std::int64_t x, std::int64_t y, std::int64_t z) const {
  return neighbour_class(info_at(x, y, z));
}

float FluidQuery::fluid_height_at(std::int64_t x, std::int64_t y, std::int64_t z, FluidState::Fluid fluid) const {
  const MeshStateInfo* info = info_at(x, y, z);
  const Neighbour cls = neighbour_class(info);
  if (cls == Neighbour::Solid) return -1;
  if (cls != neighbour_of(fluid)) return 0;
  if (fits(y + 1) && block_class(x, y + 1, z) == neighbour_of(fluid)) return 1;
  return static_cast<float>(info->fluid_amount) / 9.0f;
}

std::array<float, 4> FluidQuery::fluid_corner_heights(std::int64_t x, std::int64_t y, std::int64_t z,
                                                      FluidState::Fluid fluid) const {
  const float own = fluid_height_at(x, y, z, fluid);
  if (own >= 1) return {1, 1, 1, 1};
  const auto at = [&](std::int64_t dx, std::int64_t dz) -> float {
    if (!fits(x + dx) || !fits(z + dz)) return 0;
    return fluid_height_at(x + dx, y, z + dz, fluid);
  };
  const float n = at(0, -1), s = at(0, 1), e = at(1, 0), w = at(-1, 0);
  const auto corner = [&](float ns, float ew, std::int64_t dx, std::int64_t dz) -> float {
    if (ns >= 1 || ew >= 1) return 1;
    float sum = 0, weight = 0;
    const auto add = [&](float h) {
      if (h >= 0.8f) {
        sum += 10 * h;
        weight += 10;
      } else if (h >= 0) {
        sum += h;
        weight += 1;
      }
    };
    if (ns > 0 || ew > 0) {
      const float d = at(dx, dz);
      if (d >= 1) return 1;
      add(d);
    }
    add(own);
    add(ew);
    add(ns);
    return weight > 0 ? sum / weight : 0;
  };
  return {corner(n, w, -1, -1), corner(s, w, -1, 1), corner(s, e, 1, 1), corner(n, e, 1, -1)};
}

std::array<double, 2> FluidQuery::fluid_flow_direction(std::int64_t x, std::int64_t y, std::int64_t z,
                                                       FluidState::Fluid fluid, std::uint8_t amount) const {
  const float own = static_cast<float>(amount) / 9.0f;
  double fx = 0, fz = 0;
  constexpr std::array<std::array<std::int32_t, 2>, 4> kSides = {{{0, -1}, {1, 0}, {0, 1}, {-1, 0}}};
  for (const auto& [dx, dz] : kSides) {
    const std::int64_t nx = x + dx, nz = z + dz;
    if (!fits(nx) || !fits(nz)) continue;
    const MeshStateInfo* info = info_at(nx, y, nz);
    float g = 0;
    if (info && info->fluid != FluidState::Fluid::None) {
      if (info->fluid != fluid) continue;
      g = own - static_cast<float>(info->fluid_amount) / 9.0f;
    } else if (info && info->full_cube) {
      continue;
    } else {
      if (!fits(y - 1)) continue;
      const MeshStateInfo* below = info_at(nx, y - 1, nz);
      if (!below || below->fluid != fluid) continue;
      g = own - (static_cast<float>(below->fluid_amount) / 9.0f - 0.8888889f);
    }
    fx += static_cast<double>(g * static_cast<float>(dx));
    fz += static_cast<double>(g * static_cast<float>(dz));
  }
  const double length = std::sqrt(fx * fx + fz * fz);
  if (length < 0.0001) return {0, 0};
  return {fx / length, fz / length};
}

bool FluidQuery::fluid_face_visible(std::uint8_t direction, std::uint8_t own_full_mask, std::int64_t x, std::int64_t y,
                                    std::int64_t z, FluidState::Fluid fluid) const {
  if (own_full_mask & (1u << direction)) return false;
  const Neighbour cls = block_class(x + kSteps[direction][0], y + kSteps[direction][1], z + kSteps[direction][2]);
  return cls != neighbour_of(fluid) && cls != Neighbour::Solid;
}

// ---- The mesher ----------------------------------------------------------------------------------------

namespace {

// A section of one state that draws nothing, most often a sky of air, needs neither its neighbours
// nor its culling shell: the sky of a world is passed over after one look at its first state and one
// comparison of the array with itself one element on.
bool draws_nothing(const std::array<BlockStateId, kSectionBlocks>& states, const MeshIndex& index) {
  const BlockStateId first = states[0];
  if (first < index.flags.size() && (index.flags[first] & MeshIndex::kEmits)) return false;
  return std::memcmp(states.data(), states.data() + 1, (states.size() - 1) * sizeof(BlockStateId)) == 0;
}

}  // namespace

Result<ChunkMeshLists> mesh_chunk_blocks_and_fluids(const LoadedWorld& world, const MeshMaterials& materials,
                                                    ChunkPos chunk, IVec3 origin, std::uint8_t biome_blend,
                                                    const BannerEntityMap* banners) {
  if (chunk.x < -kMaxChunkCoordinate - 1 || chunk.x > kMaxChunkCoordinate)
    return fail("chunk X is outside the supported block range");
  if (chunk.z < -kMaxChunkCoordinate - 1 || chunk.z > kMaxChunkCoordinate)
    return fail("chunk Z is outside the supported block range");
  // A copy of the materials holds other map nodes than its shared index was built for.
  std::optional<MeshIndex> local;
  const MeshIndex* index = materials.index.get();
  if (!index || index->built_for != mesh_materials::index_anchor(materials)) {
    local = mesh_materials::build_index(world, materials);
    index = &*local;
  }
  Mesher mesher(world, materials, *index, origin, biome_blend);
  mesher.open_window(chunk);
  const auto found = world.chunks.find(chunk);
  if (found != world.chunks.end() && found->second) {
    for (const auto& [sy, section] : found->second->sections) {
      if (!section || !section->states || draws_nothing(*section->states, *index)) continue;
      mesher.focus(found->second.get(), chunk, sy, section.get());
      const auto& states = *section->states;
      const bool any_banner = banners && !banners->empty();
      for (std::int32_t ly = 0; ly < 16; ++ly) {
        const std::int32_t y = 16 * std::int32_t{sy} + ly;
        for (std::int32_t lz = 0; lz < 16; ++lz) {
          const std::int32_t z = 16 * chunk.z + lz;
          for (std::uint32_t cells = mesher.drawn_cells(ly, lz, any_banner); cells != 0; cells &= cells - 1) {
            const auto lx = static_cast<std::int32_t>(std::countr_zero(cells));
            LOAM_TRY(mesher.block(16 * chunk.x + lx, y, z, states[static_cast<std::size_t>(ly * 256 + lz * 16 + lx)],
                                  banners));
          }
        }
      }
    }
  }
  return mesher.finish();
}

}  // namespace loam::chunk_mesher
