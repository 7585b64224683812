#include "render/chunks/mesh_materials.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <tuple>
#include <utility>

#include "models/texture_source.h"
#include "platform/parallel.h"
#include "resources/png.h"
#include "world/block_traits.h"

namespace loam {

// Orders designs by base color and then layer by layer, so two banners compare equal when these
// match, whatever else they hold. If the layers of one are the beginning of the other's, the
// shorter list comes first.
bool BannerDesignOrder::operator()(const BannerEntity& a, const BannerEntity& b) const {
  if (a.base_color != b.base_color) return a.base_color < b.base_color;
  return std::lexicographical_compare(a.patterns.begin(), a.patterns.end(), b.patterns.begin(), b.patterns.end(),
                                      [](const BannerPatternLayer& x, const BannerPatternLayer& y) {
                                        // Both ties must list the same fields in the same order,
                                        // or the comparison stops being a strict weak ordering and
                                        // the sorted containers built on it break.
                                        return std::tie(x.is_inline, x.text, x.color) <
                                               std::tie(y.is_inline, y.text, y.color);
                                      });
}

namespace mesh_materials {
namespace {

constexpr std::string_view kMissingModel = "loam:block/missing";
constexpr std::string_view kCompositePrefix = "loam:entity/banner/composite_";
// Tolerance in block units, where a block spans 0 to 1. It absorbs the rounding of rotated or
// scaled corners when a quad is tested for covering a whole face.
constexpr float kPlaneEpsilon = 1e-5f;

// Blocks that are never drawn as models, whatever their state.
bool invisible(const BlockTraits& traits) {
  return traits.has(BlockFlag::Air) || traits.is(NamedBlock::StructureVoid) || traits.is(NamedBlock::Barrier) ||
         traits.is(NamedBlock::Light);
}

// For ids spelled out in the code, where a parse failure is a programming error: it ends the
// program instead of returning an error. Ids taken from world data go through ResourceId::parse
// and LOAM_TRY instead.
ResourceId fixed_id(std::string_view text) {
  auto id = ResourceId::parse(text);
  if (!id) fatal(fmt::format("built-in id {} does not parse", text));
  return std::move(*id);
}

BlockstateVariant plain_variant(std::string_view model) {
  BlockstateVariant variant;
  variant.model = fixed_id(model);
  return variant;
}

// Builds one group of one variant and one baked part of one model. The two lists are parallel:
// baked[part][pick] is the geometry of groups[part][pick], and lay_out_variant relies on that.
BlockstateSelection single_model(const BlockstateVariant& variant, const BlockModel& model) {
  BlockstateSelection selection;
  selection.models = BlockstateModels({{variant}}, false);
  selection.baked.push_back({model});
  return selection;
}

// The chest part of a chest state, or the reason the state is no valid chest.
Result<BlockstateSelection> chest_part(const BlockState& state, const BlockTraits& traits) {
  const auto& properties = state.properties;
  const auto facing = properties.find("facing");
  if (facing == properties.end() ||
      (facing->second != "north" && facing->second != "south" && facing->second != "west" && facing->second != "east"))
    return fail("invalid chest facing");
  const auto waterlogged = properties.find("waterlogged");
  // The count of three works together with the three lookups: once facing, waterlogged and type
  // are all found, a size of 3 proves that there is no further property.
  if (properties.size() != 3 || waterlogged == properties.end() ||
      (waterlogged->second != "true" && waterlogged->second != "false"))
    return fail("invalid chest block state");
  const auto type = properties.find("type");
  if (type == properties.end() || (type->second != "single" && type->second != "left" && type->second != "right"))
    return fail("invalid chest type");

  const bool trapped = traits.is(NamedBlock::TrappedChest);
  const std::string_view suffix = type->second == "single" ? "" : type->second == "left" ? "_left" : "_right";
  const ResourceId sprite =
      LOAM_TRY(ResourceId::parse(fmt::format("voxelmoor:entity/chest/{}{}", trapped ? "trapped" : "normal", suffix)));
  struct Box {
    std::array<float, 3> from, size;
    std::array<float, 2> texture;
  };
  // Boxes in sixteenths of a block, for a chest whose front looks south: the body, the lid and the
  // latch at z 15 to 16. The texture pair is the pixel where the box's unwrapped faces start on a
  // 64 x 64 sheet.
  std::array<Box, 3> boxes;
  std::uint8_t skipped = Direction::None;
  if (type->second == "single") {
    // The body reaches from (1, 0, 1) to (15, 10, 15) and the lid from y 9 to y 14, so the two
    // overlap by one sixteenth.
    boxes = {{{{1, 0, 1}, {14, 10, 14}, {0, 19}}, {{1, 9, 1}, {14, 5, 14}, {0, 0}}, {{7, 7, 15}, {2, 4, 1}, {0, 0}}}};
  } else if (type->second == "left") {
    boxes = {{{{0, 0, 1}, {15, 10, 14}, {0, 19}}, {{0, 9, 1}, {15, 5, 14}, {0, 0}}, {{0, 7, 15}, {1, 4, 1}, {0, 0}}}};
    // A left half runs to x = 0, where it meets its partner, so the west side is left out of its
    // boxes. The side is named as it lies before the turn to the chest's facing.
    skipped = Direction::West;
  } else {
    boxes = {{{{1, 0, 1}, {15, 10, 14}, {0, 19}}, {{1, 9, 1}, {15, 5, 14}, {0, 0}}, {{15, 7, 15}, {1, 4, 1}, {0, 0}}}};
    // The mirror case: the right half runs to x = 16 and drops its east side.
    skipped = Direction::East;
  }
  BlockModel model;
  model.ambient_occlusion = false;
  for (const Box& box : boxes)
    add_chest_box(model.quads, sprite, facing->second, box.from, box.size, box.texture, skipped);
  return single_model(plain_variant(kChestModel), model);
}

// Whether `quad` covers the whole face `d` of the block with opaque pixels.
bool covers_face(const ModelQuad& quad, std::uint8_t d, const Atlas& atlas) {
  // A quad counts only if it is both culled by and shaded for this face. Otherwise it may stay
  // visible when the neighbor is solid, or belong to another side.
  if (quad.cull_face.code != d || quad.shade_direction.code != d) return false;
  if (quad.texture.force_translucent || atlas.sprite_class(quad.texture.sprite) != kOpaqueSprite) return false;
  const auto near = [](float value, float target) { return std::fabs(value - target) <= kPlaneEpsilon; };
  // Direction codes come in pairs: 0 and 1 lie on y, 2 and 3 on z, 4 and 5 on x. The odd code of a
  // pair is the side at coordinate 1, the even one the side at 0.
  const std::size_t axis = d <= 1 ? 1 : d <= 3 ? 2 : 0;
  const float plane = (d == 1 || d == 3 || d == 5) ? 1.0f : 0.0f;
  const std::array<std::size_t, 2> others = axis == 1   ? std::array<std::size_t, 2>{0, 2}
                                            : axis == 2 ? std::array<std::size_t, 2>{0, 1}
                                                        : std::array<std::size_t, 2>{1, 2};
  // One bit for each corner of the unit square that has been met. The corners (0,0), (1,0), (0,1)
  // and (1,1) have codes 0 to 3 and set bits 1, 2, 4 and 8, so 0xF means all four were there. A
  // quad with two corners in one place leaves a bit clear and is refused.
  unsigned seen = 0;
  for (const ModelVertex& corner : quad.vertices) {
    const std::array<float, 3> p{corner.x, corner.y, corner.z};
    if (!near(p[axis], plane)) return false;
    unsigned code = 0;
    for (std::size_t k = 0; k < 2; ++k) {
      const float value = p[others[k]];
      if (near(value, 1.0f)) {
        code |= 1u << k;
      } else if (!near(value, 0.0f)) {
        return false;
      }
    }
    seen |= 1u << code;
  }
  return seen == 0xF;
}

// Sets flags but clears none, so the caller resets entry.full first. A face has to be covered by a
// single quad; two halves that together fill it do not count.
void mark_full_faces(BakedBlockstate& entry, const Atlas& atlas) {
  for (std::uint8_t d = 0; d < 6; ++d) {
    for (const std::vector<BlockModel>& part : entry.selection.baked) {
      // all_of is true for an empty list, so without this skip a part with no models would mark
      // all six faces as full.
      if (part.empty()) continue;
      // Which variant is drawn depends on the pick, so a part covers the face only if each of its
      // variants does. One such part is enough, as the parts are drawn together.
      const bool every = std::all_of(part.begin(), part.end(), [&](const BlockModel& model) {
        return std::any_of(model.quads.begin(), model.quads.end(),
                           [&](const ModelQuad& quad) { return covers_face(quad, d, atlas); });
      });
      if (every) {
        entry.full[d] = true;
        break;
      }
    }
  }
  entry.full_cube = std::all_of(entry.full.begin(), entry.full.end(), [](bool full) { return full; });
}

// An unsigned whole number with an optional leading "+", or none.
std::optional<std::uint64_t> whole_number(const std::map<std::string, std::string>& properties, const char* key) {
  const auto it = properties.find(key);
  if (it == properties.end()) return std::nullopt;
  std::string_view text = it->second;
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    // The limit is tested before the multiplication, so value * 10 + 9 cannot wrap around. It is
    // slightly strict: a few numbers just below the 64-bit maximum are refused too. "+7" gives 7;
    // "+", "-1" and "7a" give none.
    if (c < '0' || c > '9' || value > (UINT64_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

std::array<float, 3> rgb8(float r, float g, float b) { return {r / 255.0f, g / 255.0f, b / 255.0f}; }

// Fills in the tint fields of a state from its block kind and properties. The two early returns
// end cases that need nothing further; the later steps add to each other, so a tall plant gets
// both its half flag and its tint kind.
void tint_rules(const BlockState& state, const BlockTraits& traits, MeshStateInfo& info) {
  const NamedBlock kind = traits.kind;
  const auto property = [&](const char* key) -> const std::string* {
    const auto it = state.properties.find(key);
    return it == state.properties.end() ? nullptr : &it->second;
  };
  if (kind == NamedBlock::BirchLeaves || kind == NamedBlock::SpruceLeaves) {
    info.tint0 = TintKind::Fixed;
    info.fixed_tint = kind == NamedBlock::BirchLeaves ? rgb8(128, 167, 85) : rgb8(97, 153, 97);
    return;
  }
  if (kind == NamedBlock::RedstoneWire) {
    // A missing or unreadable power counts as 0 and larger values are cut to 15, which keeps f
    // within 0 to 1. Power 0 gives (0.3, 0, 0) and power 15 gives (1.0, 0.2, 0); the max calls
    // stop green and blue from going negative.
    const float f =
        static_cast<float>(std::min<std::uint64_t>(whole_number(state.properties, "power").value_or(0), 15)) / 15.0f;
    info.tint0 = TintKind::Fixed;
    info.fixed_tint = {0.7f * f + 0.3f, std::max(0.7f * f * f - 0.5f, 0.0f), std::max(0.6f * f * f - 0.7f, 0.0f)};
    return;
  }
  if (traits.is(BlockGroup::TallPlant)) {
    const std::string* half = property("half");
    // True only for an upper half; a lower half, or a state without the property, leaves it false.
    info.tint_below = half && *half == "upper";
  }
  const auto in = [&](std::initializer_list<NamedBlock> blocks) {
    return std::find(blocks.begin(), blocks.end(), kind) != blocks.end();
  };
  using K = NamedBlock;
  if (in({K::GrassBlock, K::ShortGrass, K::TallGrass, K::LargeFern, K::Fern, K::Bush, K::PottedFern, K::SugarCane})) {
    info.tint0 = TintKind::Grass;
  } else if (in({K::OakLeaves, K::JungleLeaves, K::AcaciaLeaves, K::DarkOakLeaves, K::MangroveLeaves, K::Vine})) {
    info.tint0 = TintKind::Foliage;
  } else if (kind == NamedBlock::LeafLitter) {
    info.tint0 = TintKind::DryFoliage;
  } else if (kind == NamedBlock::WaterCauldron) {
    info.tint0 = TintKind::Water;
  } else if (kind == NamedBlock::LilyPad) {
    info.tint0 = TintKind::Fixed;
    info.fixed_tint = rgb8(32, 128, 48);
  } else if (kind == NamedBlock::AttachedMelonStem || kind == NamedBlock::AttachedPumpkinStem) {
    info.tint0 = TintKind::Fixed;
    info.fixed_tint = rgb8(224, 199, 28);
  } else if (kind == NamedBlock::MelonStem || kind == NamedBlock::PumpkinStem) {
    // Age is cut to 7 so the color stays in range. Age 0 gives (0, 255, 0) and age 7 gives (224,
    // 199, 28), the same color as the attached stems above, so a full-grown stem does not change
    // color when it attaches.
    const auto age = static_cast<float>(std::min<std::uint64_t>(whole_number(state.properties, "age").value_or(0), 7));
    info.tint0 = TintKind::Fixed;
    info.fixed_tint = rgb8(32 * age, 255 - 8 * age, 4 * age);
  }
  // Outside the chain above because it sets the second tint slot; these two kinds leave tint0 as
  // it was.
  if (kind == NamedBlock::PinkPetals || kind == NamedBlock::Wildflowers) info.tint1 = TintKind::Grass;
}

bool voxelmoor_stained_glass(const BlockTraits& traits) {
  return traits.has(BlockFlag::StainedGlass) && traits.game_namespace;
}

bool glass_name(const BlockTraits& traits) {
  return traits.is(NamedBlock::Glass) || traits.is(NamedBlock::TintedGlass) || voxelmoor_stained_glass(traits);
}

bool overlay_name(const BlockTraits& traits) {
  // A block from another namespace is turned away before its flags or kind are looked at, so its
  // leaves or glass get no fluid overlay.
  if (!traits.game_namespace) return false;
  if (traits.has(BlockFlag::Leaves) || voxelmoor_stained_glass(traits)) return true;
  switch (traits.kind) {
    case NamedBlock::Ice:
    case NamedBlock::Glass:
    case NamedBlock::FrostedIce:
    case NamedBlock::SlimeBlock:
    case NamedBlock::HoneyBlock:
    case NamedBlock::TintedGlass: return true;
    default: return false;
  }
}

MeshLighting lighting_of(const DimensionType& type) {
  return MeshLighting{type.lighting, type.has_skylight, type.cardinal_light, type.has_ceiling};
}

// Picks the dimension type from an inline document, a named type or, when the source is neither,
// the world's own dimension id. An inline source without bytes is an error and does not fall
// through to the other two; the caller answers any error here with fallback_lighting.
Result<DimensionType> read_dimension_type(const LoadedWorld& world, const GameResources& resources,
                                          const DimensionTypeSource& dimension) {
  if (const auto* inline_document = std::get_if<InlineDocument>(&dimension)) {
    if (!inline_document->bytes) return fail("inline dimension type document is missing");
    return dimension_type::parse(std::span(*inline_document->bytes));
  }
  if (const auto* named = std::get_if<TypeIdentifier>(&dimension)) return dimension_type::load(resources, named->text);
  return dimension_type::dimension_type_for_id(resources, world.dimension);
}

// Reports at two levels: unreadable biomes and color maps become issues and the walk goes on,
// whereas an id without a name is put in outcome and ends it. A caller has to check outcome before
// it uses colors.
void bake_biomes(const LoadedWorld& world, const GameResources& resources, const std::set<std::uint32_t>& biomes,
                 std::map<std::string, BiomeColors, std::less<>>& colors, std::vector<std::string>& issues,
                 Result<void>& outcome) {
  // Without biomes the color maps are not read, so a world that needs none gets no issues about
  // them.
  if (biomes.empty()) return;
  const std::optional<Colormap> grass = load_colormap(resources, "grass", issues);
  const std::optional<Colormap> foliage = load_colormap(resources, "foliage", issues);
  const std::optional<Colormap> dry_foliage = load_colormap(resources, "dry_foliage", issues);
  // Holds plain pointers to the three optionals above, which therefore have to live until the loop
  // is done. A map that failed to load is passed as null.
  const BiomeColormaps maps{grass ? &*grass : nullptr, foliage ? &*foliage : nullptr,
                            dry_foliage ? &*dry_foliage : nullptr};
  for (const std::uint32_t biome : biomes) {
    const std::string* name = world.name(biome);
    if (!name) {
      outcome = fail("invalid biome ID");
      return;
    }
    // Three outcomes are kept apart: an error for a bad name, a failed read or bad JSON, an empty
    // optional for a file that does not exist, and the colors themselves. The first two leave the
    // biome out of colors and add different issues.
    const auto read = [&]() -> Result<std::optional<BiomeColors>> {
      const ResourceId id = LOAM_TRY(ResourceId::parse(*name));
      const auto bytes = LOAM_TRY(resources.read_data(fmt::format("data/{}/worldgen/biome/{}.json", id.ns, id.path)));
      if (!bytes) return std::optional<BiomeColors>();
      const std::string text(bytes->begin(), bytes->end());
      return std::optional<BiomeColors>(LOAM_TRY(biome_json::parse(text, maps)));
    }();
    if (!read) {
      issues.push_back(fmt::format("cannot read biome {}: {}; using fallback colors", *name, read.error().to_string()));
    } else if (!*read) {
      issues.push_back(fmt::format("biome {} has no resolved definition; using fallback colors", *name));
    } else {
      colors.insert_or_assign(*name, **read);
    }
  }
}

// A quad lying in its face's block plane takes the light of the block beyond that face (or beyond
// its cull face); any other quad that of the block beyond its cull face, or its own.
std::uint8_t quad_light_step(const ModelQuad& quad) {
  const std::uint8_t face = quad.shade_direction.code;
  const std::uint8_t cull = quad.cull_face.code;
  bool planar = face < 6;
  if (planar) {
    const std::size_t axis = face <= 1 ? 1 : face <= 3 ? 2 : 0;
    const float plane = (face == 1 || face == 3 || face == 5) ? 1.0f : 0.0f;
    for (const ModelVertex& c : quad.vertices) {
      const float p = axis == 0 ? c.x : axis == 1 ? c.y : c.z;
      // A single corner off the plane is enough to clear the flag. The tolerance of 0.0001 is
      // wider than the one covers_face uses.
      planar = planar && std::fabs(p - plane) <= 0.0001f;
    }
  }
  // With no cull face, a quad facing up at y = 1 gives step 1, the block above. The same quad at y
  // = 0.5 is not in the plane and gives 255, which stands for the block's own light.
  const std::uint8_t step = planar ? (cull < 6 ? cull : face) : cull;
  return step < 6 ? step : 255;
}

// Appends the quads of variant `pick` of group `part` when every one of them can be drawn; false
// (with nothing appended) for anything the mesher would fail on, which leaves the state to the general
// walk that reports it where it arises.
bool lay_out_variant(const BakedBlockstate& entry, std::size_t part, std::size_t pick, MeshIndex& index) {
  // Needs part to be a valid group index, since groups[part] is read before the remaining bounds
  // are tested; both callers take it from the group list itself.
  const auto& groups = entry.selection.models.groups();
  if (pick >= groups[part].size() || part >= entry.selection.baked.size() ||
      pick >= entry.selection.baked[part].size() || part >= entry.sprites.size() || pick >= entry.sprites[part].size())
    return false;
  const ResourceId& model_id = groups[part][pick].model;
  // A state with the chest model is left to the general walk, even if the rest of its quads could
  // be laid out.
  if (model_id.ns == "loam" && model_id.path == "entity/chest") return false;
  const BlockModel& model = entry.selection.baked[part][pick];
  const std::vector<QuadSprite>& sprites = entry.sprites[part][pick];
  // Quads and sprites are matched by position below, so sprites from another state of the model
  // would pair the wrong textures or read past the end.
  if (sprites.size() != model.quads.size()) return false;
  const std::size_t first = index.quads.size();
  for (std::size_t q = 0; q < model.quads.size(); ++q) {
    const ModelQuad& quad = model.quads[q];
    const QuadSprite& sprite = sprites[q];
    if (!sprite.rect) {
      // Takes back the quads this call has already appended, which keeps the promise that a
      // refusal adds nothing.
      index.quads.resize(first);
      return false;
    }
    // The reference points into a growing vector and holds only until the next emplace_back, so it
    // must not be kept beyond this pass of the loop.
    MeshQuad& out = index.quads.emplace_back();
    for (std::size_t i = 0; i < 4; ++i) out.corners[i] = {quad.vertices[i].x, quad.vertices[i].y, quad.vertices[i].z};
    out.uv = sprite.uv;
    out.tint_index = quad.tint_index;
    out.cull = quad.cull_face.code;
    out.shade_direction = sprite.shade_direction;
    out.light_step = sprite.light_step;
    out.emission = quad.light_emission;
    out.translucent = sprite.translucent;
  }
  return true;
}

// The quads of a state whose pick is all zeros, in the order of its groups and their quads.
void lay_out_quads(const BakedBlockstate& entry, MeshIndex& index, MeshStateInfo& info) {
  // Start of the state's run. The quads of its groups follow one another from here without a gap,
  // which lets a first index and a count describe them.
  const std::size_t first = index.quads.size();
  for (std::size_t part = 0; part < entry.selection.models.groups().size(); ++part) {
    if (!lay_out_variant(entry, part, 0, index)) {
      // One group that cannot be laid out discards the groups before it as well, because a partly
      // drawn state would be wrong. The info fields stay unset, so the state keeps to the general
      // walk.
      index.quads.resize(first);
      return;
    }
  }
  info.fixed_quads = true;
  info.quads_first = static_cast<std::uint32_t>(first);
  info.quads_count = static_cast<std::uint32_t>(index.quads.size() - first);
}

// The quads of every variant of a state of one weighted group (a block turned at random), each variant's
// run found through `index.variants` after the pick.
void lay_out_variants(const BakedBlockstate& entry, MeshIndex& index, MeshStateInfo& info) {
  const auto& groups = entry.selection.models.groups();
  // Covers states with exactly one group of two or more variants whose pick cannot fail. With
  // several groups each would have its own pick, and one run number could not name the
  // combination.
  if (groups.size() != 1 || groups[0].size() < 2 || !entry.selection.models.check_drawable()) return;
  const std::size_t first_quad = index.quads.size();
  const std::size_t first_run = index.variants.size();
  for (std::size_t pick = 0; pick < groups[0].size(); ++pick) {
    const std::size_t from = index.quads.size();
    if (!lay_out_variant(entry, 0, pick, index)) {
      // Both lists go back to their old lengths, since the runs already pushed would otherwise
      // point at quads that are gone.
      index.quads.resize(first_quad);
      index.variants.resize(first_run);
      return;
    }
    index.variants.push_back(
        MeshIndex::QuadRun{static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(index.quads.size() - from)});
  }
  info.variant_quads = true;
  // In this mode the two fields refer to index.variants and not to index.quads. If 5 runs exist
  // and this state has 4 variants, first is 5 and count is 4; pick 2 then finds its quads through
  // variants[7].
  info.quads_first = static_cast<std::uint32_t>(first_run);
  info.quads_count = static_cast<std::uint32_t>(groups[0].size());
}

}  // namespace

// The address of the first model entry, or else of the first fluid entry, marks which materials an
// index was built for. Null means that there are neither models nor fluids.
const void* index_anchor(const MeshMaterials& materials) {
  if (!materials.models.empty()) return &*materials.models.begin();
  if (!materials.fluids.empty()) return &*materials.fluids.begin();
  return nullptr;
}

// Reads the full faces and sprites that index_materials fills in, so those have to be ready. The
// index keeps pointers to the entries of materials.models and is valid only as long as these stay
// in place.
MeshIndex build_index(const LoadedWorld& world, const MeshMaterials& materials) {
  MeshIndex index;
  index.built_for = index_anchor(materials);
  // Sized to hold the world's states and also the highest id in either map. With 10 states and a
  // highest model id of 12 there are 13 entries, so a lookup by any of these ids stays in bounds.
  index.states.resize(world.block_states.size());
  if (!materials.models.empty())
    index.states.resize(std::max<std::size_t>(index.states.size(), materials.models.rbegin()->first + std::size_t{1}));
  if (!materials.fluids.empty())
    index.states.resize(std::max<std::size_t>(index.states.size(), materials.fluids.rbegin()->first + std::size_t{1}));
  for (BlockStateId id = 0; id < index.states.size(); ++id) {
    MeshStateInfo& info = index.states[id];
    // Ids beyond the world's own states have no state here and keep the default name, tint and
    // glass fields, but can still receive a model or fluid below.
    if (const BlockState* state = world.state(id)) {
      // Numbers the names in the order they are first met. The size is taken before the insertion,
      // so the first name gets 0, a second state with that name gets 0 again and the next new name
      // gets 1. Blocks can then be compared by number.
      info.name = index.names.try_emplace(state->name, static_cast<std::uint32_t>(index.names.size())).first->second;
      const BlockTraits traits = world.block_states.traits(id);
      info.glass = glass_name(traits);
      info.fluid_overlay = overlay_name(traits);
      if (const auto type = state->properties.find("type"); type != state->properties.end())
        info.chest_single = type->second == "single";
      if (const auto facing = state->properties.find("facing"); facing != state->properties.end())
        info.facing = facing->second;
      tint_rules(*state, traits, info);
    }
    if (const auto model = materials.models.find(id); model != materials.models.end()) {
      info.model = &model->second;
      // Bit d stands for direction code d: a block full only on top (code 1) has mask 2, a full
      // cube has 63.
      for (std::uint8_t d = 0; d < 6; ++d) info.full_mask |= model->second.full[d] ? 1 << d : 0;
      info.full_cube = model->second.full_cube;
      info.single_variants = model->second.selection.models.single_choices();
      // Starts true and is cleared by the first quad without a cull face. A model without quads
      // stays true, which is right for something that draws nothing.
      info.all_quads_culled = true;
      for (const auto& part : model->second.selection.baked)
        for (const BlockModel& baked : part)
          for (const ModelQuad& quad : baked.quads) info.all_quads_culled &= quad.cull_face.code < 6;
      // A state with a single choice gets one fixed run; the others may get one run for each
      // variant. If neither applies, the state is drawn through its model pointer.
      if (info.single_variants) {
        lay_out_quads(model->second, index, info);
      } else {
        lay_out_variants(model->second, index, info);
      }
    }
    if (const auto fluid = materials.fluids.find(id); fluid != materials.fluids.end()) {
      // An entry that is not water is stored as lava, so the index knows just two fluids besides
      // none.
      info.fluid = fluid->second.fluid == FluidState::Fluid::Water ? FluidState::Fluid::Water : FluidState::Fluid::Lava;
      info.fluid_amount = fluid->second.amount;
    }
  }
  // A second pass over the finished states packs what a quick test needs into one byte each. A
  // plain full cube with culled quads gets all three flags; a state with a fluid does not get
  // kHiddenWhenBuried, because the fluid has surfaces of its own.
  index.flags.resize(index.states.size());
  for (std::size_t id = 0; id < index.states.size(); ++id) {
    const MeshStateInfo& info = index.states[id];
    // A pick that cannot fail reports nothing for a block that draws nothing, whatever its variants.
    const bool hidden_when_buried = info.model && info.all_quads_culled &&
                                    (info.single_variants || info.model->selection.models.check_drawable()) &&
                                    info.fluid == FluidState::Fluid::None;
    index.flags[id] = static_cast<std::uint8_t>(
        (info.model || info.fluid != FluidState::Fluid::None ? MeshIndex::kEmits : 0) |
        (info.full_cube ? MeshIndex::kFullCube : 0) | (hidden_when_buried ? MeshIndex::kHiddenWhenBuried : 0));
  }
  // A copy of the cull codes alone, in which entry i belongs to quads[i]. It is filled after all
  // states are laid out, since runs that were taken back shorten the quad list along the way.
  index.quad_culls.reserve(index.quads.size());
  for (const MeshQuad& quad : index.quads) index.quad_culls.push_back(quad.cull);
  return index;
}

// Fills in what depends on the atlas and then builds the index from it. The full faces and sprites
// are reset for each entry, so calling it again replaces the old results instead of adding to
// them.
void index_materials(const LoadedWorld& world, MeshMaterials& materials) {
  static const Atlas kEmpty;
  const Atlas& atlas = materials.atlas ? *materials.atlas : kEmpty;
  // As the mesher divides: by 1 without an atlas, where no quad has a rectangle anyway.
  const float width = materials.atlas ? static_cast<float>(atlas.width) : 1.0f;
  const float height = materials.atlas ? static_cast<float>(atlas.height) : 1.0f;
  for (auto& [id, entry] : materials.models) {
    // mark_full_faces only sets flags, so old ones would survive a change of atlas without this.
    entry.full = {};
    mark_full_faces(entry, atlas);
    entry.sprites.clear();
    for (const auto& part : entry.selection.baked) {
      auto& part_sprites = entry.sprites.emplace_back();
      for (const BlockModel& model : part) {
        auto& model_sprites = part_sprites.emplace_back();
        for (const ModelQuad& quad : model.quads) {
          // The sprite lists repeat the nesting of parts, models and quads, so
          // sprites[part][pick][q] belongs to the same quad of the baked model. Without a
          // rectangle the uv values stay at their defaults.
          QuadSprite& sprite = model_sprites.emplace_back(QuadSprite{
              atlas.sprite_uv(quad.texture.sprite),
              quad.texture.force_translucent || atlas.sprite_class(quad.texture.sprite) == kTranslucentSprite});
          if (sprite.rect) {
            const SpriteRect& rect = *sprite.rect;
            for (std::size_t i = 0; i < 4; ++i) {
              const ModelVertex& c = quad.vertices[i];
              // Maps a quad's 0 to 1 texture coordinate into the atlas. For a rectangle at x 16
              // with width 16 in an atlas 64 wide, u = 0.5 becomes (16 + 8) / 64 = 0.375.
              sprite.uv[i] = {(static_cast<float>(rect.x) + c.u * static_cast<float>(rect.width)) / width,
                              (static_cast<float>(rect.y) + c.v * static_cast<float>(rect.height)) / height};
            }
          }
          // A valid override replaces the shading direction, while the light step below still
          // follows the quad's own direction and cull face.
          sprite.shade_direction =
              quad.shade_direction_override.code < 6 ? quad.shade_direction_override.code : quad.shade_direction.code;
          sprite.light_step = quad_light_step(quad);
        }
      }
    }
  }
  // Has to come after the loop: build_index copies the full flags, uv values and light steps just
  // computed.
  materials.index = make_shared_value<MeshIndex>(build_index(world, materials));
}

// Writes the state as its name, its properties in braces and the error, for example: name
// {"facing": "north", "type": "left"}: error. A state without properties shows empty braces.
std::string block_issue(const BlockState& state, const Error& error) {
  std::string properties;
  for (const auto& [key, value] : state.properties) {
    properties += fmt::format("{}\"{}\": \"{}\"", properties.empty() ? "" : ", ", key, value);
  }
  return fmt::format("{} {{{}}}: {}", state.name, properties, error.to_string());
}

// Used when the dimension type cannot be read. The nether and the end both get a sky factor of 0,
// but only the nether loses its sky light and gets its own cardinal light; any other id is treated
// as an ordinary lit dimension. The ceiling stays unknown.
MeshLighting fallback_lighting(std::string_view dimension_id) {
  const bool nether = dimension_id == "voxelmoor:the_nether";
  const bool end = dimension_id == "voxelmoor:the_end";
  MeshLighting out;
  out.lighting.sky_light_factor = nether || end ? 0.0f : 1.0f;
  out.lighting.block_light_intensity = 1.4f;
  out.lighting.lightmap_inputs = {0, 0, 0, 0};
  out.lighting.block_light_tint = {1.0f, 216.0f / 255.0f, 140.0f / 255.0f};
  out.lighting.sky_light_color = {1.0f, 1.0f, 1.0f};
  out.lighting.ambient_light_color = {10.0f / 255.0f, 10.0f / 255.0f, 10.0f / 255.0f};
  out.lighting.night_vision_color = {0.6f, 0.6f, 0.6f};
  out.has_sky_light = !nether;
  out.cardinal_light = nether ? CardinalLight::Nether : CardinalLight::Default;
  out.has_ceiling = std::nullopt;
  return out;
}

LightmapParams lightmap_params(const DimensionLighting& lighting) {
  const auto rgb = [](const RgbColor& c) { return std::array<float, 3>{c.r, c.g, c.b}; };
  LightmapParams params;
  params.sky_factor = lighting.sky_light_factor;
  params.block_factor = lighting.block_light_intensity;
  // The four inputs are told apart by position alone, so their order here must match the order in
  // which the dimension type stores them.
  params.night_vision = lighting.lightmap_inputs[0];
  params.darkness_offset = lighting.lightmap_inputs[1];
  params.dim_blend = lighting.lightmap_inputs[2];
  params.curve_blend = lighting.lightmap_inputs[3];
  params.block_light_tint = rgb(lighting.block_light_tint);
  params.sky_light_color = rgb(lighting.sky_light_color);
  params.ambient_light_color = rgb(lighting.ambient_light_color);
  params.night_vision_color = rgb(lighting.night_vision_color);
  return params;
}

// Returns none instead of an error, so one bad map costs a fallback color and not the bake.
std::optional<Colormap> load_colormap(const GameResources& resources, std::string_view name,
                                      std::vector<std::string>& issues) {
  const std::string path = fmt::format("assets/voxelmoor/textures/colormap/{}.png", name);
  // The lambda gathers a failed read, an absent file, a failed decode and a wrong size into one
  // result, so they share a single issue text below.
  auto loaded = [&]() -> Result<Colormap> {
    const auto bytes = LOAM_TRY(resources.read_asset(path));
    if (!bytes) return fail(fmt::format("missing {}", path));
    RgbaImage image = LOAM_TRY(png::decode_rgba(*bytes, kColormapSide, kColormapBytes));
    return colormap::check_size(std::move(image));
  }();
  if (!loaded) {
    issues.push_back(fmt::format("cannot load {}: {}; using a fallback color", path, loaded.error().to_string()));
    return std::nullopt;
  }
  return std::move(*loaded);
}

// Expects an atlas that was built with these same sprites. The names are repeated in
// bake_block_models, where they are requested, and the two lists have to be kept in step.
Result<FluidSprites> resolve_fluid_sprites(FluidState::Fluid fluid, const Atlas& atlas) {
  FluidSprites sprites;
  if (fluid == FluidState::Fluid::Water) {
    sprites.still = LOAM_TRY(ResourceId::parse("block/water_still"));
    sprites.flow = LOAM_TRY(ResourceId::parse("block/water_flow"));
    sprites.overlay = LOAM_TRY(ResourceId::parse("block/water_overlay"));
  } else {
    sprites.still = LOAM_TRY(ResourceId::parse("block/lava_still"));
    sprites.flow = LOAM_TRY(ResourceId::parse("block/lava_flow"));
  }
  // One translucent sprite makes the whole fluid translucent. Lava has no overlay, hence the test
  // before it is read.
  sprites.translucent = atlas.sprite_class(sprites.still) == kTranslucentSprite ||
                        atlas.sprite_class(sprites.flow) == kTranslucentSprite ||
                        (sprites.overlay && atlas.sprite_class(*sprites.overlay) == kTranslucentSprite);
  return sprites;
}

// Appends the faces of one box, given in sixteenths of a block for a chest facing south, and turns
// them to the wanted facing. A facing that is not north, west or east leaves the box unturned, so
// the caller checks the value first.
void add_chest_box(std::vector<ModelQuad>& quads, const ResourceId& sprite, std::string_view facing,
                   std::array<float, 3> from, std::array<float, 3> size, std::array<float, 2> texture_origin,
                   std::uint8_t skipped) {
  const float x0 = from[0], y0 = from[1], z0 = from[2];
  const float w = size[0], h = size[1], d = size[2];
  const float x1 = x0 + w, y1 = y0 + h, z1 = z0 + d;
  const float u = texture_origin[0], v = texture_origin[1];
  struct Face {
    std::uint8_t direction;
    std::array<std::array<float, 3>, 4> corners;
    std::array<std::array<float, 2>, 4> uv;
  };
  // The faces are unwrapped in a strip: west, north, east, south from left to right, with down and
  // up in the band before it. For the 14 x 10 x 14 body at (0, 19) the sides start at u 0, 14, 28
  // and 42 and cover v 33 to 43, while down and up cover v 19 to 33. On the sides the bottom edge
  // takes the smaller v.
  const std::array<Face, 6> faces{{
      {Direction::Down,
       {{{x1, y0, z1}, {x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}}},
       {{{u + d + w, v}, {u + d, v}, {u + d, v + d}, {u + d + w, v + d}}}},
      {Direction::Up,
       {{{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}},
       {{{u + d + w + w, v + d}, {u + d + w, v + d}, {u + d + w, v}, {u + d + w + w, v}}}},
      {Direction::West,
       {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
       {{{u + d, v + d}, {u, v + d}, {u, v + d + h}, {u + d, v + d + h}}}},
      {Direction::North,
       {{{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}},
       {{{u + d + w, v + d}, {u + d, v + d}, {u + d, v + d + h}, {u + d + w, v + d + h}}}},
      {Direction::East,
       {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}},
       {{{u + d + d + w, v + d}, {u + d + w, v + d}, {u + d + w, v + d + h}, {u + d + d + w, v + d + h}}}},
      {Direction::South,
       {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},
       {{{u + d + d + w + w, v + d},
         {u + d + d + w, v + d},
         {u + d + d + w, v + d + h},
         {u + d + d + w + w, v + d + h}}}},
  }};
  // Quarter turns about the block's vertical axis: the corner map and where each side direction goes.
  const auto turn = [&](float x, float z) -> std::pair<float, float> {
    // South is the unturned case. The latch at z = 1 goes to z = 0 for north, x = 0 for west and x
    // = 1 for east. These are pure rotations, so the corner order keeps its sense and no face
    // turns inside out.
    if (facing == "north") return {1 - x, 1 - z};
    if (facing == "west") return {1 - z, x};
    if (facing == "east") return {z, 1 - x};
    return {x, z};
  };
  const auto turn_direction = [&](std::uint8_t direction) -> std::uint8_t {
    // Up and down do not change in a turn about the vertical axis, and taking them out first keeps
    // the index below within 0 to 3.
    if (direction <= Direction::Up) return direction;
    // Indexed by north, south, west, east.
    static constexpr std::array<std::uint8_t, 4> kNorth{Direction::South, Direction::North, Direction::East,
                                                        Direction::West};
    // Has to agree with the corner map above: facing west, the south side goes to x = 0, so its
    // entry is West. A mismatch would shade a face for a side it is not on.
    static constexpr std::array<std::uint8_t, 4> kWest{Direction::East, Direction::West, Direction::North,
                                                       Direction::South};
    static constexpr std::array<std::uint8_t, 4> kEast{Direction::West, Direction::East, Direction::South,
                                                       Direction::North};
    const std::size_t i = direction - Direction::North;
    if (facing == "north") return kNorth[i];
    if (facing == "west") return kWest[i];
    if (facing == "east") return kEast[i];
    return direction;
  };
  for (const Face& face : faces) {
    // Compared before the turn, so the caller can name the joining side once for all facings. A
    // left half facing north skips West, which after the turn would have been its east side.
    if (face.direction == skipped) continue;
    ModelQuad quad;
    quad.texture = ModelTexture{sprite, false};
    for (std::size_t i = 0; i < 4; ++i) {
      const auto [x, z] = turn(face.corners[i][0] / 16, face.corners[i][2] / 16);
      // Positions are divided by 16 to get block units, texture pixels by 64 for the sheet's side.
      // The height needs no turn.
      quad.vertices[i] = ModelVertex{face.uv[i][0] / 64, face.uv[i][1] / 64, x, face.corners[i][1] / 16, z};
    }
    const Direction turned = Direction::at(turn_direction(face.direction));
    quad.tint_index = -1;
    quad.face = turned;
    quad.shade_direction = turned;
    // No cull face, so a solid neighbor does not hide any side of the chest. This also keeps a
    // chest from counting as hidden when it is buried.
    quad.cull_face = Direction::None;
    quad.shade_direction_override = Direction::None;
    quad.light_emission = 0;
    quads.push_back(std::move(quad));
  }
}

namespace {

// What one block state adds to the materials: its issues in the order the walk meets them, its fluid
// and its models (none for a state that draws none).
struct StateBake {
  std::vector<std::string> issues;
  std::optional<FluidState> fluid;
  std::optional<BakedBlockstate> entry;
};

// The reads of one bake, shared by its threads: the resources serve one thread at a time, and most
// models name the same few parents, so each file is read once a bake (up to a bound on what is kept).
class SharedReads {
 public:
  // Keeps a reference, so the source has to outlive this object and every reader made from it.
  explicit SharedReads(TextureSource& source) : source_(source) {}

  ReadResult read(std::string_view path) {
    // The lock is held during the read itself and not just for the lookup, because the source
    // behind it serves one thread at a time.
    const std::lock_guard lock(mutex_);
    if (const auto it = kept_.find(path); it != kept_.end()) return it->second;
    ReadResult result = texture_or_missing(source_, path);
    // An absent file or a failed read counts as size 0 and is kept as well, so the same failing
    // path is not tried again.
    const std::size_t size = result && *result ? (*result)->size() : 0;
    // A file that would pass the bound is returned but not kept, and is read again next time.
    // Nothing is dropped to make room, yet a smaller file may still fit: with 15 MiB kept, one of
    // 2 MiB is passed over and a later one of 1 MiB is stored.
    if (kept_bytes_ + size <= kMaxKeptReadBytes) {
      kept_bytes_ += size;
      kept_.emplace(std::string(path), result);
    }
    return result;
  }

 private:
  static constexpr std::size_t kMaxKeptReadBytes = 16 * 1024 * 1024;
  TextureSource& source_;
  std::mutex mutex_;
  std::map<std::string, ReadResult, std::less<>> kept_;
  std::size_t kept_bytes_ = 0;
};

// Runs on several threads at once, so it writes nothing but its own result and does its file reads
// through the locked reader. Problems become issues in that result, and none of them stops the
// bake.
template <typename MissingEntry>
StateBake bake_state(const LoadedWorld& world, const BlockState& state, BlockStateId id, const ModelReader& reader,
                     const MissingEntry& missing_entry) {
  StateBake one;
  bool fluid = false;
  if (auto fluid_state = state.fluid_state(); !fluid_state) {
    // A fluid that cannot be read is reported, and the state still goes on to get its model.
    one.issues.push_back(fluid_state.error().to_string());
  } else if (fluid_state->fluid != FluidState::Fluid::None) {
    one.fluid = *fluid_state;
    fluid = true;
  }
  const BlockTraits traits = world.block_states.traits(id);
  // Comes after the fluid is recorded, so an undrawn block that holds water still shows the water.
  if (invisible(traits)) return one;
  if (fluid && traits.has(BlockFlag::FluidBlock)) return one;

  if (traits.has(BlockFlag::Chest)) {
    auto chest = chest_part(state, traits);
    if (!chest) {
      one.issues.push_back(block_issue(state, chest.error()));
      // With no valid facing or type there is no chest shape to build, so the whole state gets the
      // missing model.
      one.entry = missing_entry();
      return one;
    }
    BakedBlockstate entry;
    if (auto document = blockstates::parse_for_meshing(reader, state.name, state.properties)) {
      entry.selection = std::move(*document);
    } else {
      one.issues.push_back(block_issue(state, document.error()));
      // A failed blockstate document costs just the models it would have given; the chest part is
      // still added to the empty selection below.
      entry.selection.models = BlockstateModels({}, false);
    }
    std::vector<std::vector<BlockstateVariant>> groups = entry.selection.models.groups();
    // The chest goes to the end of the groups here and to the end of baked below. Both have to
    // happen together, since a group and its baked models are found by the same index.
    groups.push_back(chest->models.groups().front());
    entry.selection.models = BlockstateModels(std::move(groups), entry.selection.models.multipart());
    entry.selection.baked.push_back(std::move(chest->baked.front()));
    one.entry = std::move(entry);
    return one;
  }
  if (auto document = blockstates::parse_for_meshing(reader, state.name, state.properties)) {
    // The full faces and sprites stay empty here because they need the atlas, which does not exist
    // yet; index_materials fills them in.
    one.entry = BakedBlockstate{std::move(*document), {}, false, {}};
  } else {
    one.issues.push_back(block_issue(state, document.error()));
    one.entry = missing_entry();
  }
  return one;
}

}  // namespace

// Each step uses what the earlier ones made: banner pictures, lighting, biome colors, state
// models, the atlas and finally the index. Unreadable content turns into an issue and a fallback,
// while an unknown state or biome id, a failed atlas or a broken built-in model ends the bake with
// an error.
Result<MeshMaterials> bake_block_models(const LoadedWorld& world, const GameResources& resources,
                                        std::uint32_t texture_size_limit, const std::set<BlockStateId>& states,
                                        const std::set<std::uint32_t>& biomes, const BannerDesignSet& banners,
                                        const DimensionTypeSource& dimension, std::size_t workers) {
  MeshMaterials out;
  TextureSource source;
  source.missing_png = missing_texture_png();
  source.resources = &resources;

  const nlohmann::json& missing_document = block_model::missing_model_document();
  if (!missing_document.is_object()) return fail("missing model must be an object");
  const BlockstateVariant missing_variant = plain_variant(kMissingModel);
  // Loaded once here; missing_entry then hands out a fresh copy for each state that needs it, from
  // several threads at a time.
  const BlockModel missing_model = LOAM_TRY(BlockModel::load_rotated(missing_document, missing_variant));
  const auto missing_entry = [&] {
    return BakedBlockstate{single_model(missing_variant, missing_model), {}, false, {}};
  };

  std::size_t composite = 0;
  for (const BannerEntity& design : banners) {
    // The number goes up for each design, even one whose picture fails, so no two designs share a
    // sprite: the first is composite_0, the second composite_1.
    const ResourceId id = LOAM_TRY(ResourceId::parse(fmt::format("{}{}", kCompositePrefix, composite++)));
    std::vector<std::uint8_t> file;
    auto picture = banner_block_entities::compose_banner_texture(resources, design);
    if (!picture) {
      out.issues.push_back(fmt::format("banner texture: {}", picture.error().to_string()));
      // The design keeps its own sprite id but shows the missing texture, so a later lookup by
      // design still finds an entry.
      file = source.missing_png;
    } else {
      file = LOAM_TRY(png::encode_rgba(picture->width, picture->height, picture->pixels));
    }
    // Has to be in place before the atlas is built, because that is where the generated pictures
    // are looked up by path.
    source.generated_textures.insert_or_assign(id.asset_path("textures", "png"), std::move(file));
    out.banner_sprites.emplace(design, id);
  }

  if (auto type = read_dimension_type(world, resources, dimension)) {
    out.lighting = lighting_of(*type);
  } else {
    out.issues.push_back(fmt::format("dimension lighting uses a fallback: {}", type.error().to_string()));
    out.lighting = fallback_lighting(world.dimension);
  }
  out.lightmap = make_shared_value<Lightmap>(lightmap::build(lightmap_params(out.lighting.lighting)));
  out.lighting_parameters = make_shared_value<DimensionLighting>(out.lighting.lighting);

  std::map<std::string, BiomeColors, std::less<>> colors;
  Result<void> biome_outcome;
  bake_biomes(world, resources, biomes, colors, out.issues, biome_outcome);
  // Only an invalid biome id ends the bake here; unreadable biomes have already been reported as
  // issues.
  LOAM_TRY(std::move(biome_outcome));
  out.biome_colors = make_shared_value<std::map<std::string, BiomeColors, std::less<>>>(std::move(colors));

  // Each state is worked out apart, on the caller's threads when it gives some: no state's models
  // depend on another's. What they make is gathered in id order afterwards, as one walk would.
  for (const BlockStateId id : states)
    if (!world.state(id)) return fail("invalid block state ID");
  // The ids were all checked just above, so bake_one may use the state pointer without a test. The
  // set gives them in ascending order.
  const std::vector<BlockStateId> ids(states.begin(), states.end());
  // One slot for each state, sized before the threads start. Each call writes to its own slot, so
  // the results need no lock.
  std::vector<StateBake> baked(ids.size());
  SharedReads reads(source);
  const ModelReader reader = [&reads](std::string_view path) { return reads.read(path); };
  const auto bake_one = [&](std::size_t i) {
    baked[i] = bake_state(world, *world.state(ids[i]), ids[i], reader, missing_entry);
  };
  // With 0 or 1 workers, or a single state, the work is done on the calling thread and no helpers
  // are started.
  if (workers > 1 && ids.size() > 1) {
    platform::parallel_for(std::string(kBakeHelperThread), std::min(workers, ids.size()), ids.size(), bake_one);
  } else {
    for (std::size_t i = 0; i < ids.size(); ++i) bake_one(i);
  }
  // Merging in id order makes the issues and maps come out the same for any number of workers.
  for (std::size_t i = 0; i < ids.size(); ++i) {
    StateBake& one = baked[i];
    out.issues.insert(out.issues.end(), std::make_move_iterator(one.issues.begin()),
                      std::make_move_iterator(one.issues.end()));
    if (one.fluid) out.fluids.emplace(ids[i], *one.fluid);
    if (one.entry) out.models.emplace(ids[i], std::move(*one.entry));
  }

  // The missing sprite is requested even if no model uses it, so the atlas can show it in place of
  // other textures.
  std::vector<ResourceId> sprites{fixed_id(block_model::kMissingSprite)};
  for (const auto& [id, entry] : out.models) {
    for (const auto& part : entry.selection.baked)
      for (const BlockModel& model : part)
        for (const ModelQuad& quad : model.quads) sprites.push_back(quad.texture.sprite);
  }
  if (!out.banner_sprites.empty()) {
    sprites.push_back(fixed_id(kBannerBaseSprite));
    for (const auto& [design, id] : out.banner_sprites) sprites.push_back(id);
  }
  const auto holds = [&](FluidState::Fluid kind) {
    return std::any_of(out.fluids.begin(), out.fluids.end(),
                       [&](const auto& entry) { return entry.second.fluid == kind; });
  };
  // Fluid sprites are requested and resolved only for the fluids that some state really holds, so
  // a dry world does not ask for water textures.
  const bool water = holds(FluidState::Fluid::Water);
  const bool lava = holds(FluidState::Fluid::Lava);
  if (water) {
    for (const auto name : {"block/water_still", "block/water_flow", "block/water_overlay"})
      sprites.push_back(fixed_id(name));
  }
  if (lava) {
    for (const auto name : {"block/lava_still", "block/lava_flow"}) sprites.push_back(fixed_id(name));
  }
  Atlas atlas = LOAM_TRY(sprites::build_atlas_for_blocks(sprites, source, texture_size_limit, workers));
  if (water) out.water = LOAM_TRY(resolve_fluid_sprites(FluidState::Fluid::Water, atlas));
  if (lava) out.lava = LOAM_TRY(resolve_fluid_sprites(FluidState::Fluid::Lava, atlas));
  // Read after the last step that uses the source, so the paths noted during the model reads and
  // the atlas build are both included.
  for (const std::string& path : source.missing_paths) out.issues.push_back(fmt::format("missing texture: {}", path));
  out.atlas = make_shared_value<Atlas>(std::move(atlas));
  // The last step, as it needs the atlas, the models and the fluids in their final place: the
  // index points into out.models, so entries must not be added or replaced afterwards without
  // building it again.
  index_materials(world, out);
  return out;
}

}  // namespace mesh_materials
}  // namespace loam
