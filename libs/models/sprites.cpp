/*
 * Reads texture sidecars into animations, expands them into timed frames, and packs sprites into
 * one atlas image whose animated parts are repainted in place. `build_atlas` decodes each distinct
 * texture, sorts the sprites by size, tries several widths with `shelf_pack` and paints the first
 * frame of each. After that, `Atlas::advance_animations` computes each sprite's state from the
 * tick and rewrites only those that differ from the stored state. Each sprite is surrounded by a
 * border of repeated edge pixels, and recorded positions point inside that border.
 */
#include "models/sprites.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "models/texture_source.h"
#include "platform/parallel.h"

namespace loam {

namespace {

using nlohmann::json;

// Frame indices are 32-bit, so a frame count up to this value keeps each index representable.
constexpr std::uint64_t kMaxFrameCount = std::numeric_limits<std::uint32_t>::max();

// A number above 4294967295 gives none instead of wrapping to a small value.
std::optional<std::uint32_t> as_u32(const json& value) {
  const auto number = json_record::json_as_u64(value);
  if (!number || *number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(*number);
}

Result<std::uint32_t> u32_value(const json& value, std::string_view field) {
  if (auto number = as_u32(value)) return *number;
  // Everything the record reader accepts was accepted above; it only words the refusal.
  return json_record::u32_field(value, field);
}

Result<std::optional<std::uint32_t>> optional_u32(const json& value, std::string_view field) {
  if (value.is_null()) return std::optional<std::uint32_t>{};
  return std::optional<std::uint32_t>(LOAM_TRY(u32_value(value, field)));
}

Result<bool> bool_value(const json& value, std::string_view field) {
  if (value.is_boolean()) return value.get<bool>();
  return fail(fmt::format("invalid type: {}, expected a boolean for field `{}`", json_record::type_name(value), field));
}

// A null list means that no order was given, and all frames of the image then play in turn. An
// empty array is a different case: it is kept here and refused later by `check_frame_list`.
Result<std::optional<std::vector<FrameSpec>>> read_frames(const json_record::Document& document, const json& value) {
  if (value.is_null()) return std::optional<std::vector<FrameSpec>>{};
  if (!value.is_array()) {
    return fail(fmt::format("invalid type: {}, expected a sequence for field `frames`", json_record::type_name(value)));
  }
  std::vector<FrameSpec> frames;
  frames.reserve(value.size());
  for (const json& entry : value) frames.push_back(LOAM_TRY(read_frame_spec(document, entry)));
  return std::optional<std::vector<FrameSpec>>(std::move(frames));
}

// The order matters twice: it gives each position of the array form its meaning, and it matches
// the case numbers in `read_animation_field`. A change here must be made there as well.
constexpr std::array<std::string_view, 5> kAnimationFields = {"width", "height", "frametime", "frames", "interpolate"};
// The array form must carry every field but the last.
constexpr std::size_t kRequiredArrayFields = 4;

// One field of the animation by its place in `kAnimationFields`.
Result<void> read_animation_field(const json_record::Document& document, Animation& animation, std::size_t field,
                                  const json& value) {
  switch (field) {
    case 0: animation.width = LOAM_TRY(optional_u32(value, "width")); break;
    case 1: animation.height = LOAM_TRY(optional_u32(value, "height")); break;
    case 2: animation.frametime = LOAM_TRY(u32_value(value, "frametime")); break;
    case 3: animation.frames = LOAM_TRY(read_frames(document, value)); break;
    default: animation.interpolate = LOAM_TRY(bool_value(value, "interpolate")); break;
  }
  return {};
}

// Accepts an animation as an array or as an object. The array [16, 16, 2, null] gives a 16 by 16
// frame, a frame time of 2 and no explicit list, with `interpolate` left at its default. In an
// object, fields that are missing keep their defaults and unknown keys are ignored.
Result<Animation> read_animation(const json_record::Document& document, const json& value) {
  Animation animation;
  if (value.is_array()) {
    if (value.size() < kRequiredArrayFields || value.size() > kAnimationFields.size()) {
      return fail(fmt::format("invalid length {}, expected an animation of {} or {} fields", value.size(),
                              kRequiredArrayFields, kAnimationFields.size()));
    }
    for (std::size_t field = 0; field < value.size(); ++field) {
      LOAM_TRY(read_animation_field(document, animation, field, value[field]));
    }
    return animation;
  }
  if (!value.is_object()) {
    return fail(fmt::format("invalid type: {}, expected an animation", json_record::type_name(value)));
  }
  for (std::size_t field = 0; field < kAnimationFields.size(); ++field) {
    const std::string_view name = kAnimationFields[field];
    // The parsed object holds one value per key, so a repeated key can only be found through the
    // document's own record of duplicates.
    if (document.has_duplicate(value, name)) return fail(fmt::format("duplicate field `{}`", name));
    if (auto found = value.find(name); found != value.end()) {
      LOAM_TRY(read_animation_field(document, animation, field, *found));
    }
  }
  return animation;
}

// The frame size by the image and the sizes the animation gives; unchecked.
FrameSize frame_size_of(std::uint32_t image_width, std::uint32_t image_height, const Animation& animation) {
  // With neither size given, a frame is a square of the image's shorter side: a 16 by 64 image has
  // four 16 by 16 frames. Once one size is given, the other becomes the full image side, so a
  // height of 16 on a 32 by 64 image means frames of 32 by 16.
  const std::uint32_t smaller = std::min(image_width, image_height);
  return {animation.width.value_or(animation.height ? image_width : smaller),
          animation.height.value_or(animation.width ? image_height : smaller)};
}

Result<FrameSize> checked_frame_size(std::uint32_t image_width, std::uint32_t image_height,
                                     const Animation& animation) {
  const FrameSize size = frame_size_of(image_width, image_height, animation);
  // The zero tests must come first, because the remainders divide by these sizes. The frames have
  // to tile the image exactly: at 16 by 16, an image 40 high leaves 8 rows over and is refused.
  if (size.width == 0 || size.height == 0 || image_width % size.width != 0 || image_height % size.height != 0) {
    return fail("animation frame dimensions do not divide the image");
  }
  return size;
}

Result<std::uint64_t> checked_frame_count(std::uint32_t image_width, std::uint32_t image_height, FrameSize size) {
  // The product is taken in 64 bits so that a very large image with tiny frames is seen to exceed
  // the limit instead of wrapping below it.
  const std::uint64_t count = std::uint64_t{image_width / size.width} * (image_height / size.height);
  if (count > kMaxFrameCount) return fail("too many animation frames");
  return count;
}

// A timed frame without a time of its own, like a bare index, takes the animation's common frame
// time.
std::uint32_t time_of(const FrameSpec& spec, std::uint32_t frametime) {
  if (const auto* timed = std::get_if<TimedFrame>(&spec)) return timed->time.value_or(frametime);
  return frametime;
}

std::uint32_t index_of(const FrameSpec& spec) {
  return std::visit([](const auto& frame) { return frame.index; }, spec);
}

// The explicit play order against the frame count.
Result<void> check_frame_list(const std::vector<FrameSpec>& frames, std::uint64_t count, std::uint32_t frametime) {
  if (frames.empty()) return fail("animation frame list is empty");
  for (const FrameSpec& spec : frames) {
    // An index of `count` or more would point outside the image when the frame is copied. A zero
    // duration is refused because `frame_state_at` steps through the durations and divides by
    // their sum.
    if (index_of(spec) >= count || time_of(spec, frametime) == 0) {
      return fail("invalid animation frame index or duration");
    }
  }
  return {};
}

}  // namespace

// A frame is either a bare index or an object with "index" and an optional "time". Each kind of
// refusal gives the same message, so the caller cannot tell which part was wrong. A null "time"
// counts as absent, and a time of 0 is let through here but refused by `check_frame_list`.
Result<FrameSpec> read_frame_spec(const json_record::Document& document, const json& value) {
  auto invalid = [] { return fail(std::string(kFrameSpecError)); };
  if (const auto index = as_u32(value)) return FrameIndex{*index};
  if (!value.is_object()) return invalid();
  if (document.has_duplicate(value, "index") || document.has_duplicate(value, "time")) return invalid();
  const auto index = value.find("index");
  if (index == value.end()) return invalid();
  const auto number = as_u32(*index);
  if (!number) return invalid();
  TimedFrame frame{*number, std::nullopt};
  if (const auto time = value.find("time"); time != value.end() && !time->is_null()) {
    frame.time = as_u32(*time);
    if (!frame.time) return invalid();
  }
  return frame;
}

// The sidecar may be an object with an "animation" key or an array holding just the animation. An
// absent or null animation is not an error: the metadata then has none, and the texture is treated
// as a still image.
Result<Metadata> Metadata::parse(std::span<const std::uint8_t> sidecar) {
  const json_record::Document document = LOAM_TRY(json_record::parse(sidecar));
  const json& value = document.value;
  // Points into `document`, which therefore has to stay alive until the animation has been read.
  const json* animation = nullptr;
  if (value.is_array()) {
    if (value.size() != 1) return fail(fmt::format("invalid length {}, expected a metadata of 1 field", value.size()));
    animation = &value[0];
  } else if (value.is_object()) {
    if (document.has_duplicate(value, "animation")) return fail("duplicate field `animation`");
    if (auto found = value.find("animation"); found != value.end()) animation = &*found;
  } else {
    return fail(fmt::format("invalid type: {}, expected a metadata record", json_record::type_name(value)));
  }
  Metadata metadata;
  if (animation != nullptr && !animation->is_null())
    metadata.animation = LOAM_TRY(read_animation(document, *animation));
  return metadata;
}

Result<SpriteFrames> Animation::build_frames(std::uint32_t image_width, std::uint32_t image_height,
                                             const std::optional<Animation>& animation) {
  // A still image becomes one frame covering the whole image. Its duration of 1 is arbitrary in
  // effect, but it must not be 0, because the sum of durations is used as a divisor.
  if (!animation) return SpriteFrames{{AnimationFrame{0, 1}}, image_width, image_height, false};
  if (animation->frametime == 0) return fail("animation frametime must be positive");
  const FrameSize size = LOAM_TRY(checked_frame_size(image_width, image_height, *animation));
  const std::uint64_t count = LOAM_TRY(checked_frame_count(image_width, image_height, size));
  SpriteFrames built{{}, size.width, size.height, animation->interpolate};
  if (animation->frames) {
    LOAM_TRY(check_frame_list(*animation->frames, count, animation->frametime));
    built.frames.reserve(animation->frames->size());
    // An explicit list may repeat or skip image frames, so the number of entries here is unrelated
    // to `count`.
    for (const FrameSpec& spec : *animation->frames) {
      built.frames.push_back({index_of(spec), time_of(spec, animation->frametime)});
    }
  } else {
    // Without a list, the frames play in image order for the same time each. A 16 by 64 image with
    // a frame time of 2 gives the indices 0 to 3, each lasting 2 ticks.
    built.frames.reserve(count);
    for (std::uint64_t index = 0; index < count; ++index) {
      built.frames.push_back({static_cast<std::uint32_t>(index), animation->frametime});
    }
  }
  return built;
}

// Makes the checks of `build_frames` from the image size and sidecar alone, without building the
// frame list, and returns the frame size. It also refuses empty images. A rule changed in one of
// the two belongs in the other as well, or a texture could pass here and fail when the atlas is
// built.
Result<FrameSize> Animation::check_for_atlas(std::uint32_t image_width, std::uint32_t image_height,
                                             const std::optional<Bytes>& sidecar) {
  if (image_width == 0 || image_height == 0) return fail("empty sprite image");
  if (!sidecar) return FrameSize{image_width, image_height};
  const Metadata metadata = LOAM_TRY(Metadata::parse(*sidecar));
  if (!metadata.animation) return FrameSize{image_width, image_height};
  const Animation& animation = *metadata.animation;
  const FrameSize size = LOAM_TRY(checked_frame_size(image_width, image_height, animation));
  if (animation.frametime == 0) return fail("animation frametime must be positive");
  const std::uint64_t count = LOAM_TRY(checked_frame_count(image_width, image_height, size));
  if (animation.frames) LOAM_TRY(check_frame_list(*animation.frames, count, animation.frametime));
  return size;
}

namespace {

// Top-left corner of image frame `index` for frames of the sprite's size.
std::pair<std::uint64_t, std::uint64_t> frame_corner(std::uint32_t image_width, std::uint32_t frame_width,
                                                     std::uint32_t frame_height, std::uint32_t index) {
  // Frames are numbered row by row. In an image 64 wide with 16 by 16 frames there are 4 per row,
  // so index 5 lies at x 16 and y 16.
  const std::uint32_t per_row = image_width / frame_width;
  return {std::uint64_t{frame_width} * (index % per_row), std::uint64_t{frame_height} * (index / per_row)};
}

}  // namespace

Result<RgbaImage> Sprite::from_image(const RgbaImage& image, const std::optional<Bytes>& sidecar) {
  // This has to come before the frame lookup: a still image takes its frame size from the image,
  // and a width of 0 would then be a divisor in `frame_corner`.
  if (image.width == 0 || image.height == 0) return fail("empty sprite image");
  std::optional<Animation> animation;
  if (sidecar) animation = LOAM_TRY(Metadata::parse(*sidecar)).animation;
  const SpriteFrames frames = LOAM_TRY(Animation::build_frames(image.width, image.height, animation));
  // The frame taken is the first in play order, which need not be the first in the image. A list
  // beginning with 3 yields image frame 3.
  const auto [x0, y0] = frame_corner(image.width, frames.frame_width, frames.frame_height, frames.frames.front().index);
  // A checked frame lies inside the image; clipping keeps a copy in bounds regardless.
  const std::uint32_t width = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames.frame_width, image.width - x0));
  const std::uint32_t height =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(frames.frame_height, image.height - y0));
  RgbaImage frame = RgbaImage::blank(width, height);
  const std::size_t row_bytes = std::size_t{width} * 4;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::size_t from = ((y0 + y) * image.width + x0) * 4;
    std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(from), row_bytes,
                frame.pixels.begin() + static_cast<std::ptrdiff_t>(y * row_bytes));
  }
  return frame;
}

// Looks at the alpha of the whole image, so a frame that is shown late, or not at all, still
// counts. One partly transparent pixel settles the answer at once; otherwise any fully transparent
// pixel makes the sprite a cutout.
std::uint8_t Sprite::alpha_class(const RgbaImage& image, bool interpolate) {
  bool transparent = false;
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
    const std::uint8_t alpha = image.pixels[i];
    if (alpha != 0 && alpha != 255) return kTranslucentSprite;
    transparent = transparent || alpha == 0;
  }
  if (!transparent) return kOpaqueSprite;
  // Blending two frames can mix alpha 0 with alpha 255 and produce values between them, so an
  // interpolated sprite with holes cannot be treated as a cutout.
  return interpolate ? kTranslucentSprite : kCutoutSprite;
}

// Paints one state of a sprite, border included, into the atlas. The sprite's position must be at
// least 1 on both axes and its bordered cell must lie inside the atlas, since no bounds are
// checked here.
void Sprite::write_frame(std::span<std::uint8_t> atlas_pixels, std::uint32_t atlas_width, const AtlasSprite& sprite,
                         FrameState state) {
  const RgbaImage& image = *sprite.image;
  const auto [cx, cy] = frame_corner(image.width, sprite.width, sprite.height, state.current);
  const auto [nx, ny] = frame_corner(image.width, sprite.width, sprite.height, state.next);
  // Blend weights are in thousandths and must not exceed 1000, or this unsigned subtraction would
  // wrap.
  const std::uint32_t keep = 1000 - std::uint32_t{state.blend};
  for (std::uint32_t j = 0; j < sprite.height + 2; ++j) {
    // The clamp repeats the edge rows to form the border. For a height of 16, `j` runs from 0 to
    // 17 and reads rows 0, 0, 1 and so on up to 15, 15. Columns are treated alike. Sampling
    // slightly past the edge then meets the sprite's own colour, not its neighbour's.
    const std::uint64_t cj = std::clamp<std::int64_t>(std::int64_t{j} - 1, 0, std::int64_t{sprite.height} - 1);
    std::uint8_t* target = &atlas_pixels[((std::uint64_t{sprite.y} - 1 + j) * atlas_width + sprite.x - 1) * 4];
    const std::uint8_t* current_row = &image.pixels[((cy + cj) * image.width + cx) * 4];
    const std::uint8_t* next_row = &image.pixels[((ny + cj) * image.width + nx) * 4];
    for (std::uint32_t i = 0; i < sprite.width + 2; ++i, target += 4) {
      const std::size_t ci = std::clamp<std::int64_t>(std::int64_t{i} - 1, 0, std::int64_t{sprite.width} - 1) * 4;
      // With no blend, the current frame is copied exactly and the next frame is not read.
      if (state.blend == 0) {
        std::copy_n(current_row + ci, 4, target);
        continue;
      }
      for (std::size_t c = 0; c < 4; ++c) {
        // Adding 500 before the division rounds to the nearest value. Blending 10 and 13 at 500
        // gives (5000 + 6500 + 500) / 1000 = 12.
        target[c] = static_cast<std::uint8_t>(
            (std::uint32_t{current_row[ci + c]} * keep + std::uint32_t{next_row[ci + c]} * state.blend + 500) / 1000);
      }
    }
  }
}

// ---- Sprite animation ------------------------------------------------------------------------------

FrameState AtlasSprite::frame_state_at(std::uint64_t tick) const {
  // The state depends on the tick alone, so ticks may be skipped or go backwards. The loop ends
  // because the remainder is below the sum of all durations. With durations 2 and 3, tick 8 leaves
  // 3, which passes the first entry and stops 1 tick into the second.
  std::uint64_t p = tick % period;
  std::size_t entry = 0;
  while (p >= frames[entry].time) {
    p -= frames[entry].time;
    ++entry;
  }
  const AnimationFrame& shown = frames[entry];
  // The entry after the last is the first one again, so an interpolated animation also blends
  // across its loop point.
  FrameState state{shown.index, frames[(entry + 1) % frames.size()].index, 0};
  // When nothing would be blended, `next` is set to `current`. States that look the same then also
  // compare equal, and the atlas is not repainted for them.
  if (state.current == state.next || !interpolate) {
    state.next = state.current;
    return state;
  }
  // The weight is the elapsed share of the shown frame in thousandths, with the fraction cut off:
  // 1 tick into a frame of 3 gives 333. The remainder is below the frame's time, so the weight
  // cannot pass the 1000 that `write_frame` accepts.
  const float weight = static_cast<float>(p) / static_cast<float>(shown.time) * 1000.0f;
  state.blend = static_cast<std::uint16_t>(std::clamp(weight, 0.0f, 65535.0f));
  if (state.blend == 0) state.next = state.current;
  return state;
}

// A list that names the same image frame throughout never changes the picture, whatever its
// durations, so such sprites are left out of the per-tick work.
bool AtlasSprite::can_change() const {
  return std::ranges::any_of(frames, [&](const AnimationFrame& frame) { return frame.index != frames[0].index; });
}

Atlas::Atlas(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height,
             std::map<ResourceId, AtlasSprite> sprites)
    : pixels(std::move(pixels)), width(width), height(height), sprites_(std::move(sprites)) {
  index_changing();
}

// `changing_` holds pointers into `sprites_`. Copying them would leave this atlas pointing at the
// other's sprites, so the list is rebuilt from the copied map.
Atlas::Atlas(const Atlas& other)
    : pixels(other.pixels), width(other.width), height(other.height), sprites_(other.sprites_) {
  index_changing();
}

Atlas& Atlas::operator=(const Atlas& other) {
  // The copy is built in full before it is moved in, so an exception while copying leaves this
  // atlas as it was. The pointers in the temporary stay valid because moving a std::map keeps its
  // nodes.
  if (this != &other) *this = Atlas(other);
  return *this;
}

// Must run again whenever sprites are added to or removed from `sprites_`, because the pointers
// refer to elements of that map.
void Atlas::index_changing() {
  changing_.clear();
  for (auto& [id, sprite] : sprites_) {
    if (sprite.can_change()) changing_.push_back(&sprite);
  }
}

// Answers whether `advance_animations` would repaint anything at this tick, without touching
// pixels or state.
bool Atlas::has_animation_changes(std::uint64_t tick) const {
  return std::ranges::any_of(
      changing_, [&](const AtlasSprite* sprite) { return sprite->frame_state_at(tick) != sprite->state(); });
}

bool Atlas::advance_animations(std::uint64_t tick) {
  bool changed = false;
  for (AtlasSprite* sprite : changing_) {
    const FrameState state = sprite->frame_state_at(tick);
    if (state == sprite->state()) continue;
    // The pixels and the stored state are updated together. The state is what later calls compare
    // against, so if it fell out of step a needed repaint would be skipped.
    Sprite::write_frame(pixels, width, *sprite, state);
    sprite->current = state.current;
    sprite->next = state.next;
    sprite->blend = state.blend;
    changed = true;
  }
  return changed;
}

// Gives one state per sprite in id order, still sprites included. The states are computed for the
// given tick, not taken from what is currently painted.
std::vector<FrameState> Atlas::frame_states(std::uint64_t tick) const {
  std::vector<FrameState> states;
  states.reserve(sprites_.size());
  for (const auto& [id, sprite] : sprites_) states.push_back(sprite.frame_state_at(tick));
  return states;
}

std::optional<SpriteRect> Atlas::sprite_uv(const ResourceId& id) const {
  const auto found = sprites_.find(id);
  if (found == sprites_.end()) return std::nullopt;
  const AtlasSprite& sprite = found->second;
  // The rectangle is in atlas pixels and leaves out the border; `uv_rect` turns it into fractions.
  return SpriteRect{sprite.x, sprite.y, sprite.width, sprite.height};
}

std::uint8_t Atlas::sprite_class(const ResourceId& id) const {
  const auto found = sprites_.find(id);
  return found == sprites_.end() ? kAbsentSpriteClass : found->second.alpha_class;
}

// ---- The atlas builder -----------------------------------------------------------------------------

namespace sprites {

// Places sprites in the given order, left to right in rows, each in a cell 2 pixels larger on both
// axes for the border. At width 64, cells of 18 start at x 0, 18 and 36; a fourth would end at 72
// and so opens a new row at y 18. Gives none when the sprites do not fit. A row is as tall as its
// tallest cell, so input sorted by falling height wastes the least.
std::optional<ShelfPacking> shelf_pack(std::span<const FrameSize> sprites, std::uint32_t width,
                                       std::uint32_t height_limit) {
  // Sums run in 64 bits so that a sprite near the 32-bit range cannot wrap into a fit.
  ShelfPacking packing;
  packing.cells.reserve(sprites.size());
  std::uint64_t x = 0, y = 0, row = 0;
  for (const FrameSize& sprite : sprites) {
    const std::uint64_t cell_width = std::uint64_t{sprite.width} + 2, cell_height = std::uint64_t{sprite.height} + 2;
    if (cell_width > width) return std::nullopt;
    if (x + cell_width > width) {
      y += row;
      x = 0;
      row = cell_height;
    } else {
      row = std::max(row, cell_height);
    }
    // Checked before the cell is recorded, which also ensures that the narrowing to 32 bits below
    // loses nothing.
    if (y + cell_height > height_limit) return std::nullopt;
    packing.cells.push_back({static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)});
    x += cell_width;
  }
  const std::uint64_t used = y + row;
  // The height is rounded up to a power of two: 36 used rows give 64. An empty input gives 1.
  // Rounding can pass a limit that the rows themselves respected, hence the second check.
  const std::uint64_t atlas_height = used < 2 ? 1 : std::bit_ceil(used);
  if (atlas_height > height_limit) return std::nullopt;
  packing.height = static_cast<std::uint32_t>(atlas_height);
  return packing;
}

std::string texture_path(const ResourceId& id) { return id.asset_path("textures", "png"); }

namespace {

// A sprite together with its id between decoding and placement. Its position stays 0 until the
// packing is known.
struct Kept {
  ResourceId id;
  AtlasSprite sprite;
};

using TextureRead = Result<std::optional<AssetWithMetadata>>;

// One texture as read, made a sprite; `decoded_bytes` counts the images of the whole atlas.
Result<Kept> make_sprite(const ResourceId& id, const std::string& path, TextureRead read_outcome,
                         std::uint32_t size_limit, std::uint64_t& decoded_bytes) {
  auto file = LOAM_TRY(std::move(read_outcome));
  if (!file) return fail(fmt::format("missing texture {}", path));
  RgbaImage image = LOAM_TRY(with_context(png::decode_rgba(file->asset, kMaxTextureSide, kMaxTextureDecodeBytes),
                                          [&] { return fmt::format("invalid PNG texture {}", path); }));
  if (image.width == 0 || image.height == 0) return fail(fmt::format("empty texture {}", path));
  // The total grows across calls, so the limit applies to the images of the atlas together and not
  // to each one.
  decoded_bytes += std::uint64_t{image.width} * image.height * 4;
  if (decoded_bytes > kMaxSpriteImageBytes) return fail("sprite images exceed memory limit");
  std::optional<Animation> animation;
  if (file->metadata) {
    animation = LOAM_TRY(with_context(Metadata::parse(*file->metadata), [&] {
                  return fmt::format("invalid texture metadata {}.tdmeta", path);
                })).animation;
  }
  SpriteFrames frames = LOAM_TRY(with_context(Animation::build_frames(image.width, image.height, animation),
                                              [&] { return fmt::format("invalid animation for {}", path); }));
  // The border takes 2 pixels on each axis. Testing it here lets the error name the texture, while
  // `shelf_pack` could only report that something did not fit.
  if (std::uint64_t{frames.frame_width} + 2 > size_limit || std::uint64_t{frames.frame_height} + 2 > size_limit) {
    return fail(fmt::format("texture {} exceeds atlas size limit", path));
  }
  std::uint64_t period = 0;
  for (const AnimationFrame& frame : frames.frames) {
    // The sum is tested before it is made, since a wrapped period would be shorter than its frames
    // and lead `frame_state_at` to wrong entries.
    if (period > std::numeric_limits<std::uint64_t>::max() - frame.time) return fail("animation period is too long");
    period += frame.time;
  }
  // The class and the first index are taken before the image and the frame list are moved into the
  // sprite below.
  const std::uint8_t alpha_class = Sprite::alpha_class(image, frames.interpolate);
  const std::uint32_t first = frames.frames.front().index;
  AtlasSprite sprite{std::move(frames.frames),
                     Shared<RgbaImage>::make(std::move(image)),
                     0,
                     0,
                     frames.frame_width,
                     frames.frame_height,
                     period,
                     first,
                     first,
                     0,
                     frames.interpolate,
                     alpha_class};
  return Kept{id, std::move(sprite)};
}

Result<Kept> read_sprite(const ResourceId& id, const TextureReader& read, std::uint32_t size_limit,
                         std::uint64_t& decoded_bytes) {
  const std::string path = texture_path(id);
  return make_sprite(id, path, read(path), size_limit, decoded_bytes);
}

// What one reading window holds before it is decoded: the files read ahead, in id order.
struct ReadAhead {
  // Points at an element of the set of distinct ids, which must outlive the window.
  const ResourceId* id = nullptr;
  std::string path;
  TextureRead file;
  std::uint64_t decoded_bytes = 0;  // the image's size, from the file's header
  // Empty until a worker has made the sprite or its error.
  std::optional<Result<Kept>> made;
};

// The limits are tested before each read, so the file that crosses the byte limit still joins the
// window.
constexpr std::uint64_t kReadAheadBytes = 16ull * 1024 * 1024;
constexpr std::size_t kReadAheadFiles = 1024;

// The sprites of `distinct` as one reading and decoding after another makes them, the first failure
// in id order included, with the decoding done side by side on `workers` threads. The reader is
// called on this thread alone, in id order. Files are read ahead in windows; a window takes a file
// only when its header tells a size that keeps every image so far within the atlas's memory limit, so
// no more is decoded than one thread would hold. A file it cannot take (unreadable, absent, a header
// that does not read, past the limit) closes the window and is then made alone.
Result<void> read_sprites_side_by_side(const std::set<ResourceId>& distinct, const TextureReader& read,
                                       std::uint32_t size_limit, std::size_t workers, std::vector<Kept>& kept) {
  std::uint64_t decoded_bytes = 0;
  auto next = distinct.begin();
  while (next != distinct.end()) {
    std::vector<ReadAhead> window;
    std::optional<ReadAhead> closing;
    // `planned` starts from what earlier windows decoded and adds the sizes told by the headers,
    // so the memory limit is respected before any pixel of this window is decoded.
    std::uint64_t raw = 0, planned = decoded_bytes;
    while (next != distinct.end() && raw < kReadAheadBytes && window.size() < kReadAheadFiles) {
      ReadAhead one{&*next, texture_path(*next), {}, 0, std::nullopt};
      one.file = read(one.path);
      ++next;
      std::optional<ImageSize> size;
      if (one.file && *one.file) {
        if (Result<ImageSize> header = png::decode_size((*one.file)->asset, kMaxTextureSide, kMaxTextureDecodeBytes))
          size = *header;
      }
      const std::uint64_t bytes = size ? std::uint64_t{size->width} * size->height * 4 : 0;
      if (!size || planned + bytes > kMaxSpriteImageBytes) {
        // The file is set aside with its read result instead of failing now, because an earlier
        // file in the window may still fail and its error has to come first.
        closing = std::move(one);
        break;
      }
      planned += bytes;
      raw += (*one.file)->asset.size() + ((*one.file)->metadata ? (*one.file)->metadata->size() : 0);
      one.decoded_bytes = bytes;
      window.push_back(std::move(one));
    }
    // Each call touches only its own window element and counts into a local total, so the workers
    // share nothing they write to. The atlas-wide total is added up afterwards on the calling
    // thread.
    const auto make = [&](std::size_t i) {
      ReadAhead& one = window[i];
      std::uint64_t alone = 0;
      one.made = make_sprite(*one.id, one.path, std::move(one.file), size_limit, alone);
    };
    if (!window.empty())
      platform::parallel_for(std::string(kAtlasHelperThread), std::min(workers, window.size()), window.size(), make);
    // The results are collected in window order, so the error returned is that of the lowest id
    // and not of whichever worker failed first. This loop relies on each `made` being filled by
    // now.
    for (ReadAhead& one : window) {
      Kept made = LOAM_TRY(std::move(*one.made));
      decoded_bytes += one.decoded_bytes;
      if (decoded_bytes > kMaxSpriteImageBytes) return fail("sprite images exceed memory limit");
      kept.push_back(std::move(made));
    }
    // By now the running total covers the whole window, so this file meets the memory limit just
    // as it would in a serial run. If it succeeds, the outer loop goes on with a new window.
    if (closing)
      kept.push_back(
          LOAM_TRY(make_sprite(*closing->id, closing->path, std::move(closing->file), size_limit, decoded_bytes)));
  }
  return {};
}

}  // namespace

Result<Atlas> build_atlas(std::span<const ResourceId> ids, const TextureReader& read, std::uint32_t size_limit,
                          std::size_t workers) {
  if (size_limit < kMinAtlasSizeLimit || size_limit > kMaxAtlasSizeLimit) return fail("invalid atlas size limit");
  // The set removes repeated ids and fixes the reading order, so the result does not depend on how
  // the caller ordered its list.
  const std::set<ResourceId> distinct(ids.begin(), ids.end());
  if (distinct.empty()) return fail("cannot build an empty texture atlas");
  if (distinct.size() > kMaxAtlasSprites) return fail("too many atlas sprites");

  std::vector<Kept> kept;
  kept.reserve(distinct.size());
  std::uint64_t decoded_bytes = 0;
  // Both branches leave the sprites in id order and report the same first failure; the number of
  // workers affects only speed.
  if (workers > 1 && distinct.size() > 1) {
    LOAM_TRY(read_sprites_side_by_side(distinct, read, size_limit, workers, kept));
  } else {
    for (const ResourceId& id : distinct) kept.push_back(LOAM_TRY(read_sprite(id, read, size_limit, decoded_bytes)));
  }
  // Tall sprites come first so that each row is filled with similar heights. The ids are distinct,
  // so the last comparison leaves no ties and the same textures get the same layout each time.
  std::ranges::stable_sort(kept, [](const Kept& a, const Kept& b) {
    if (a.sprite.height != b.sprite.height) return a.sprite.height > b.sprite.height;
    if (a.sprite.width != b.sprite.width) return a.sprite.width > b.sprite.width;
    return a.id < b.id;
  });

  std::vector<FrameSize> sizes;
  sizes.reserve(kept.size());
  for (const Kept& k : kept) sizes.push_back({k.sprite.width, k.sprite.height});
  std::optional<ShelfPacking> best;
  std::uint32_t best_width = 0;
  // Doubles the width from the minimum and keeps the smallest area. The strict comparison lets the
  // narrower atlas win a tie, such as 64 by 128 against 128 by 64.
  for (std::uint32_t width = kMinAtlasSizeLimit; width <= size_limit; width *= 2) {
    auto packing = shelf_pack(sizes, width, size_limit);
    if (!packing) continue;
    if (!best || std::uint64_t{width} * packing->height < std::uint64_t{best_width} * best->height) {
      best = std::move(packing);
      best_width = width;
    }
  }
  if (!best) return fail("textures do not fit in the atlas size limit");

  // Areas that no sprite covers stay transparent black.
  std::vector<std::uint8_t> pixels(std::size_t{best_width} * best->height * 4, 0);
  std::map<ResourceId, AtlasSprite> placed;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    AtlasSprite& sprite = kept[i].sprite;
    // `sizes` was filled from `kept` in the same order, so cell `i` belongs to sprite `i`. The
    // cell's corner belongs to the border, and the sprite itself starts 1 pixel further in.
    sprite.x = best->cells[i].x + 1;
    sprite.y = best->cells[i].y + 1;
    // Has to come before the sprite is moved into the map on the next line.
    Sprite::write_frame(pixels, best_width, sprite, sprite.state());
    placed.emplace(std::move(kept[i].id), std::move(sprite));
  }
  return Atlas(std::move(pixels), best_width, best->height, std::move(placed));
}

Result<Atlas> build_atlas_for_blocks(std::span<const ResourceId> ids, TextureSource& source, std::uint32_t size_limit,
                                     std::size_t workers) {
  // The reader runs on the calling thread even with several workers, so `source` is not used from
  // two threads at once by this build.
  return build_atlas(
      ids, [&source](std::string_view path) { return texture_or_missing_for_atlas(source, path); }, size_limit,
      workers);
}

Result<Atlas> build_atlas_for_environment(const ResourceId& id, const GameResources& resources,
                                          std::uint32_t size_limit) {
  // Treats the single id as a list of one; the span refers to the caller's object, which lives
  // through the call.
  return build_atlas_for_particles(std::span(&id, 1), resources, size_limit);
}

Result<Atlas> build_atlas_for_particles(std::span<const ResourceId> ids, const GameResources& resources,
                                        std::uint32_t size_limit) {
  return build_atlas(
      ids, [&resources](std::string_view path) { return resources.read_asset_metadata(path); }, size_limit);
}

// ---- Particle atlases ------------------------------------------------------------------------------

Result<ParticleAtlas> build_particle_atlas(const GameResources& resources, std::string_view name) {
  const auto bytes = LOAM_TRY(resources.read_asset(fmt::format("assets/voxelmoor/particles/{}.json", name)));
  if (!bytes) return fail(fmt::format("missing {} particle definition", name));
  const json document = LOAM_TRY(with_context(json_record::parse_value(*bytes),
                                              [&] { return fmt::format("invalid {} particle definition", name); }));
  // A document that is not an object is handled as one without textures, so both give the same
  // error.
  const auto textures = document.is_object() ? document.find("textures") : document.end();
  if (textures == document.end() || !textures->is_array()) return fail(fmt::format("missing {} textures", name));
  if (textures->empty() || textures->size() > kMaxParticleTextures) {
    return fail(fmt::format("invalid {} texture count", name));
  }
  std::vector<ResourceId> ids;
  ids.reserve(textures->size());
  for (const json& entry : *textures) ids.push_back(LOAM_TRY(particle_textures::sprite_id(entry)));

  ParticleAtlas particles;
  particles.atlas = LOAM_TRY(build_atlas_for_particles(ids, resources, kMaxAtlasSizeLimit));
  const Atlas& atlas = particles.atlas;
  // There is one rectangle for each listed texture, in the order of the definition. A texture
  // listed twice gets two equal entries here although the atlas holds it once.
  for (const ResourceId& id : ids) particles.uvs.push_back(LOAM_TRY(particle_textures::uv_rect(atlas, id)));
  if (atlas.pixels.size() < std::uint64_t{atlas.width} * atlas.height * 4) return fail("invalid particle atlas image");
  // The pixels are copied: the shared image stays a fixed picture of this state, while the atlas
  // keeps its own buffer for repainting.
  particles.image = Shared<RgbaImage>::make(RgbaImage{atlas.width, atlas.height, atlas.pixels});
  // At tick 0 each sprite shows its first frame without a blend, which is just what `build_atlas`
  // painted, so states and image agree.
  particles.states = atlas.frame_states(0);
  const std::uint64_t image_bytes = particles.image->pixels.size();
  // The first image enters the cache under its states, unless it alone exceeds the limit. The
  // atlas is usable either way.
  if (image_bytes <= kMaxCachedParticleImageBytes) {
    particles.cache.emplace_back(particles.states, particles.image);
    particles.cached_bytes = image_bytes;
  }
  particles.tick = 0;
  return particles;
}

}  // namespace sprites

namespace particle_textures {

// Adds the `particle/` folder to the path and keeps the namespace, so the entry `flame` names the
// texture `particle/flame`.
Result<ResourceId> sprite_id(const json& entry) {
  if (!entry.is_string()) return fail("invalid particle texture ID");
  ResourceId id = LOAM_TRY(ResourceId::parse(entry.get_ref<const std::string&>()));
  id.path = fmt::format("particle/{}", id.path);
  return id;
}

// Gives left, top, right and bottom as fractions of the atlas. An 8 by 8 sprite at (1, 1) in a 64
// by 32 atlas gives 0.015625, 0.03125, 0.140625 and 0.28125.
Result<std::array<float, 4>> uv_rect(const Atlas& atlas, const ResourceId& sprite) {
  const std::optional<SpriteRect> rect = atlas.sprite_uv(sprite);
  if (!rect) return fail("particle atlas sprite is unavailable");
  const auto w = static_cast<float>(atlas.width);
  const auto h = static_cast<float>(atlas.height);
  return std::array<float, 4>{static_cast<float>(rect->x) / w, static_cast<float>(rect->y) / h,
                              static_cast<float>(rect->x + rect->width) / w,
                              static_cast<float>(rect->y + rect->height) / h};
}

}  // namespace particle_textures
}  // namespace loam
