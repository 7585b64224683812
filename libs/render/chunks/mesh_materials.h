#pragma once

// Block model baking: what one world snapshot uses (block states, biomes, banner designs) turned into the
// materials the chunk mesher draws from, with a fallback and an issue text for every broken asset.
// Chests get their base, lid and latch boxes from the chest entity texture as an extra model part.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "gamedata/client/blockstates.h"
#include "gamedata/dimensions/biomes.h"
#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/dimensions/inline_dimension.h"
#include "models/block_model.h"
#include "models/sprites.h"
#include "render/items/banner_block_entities.h"
#include "resources/game_resources.h"
#include "world/block_state.h"
#include "world/light_lightmap.h"
#include "world/loaded.h"

namespace loam {

// A deterministic order of banner designs, by base colour and then layer by layer.
struct BannerDesignOrder {
  bool operator()(const BannerEntity& a, const BannerEntity& b) const;
};
using BannerDesignSet = std::set<BannerEntity, BannerDesignOrder>;

struct FluidSprites {
  ResourceId still;
  ResourceId flow;
  std::optional<ResourceId> overlay;
  bool translucent = false;  // some sprite has partially transparent pixels
  friend bool operator==(const FluidSprites&, const FluidSprites&) = default;
};

// What the mesher and the lightmap take from the dimension type.
struct MeshLighting {
  DimensionLighting lighting;
  bool has_sky_light = true;
  CardinalLight cardinal_light = CardinalLight::Default;
  std::optional<bool> has_ceiling;
  friend bool operator==(const MeshLighting&, const MeshLighting&) = default;
};

// What the mesher needs of one quad's sprite, looked up once per bake instead of once per drawn quad.
struct QuadSprite {
  std::optional<SpriteRect> rect;  // none: the sprite is not in the atlas
  bool translucent = false;        // force translucent, or a sprite with partially transparent pixels
  // The corners' atlas coordinates, and the quad's shade direction and the step (a direction, 255
  // none) to the block whose light it takes: what every drawn copy of the quad would compute again.
  std::array<std::array<float, 2>, 4> uv{};
  std::uint8_t shade_direction = 255;
  std::uint8_t light_step = 255;
};

// One baked block state: the chosen model groups with a baked model per variant, and which of its six
// faces (down, up, north, south, west, east) opaque geometry covers completely. `sprites` runs
// parallel to `selection.baked`, one entry per quad.
struct BakedBlockstate {
  BlockstateSelection selection;
  std::array<bool, 6> full{};
  bool full_cube = false;
  std::vector<std::vector<std::vector<QuadSprite>>> sprites;
};

// Tint kinds of the block tint rules.
enum class TintKind : std::uint8_t { White, Grass, Foliage, DryFoliage, Water, Fixed };

// The mesher's dense view of one block state, by id: what the ordered maps hold, and the name rules
// that would otherwise compare texts for every block.
// First what the walk reads for every block it draws: the entry's first 32 bytes, which its alignment
// keeps inside one cache line.
struct alignas(32) MeshStateInfo {
  const BakedBlockstate* model = nullptr;
  FluidState::Fluid fluid = FluidState::Fluid::None;
  std::uint8_t fluid_amount = 0;
  std::uint8_t full_mask = 0;  // bit d: face d full
  bool full_cube = false;
  // Every group holds one valid variant: the weighted pick can only choose index 0 of each.
  bool single_variants = false;
  // Every quad of every model has a cull face, so full blocks on all six sides hide the whole block.
  bool all_quads_culled = false;
  bool glass = false;  // culls faces against blocks of its own name
  // Whether the state draws from the index's `quads`, and which.
  bool fixed_quads = false;
  std::uint32_t quads_first = 0;
  std::uint32_t quads_count = 0;
  // Or draws the quads of the variant its pick chooses: `quads_first` is then its first entry of the
  // index's `variants`, `quads_count` the number of variants.
  bool variant_quads = false;
  TintKind tint0 = TintKind::White;  // tint index 0
  TintKind tint1 = TintKind::White;  // tint index 1
  bool tint_below = false;           // the upper half of a two-block plant takes the colour below
  std::uint32_t name = 0;            // equal names, equal numbers
  bool fluid_overlay = false;        // water sides facing it take the overlay sprite
  bool chest_single = false;
  std::array<float, 3> fixed_tint{1, 1, 1};
  // A copy, not a pointer into the world's state: the index outlives the snapshot it was built from
  // whenever the next snapshot bakes to the same materials.
  std::optional<std::string> facing;
};

// One quad of a block's chosen variant, laid out for the mesher's walk: its model corners, atlas
// coordinates and the per-quad rules that the baked model, its sprites and its quad keep apart.
struct MeshQuad {
  std::array<std::array<float, 3>, 4> corners{};  // x, y, z of the model's corners
  std::array<std::array<float, 2>, 4> uv{};
  std::int32_t tint_index = -1;
  std::uint8_t cull = 255;  // a direction, 255 none
  std::uint8_t shade_direction = 255;
  std::uint8_t light_step = 255;
  std::uint8_t emission = 0;
  bool translucent = false;
};

struct MeshIndex {
  std::vector<MeshStateInfo> states;  // by BlockStateId
  // The quads of the states whose every group has one variant, none of them a chest, every quad
  // with its sprite in the atlas: drawn straight from here, in the order of the groups and quads.
  std::vector<MeshQuad> quads;
  // The states of one weighted group (a block turned at random) whose every variant could be laid out
  // so: the run of `quads` of each variant, found after the pick.
  struct QuadRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
  };
  std::vector<QuadRun> variants;
  // Each quad's cull direction beside `quads`, packed: most quads of a walk are hidden by their cull
  // alone, and are dropped without reading the rest of the quad.
  std::vector<std::uint8_t> quad_culls;
  // One byte per state beside `states`: the mesher's per-block and per-neighbour tests read only these,
  // which keeps the walk over a section inside a few cache lines.
  static constexpr std::uint8_t kEmits = 1;     // a model or a fluid
  static constexpr std::uint8_t kFullCube = 2;  // hides every face against it
  // Draws nothing once full blocks surround it: every quad of every variant has a cull face, its pick
  // cannot fail and it holds no fluid.
  static constexpr std::uint8_t kHiddenWhenBuried = 4;
  std::vector<std::uint8_t> flags;
  std::map<std::string, std::uint32_t, std::less<>> names;
  // The map node the index was built against: a copied `MeshMaterials` holds other nodes and gets
  // its index rebuilt by the mesher.
  const void* built_for = nullptr;
};

struct MeshMaterials {
  std::vector<std::string> issues;
  std::optional<FluidSprites> water;
  std::optional<FluidSprites> lava;
  MeshLighting lighting;
  Shared<Atlas> atlas;
  Shared<std::map<std::string, BiomeColors, std::less<>>> biome_colors;
  Shared<Lightmap> lightmap;
  Shared<DimensionLighting> lighting_parameters;
  std::map<BlockStateId, BakedBlockstate> models;
  std::map<BlockStateId, FluidState> fluids;
  std::map<BannerEntity, ResourceId, BannerDesignOrder> banner_sprites;
  Shared<MeshIndex> index;
};

namespace mesh_materials {

// The threads a bake starts beside its caller's.
inline constexpr std::string_view kBakeHelperThread = "voxelmoor-bake-helper";
inline constexpr std::string_view kChestModel = "loam:entity/chest";
inline constexpr std::string_view kBannerBaseSprite = "voxelmoor:entity/banner/banner_base";
inline constexpr std::uint32_t kColormapSide = 256;
inline constexpr std::uint64_t kColormapBytes = 4ull * 1024 * 1024;

// The block states' models and the atlas's textures are worked out on up to `workers` threads (the
// caller's among them); the materials do not depend on the count.
Result<MeshMaterials> bake_block_models(const LoadedWorld& world, const GameResources& resources,
                                        std::uint32_t texture_size_limit, const std::set<BlockStateId>& states,
                                        const std::set<std::uint32_t>& biomes, const BannerDesignSet& banners,
                                        const DimensionTypeSource& dimension = Unspecified{}, std::size_t workers = 1);

// The fallback of a dimension whose type cannot be read.
MeshLighting fallback_lighting(std::string_view dimension_id);
LightmapParams lightmap_params(const DimensionLighting& lighting);

// None, with one issue appended, when the colormap is absent, unreadable or not 256 x 256.
std::optional<Colormap> load_colormap(const GameResources& resources, std::string_view name,
                                      std::vector<std::string>& issues);
// Lava's sprites for anything but water.
Result<FluidSprites> resolve_fluid_sprites(FluidState::Fluid fluid, const Atlas& atlas);

// Appends the faces of one chest box (pixels of a south-facing chest, texture pixels of the 64 x 64
// texture), turned to `facing`, leaving out `skipped` (a direction code, or 255 for none).
void add_chest_box(std::vector<ModelQuad>& quads, const ResourceId& sprite, std::string_view facing,
                   std::array<float, 3> from, std::array<float, 3> size, std::array<float, 2> texture_origin,
                   std::uint8_t skipped);

// Fills each entry's quad sprites, full faces and the dense index from the maps and the atlas; the bake
// calls it, and so must anything that builds or edits materials by hand.
void index_materials(const LoadedWorld& world, MeshMaterials& materials);
MeshIndex build_index(const LoadedWorld& world, const MeshMaterials& materials);
const void* index_anchor(const MeshMaterials& materials);

// "{name} {\"key\": \"value\", ...}: {error}".
std::string block_issue(const BlockState& state, const Error& error);

}  // namespace mesh_materials
}  // namespace loam
