#pragma once

// Texture sprites: the ".tdmeta" sidecar with its animation, the frames a texture holds, and the atlases
// composed from textures, whose sprites animate by a tick that every caller passes in.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "resources/game_resources.h"
#include "resources/json_record.h"
#include "resources/png.h"
#include "resources/resource_id.h"

namespace loam {

struct TextureSource;

// ---- Sidecars and frames ---------------------------------------------------------------------------

struct FrameIndex {
  std::uint32_t index = 0;
  friend bool operator==(const FrameIndex&, const FrameIndex&) = default;
};

struct TimedFrame {
  std::uint32_t index = 0;
  std::optional<std::uint32_t> time;
  friend bool operator==(const TimedFrame&, const TimedFrame&) = default;
};

// One entry of "frames": a bare frame index, or an index with its own time.
using FrameSpec = std::variant<FrameIndex, TimedFrame>;

inline constexpr std::string_view kFrameSpecError = "data did not match any variant of untagged enum FrameSpec";

// `value` must lie inside `document`, whose duplicate record tells a repeated "index" or "time".
Result<FrameSpec> read_frame_spec(const json_record::Document& document, const nlohmann::json& value);

struct AnimationFrame {
  std::uint32_t index = 0;  // the frame of the image
  std::uint32_t time = 0;   // ticks shown, never 0
  friend bool operator==(const AnimationFrame&, const AnimationFrame&) = default;
};

struct SpriteFrames {
  std::vector<AnimationFrame> frames;  // play order, never empty
  std::uint32_t frame_width = 0;
  std::uint32_t frame_height = 0;
  bool interpolate = false;
};

struct FrameSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

struct Animation {
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::uint32_t frametime = 1;
  std::optional<std::vector<FrameSpec>> frames;
  bool interpolate = false;

  // The frame list and frame size of an image; without an animation, the whole image once for one tick.
  static Result<SpriteFrames> build_frames(std::uint32_t image_width, std::uint32_t image_height,
                                           const std::optional<Animation>& animation);
  // The size a texture takes in an atlas, its sidecar checked in full against the image size.
  static Result<FrameSize> check_for_atlas(std::uint32_t image_width, std::uint32_t image_height,
                                           const std::optional<Bytes>& sidecar);
};

// The sidecar document; every section but "animation" is skipped.
struct Metadata {
  std::optional<Animation> animation;

  static Result<Metadata> parse(std::span<const std::uint8_t> sidecar);
};

// ---- Atlases ---------------------------------------------------------------------------------------

struct FrameState {
  std::uint32_t current = 0;  // the image frame shown
  std::uint32_t next = 0;     // the image frame blended in; `current` when nothing is
  std::uint16_t blend = 0;    // weight of `next` in thousandths
  friend bool operator==(const FrameState&, const FrameState&) = default;
};

struct SpriteRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const SpriteRect&, const SpriteRect&) = default;
};

inline constexpr std::uint8_t kOpaqueSprite = 0;
inline constexpr std::uint8_t kCutoutSprite = 1;
inline constexpr std::uint8_t kTranslucentSprite = 2;
inline constexpr std::uint8_t kAbsentSpriteClass = 255;

struct AtlasSprite {
  std::vector<AnimationFrame> frames;
  Shared<RgbaImage> image;  // the whole decoded texture, shared by every copy of the atlas
  std::uint32_t x = 0;      // inside the one-pixel border
  std::uint32_t y = 0;
  std::uint32_t width = 0;  // the frame size
  std::uint32_t height = 0;
  std::uint64_t period = 0;  // the sum of the frame times
  std::uint32_t current = 0;
  std::uint32_t next = 0;
  std::uint16_t blend = 0;
  bool interpolate = false;
  std::uint8_t alpha_class = kOpaqueSprite;  // kOpaqueSprite, kCutoutSprite or kTranslucentSprite

  FrameState frame_state_at(std::uint64_t tick) const;
  FrameState state() const { return {current, next, blend}; }
  // Whether the play order names two image frames or more, so that some tick shows another picture.
  bool can_change() const;
};

// An RGBA atlas image with its sprites by id. The sprites that can change are indexed apart, so that a
// tick that changes nothing costs only their states however many still sprites the atlas holds.
class Atlas {
 public:
  Atlas() = default;
  Atlas(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
        std::map<ResourceId, AtlasSprite> sprites);
  Atlas(const Atlas& other);
  Atlas& operator=(const Atlas& other);
  // Moving keeps the map's nodes, so the index stays valid.
  Atlas(Atlas&&) = default;
  Atlas& operator=(Atlas&&) = default;

  std::vector<std::uint8_t> pixels;  // rows top to bottom, `width` * 4 bytes each
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const std::map<ResourceId, AtlasSprite>& sprites() const { return sprites_; }

  bool has_animations() const { return !changing_.empty(); }
  bool has_animation_changes(std::uint64_t tick) const;
  // Rewrites the sprites whose state differs at `tick`; true when one did.
  bool advance_animations(std::uint64_t tick);
  // The state of every sprite at `tick`, in id order; the stored states stay.
  std::vector<FrameState> frame_states(std::uint64_t tick) const;
  std::optional<SpriteRect> sprite_uv(const ResourceId& id) const;
  std::uint8_t sprite_class(const ResourceId& id) const;

 private:
  void index_changing();

  std::map<ResourceId, AtlasSprite> sprites_;
  std::vector<AtlasSprite*> changing_;  // in id order
};

namespace sprites {

inline constexpr std::uint32_t kMinAtlasSizeLimit = 4;
inline constexpr std::uint32_t kMaxAtlasSizeLimit = 4096;
inline constexpr std::size_t kMaxAtlasSprites = 16384;
inline constexpr std::uint32_t kMaxTextureSide = 4096;
inline constexpr std::uint64_t kMaxTextureDecodeBytes = 64ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxSpriteImageBytes = 256ull * 1024 * 1024;
inline constexpr std::size_t kMaxParticleTextures = 256;
// The threads an atlas build starts beside its caller's to decode textures.
inline constexpr std::string_view kAtlasHelperThread = "voxelmoor-atlas-helper";
inline constexpr std::uint64_t kMaxCachedParticleImageBytes = 16ull * 1024 * 1024;

// A texture file and its sidecar, absent, or a read failure.
using TextureReader = std::function<Result<std::optional<AssetWithMetadata>>(std::string_view path)>;

struct Cell {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ShelfPacking {
  std::uint32_t height = 0;
  std::vector<Cell> cells;  // one per sprite, in the order given
};

// Rows of cells (each sprite with its one-pixel border) across `width`; none when they do not fit.
std::optional<ShelfPacking> shelf_pack(std::span<const FrameSize> sprites, std::uint32_t width,
                                       std::uint32_t height_limit);

// "assets/{ns}/textures/{path}.png".
std::string texture_path(const ResourceId& id);

// The builder behind the three forms: ids in any order, repeats counted once. The textures are read on
// the calling thread and decoded on up to `workers` threads (the caller's among them); the atlas and
// the error, if any, do not depend on the count.
Result<Atlas> build_atlas(std::span<const ResourceId> ids, const TextureReader& read, std::uint32_t size_limit,
                          std::size_t workers = 1);
Result<Atlas> build_atlas_for_blocks(std::span<const ResourceId> ids, TextureSource& source, std::uint32_t size_limit,
                                     std::size_t workers = 1);
Result<Atlas> build_atlas_for_environment(const ResourceId& id, const GameResources& resources,
                                          std::uint32_t size_limit);
Result<Atlas> build_atlas_for_particles(std::span<const ResourceId> ids, const GameResources& resources,
                                        std::uint32_t size_limit);

struct ParticleAtlas {
  Atlas atlas;
  std::vector<std::array<float, 4>> uvs;  // u0, v0, u1, v1 per entry of "textures"
  std::vector<FrameState> states;         // at `tick`
  std::deque<std::pair<std::vector<FrameState>, Shared<RgbaImage>>> cache;
  Shared<RgbaImage> image;  // the atlas image for `states`
  std::uint64_t tick = 0;
  std::uint64_t cached_bytes = 0;
};

Result<ParticleAtlas> build_particle_atlas(const GameResources& resources, std::string_view name);

}  // namespace sprites

// The particle atlas builder's naming rules, which the particle loaders share.
namespace particle_textures {

// One entry of a particle definition's texture list → its sprite, "particle/" before the path.
Result<ResourceId> sprite_id(const nlohmann::json& entry);
// u_min, v_min, u_max, v_max of the sprite, atlas-relative, in 32-bit floats.
Result<std::array<float, 4>> uv_rect(const Atlas& atlas, const ResourceId& sprite);

}  // namespace particle_textures

// One texture's picture as item models hold it: its first listed frame behind a shared handle, so that
// quads and caches count the image by handle, and the animation of its sidecar. The static members are
// the operations on one texture's picture.
struct Sprite {
  Shared<RgbaImage> image;
  std::optional<Animation> animation;

  // The texture's first listed frame.
  static Result<RgbaImage> from_image(const RgbaImage& image, const std::optional<Bytes>& sidecar);
  // kTranslucentSprite, kCutoutSprite or kOpaqueSprite from every pixel, frames never shown included.
  static std::uint8_t alpha_class(const RgbaImage& image, bool interpolate);
  // Writes `state` of `sprite` with its border, which repeats the frame's edge pixels.
  static void write_frame(std::span<std::uint8_t> atlas_pixels, std::uint32_t atlas_width, const AtlasSprite& sprite,
                          FrameState state);
};

}  // namespace loam
