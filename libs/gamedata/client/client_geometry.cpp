/*
 * Computes small pieces of interface and render geometry without keeping any state between calls.
 * Slot hits and tooltip widths depend on callables for layout and glyph advances, while the vertex
 * and matrix builders work from their arguments and fixed constants alone. Text is measured by
 * decoded character, not by byte. The builders return new lists whose order follows the input, so
 * callers can rely on fixed strides per face or segment.
 */
#include "gamedata/client/client_geometry.h"

#include <algorithm>

#include "core/sine_table.h"

namespace loam::client_geometry {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Calls `visit` with each character of UTF-8 `text`; a byte that begins no well-formed sequence counts
// as one replacement character.
template <typename Visit>
void for_each_char(std::string_view text, Visit&& visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The high bits of the lead byte give the sequence length; 0 marks a stray continuation byte
    // or a byte that can't lead.
    std::size_t length = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    // Keeps only the payload bits of the lead; each continuation byte then adds six. For E2 82 AC
    // the value goes 0x2, 0x82, 0x20AC. With length 0 the value is meaningless, but `valid` is
    // false and it is never visited.
    char32_t ch = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    // The length check comes first, so a sequence cut off by the end of the text is never read
    // past it.
    bool valid = length != 0 && text.size() - i >= length;
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xC0) == 0x80;
      ch = ch << 6 | (next & 0x3Fu);
    }
    if (!valid) {
      visit(kReplacement);
      // Only one byte is skipped, so decoding resumes at the very next one. A text ending in the
      // cut-off sequence E2 82 yields two replacement characters, one for each byte.
      ++i;
      continue;
    }
    visit(ch);
    i += length;
  }
}

Vec4 fan_rim(std::uint32_t k) {
  // Segment k lies at k sixteenths of a full turn, so k = 4 gives about 1.5708 radians. The depth
  // follows the cosine, which tilts the rim instead of leaving it flat.
  const float angle = static_cast<float>(k) * 6.2831855f * (1.0f / static_cast<float>(kFanSegments));
  const float sin = sine_table::sin(angle);
  const float cos = sine_table::cos(angle);
  return {kFanRadius * sin, kFanRadius * cos, kFanDepth * cos, 0.0f};
}

}  // namespace

std::optional<std::uint32_t> slot_at(GuiPoint cursor, GuiPoint panel, ItemSlotKind kind, std::uint32_t first,
                                     std::uint32_t count, const SlotPositionOf& position_of) {
  for (std::uint32_t i = 0; i < count; ++i) {
    // The callable receives the absolute index, `first + i`, and that is also what is returned. A
    // slot with no position is skipped and doesn't end the search.
    const std::optional<GuiPoint> position = position_of(kind, first + i);
    if (!position) continue;
    // In 64 bits: a layout far off the screen must not wrap round onto the cursor.
    const std::int64_t left = std::int64_t{panel.x} + position->x;
    const std::int64_t top = std::int64_t{panel.y} + position->y;
    // With `left` at 10, cursor x from 10 to 25 hits and 26 misses. Where boxes overlap, the
    // lowest index wins.
    if (left <= cursor.x && cursor.x < left + kSlotSize && top <= cursor.y && cursor.y < top + kSlotSize)
      return first + i;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> crafting_slot_at(GuiPoint cursor, GuiPoint panel, bool crafting_table,
                                              const SlotPositionOf& position_of) {
  return slot_at(cursor, panel, ItemSlotKind::Crafting, 0,
                 crafting_table ? kTableCraftingSlots : kInventoryCraftingSlots, position_of);
}

std::int64_t tooltip_width(std::span<const TooltipLine> lines, std::int32_t minimum, const GlyphAdvanceOf& advance_of) {
  std::int64_t widest = minimum;
  for (const TooltipLine& line : lines) {
    std::int64_t width = 0;
    if (const std::string* plain = std::get_if<std::string>(&line)) {
      for_each_char(*plain, [&](char32_t ch) { width += advance_of(ch); });
    } else {
      // Widening before the addition keeps the sum of two 32-bit values from overflowing. Two
      // characters of advance 6 with an extra advance of 1 measure 14, as the extra also follows
      // the last character.
      for (const TooltipSpan& span : std::get<std::vector<TooltipSpan>>(line))
        for_each_char(span.text, [&](char32_t ch) { width += std::int64_t{advance_of(ch)} + span.extra_advance; });
    }
    widest = std::max(widest, width);
  }
  return widest;
}

std::string_view falling_block_item(FallingBlockKind kind) {
  switch (kind) {
    case FallingBlockKind::Sand: return "voxelmoor:sand";
    case FallingBlockKind::RedSand: return "voxelmoor:red_sand";
    case FallingBlockKind::Gravel: return "voxelmoor:gravel";
  }
  // Reached only by a value that no case names, which is then shown as sand.
  return "voxelmoor:sand";
}

std::vector<Vec4> sunrise_fan(Vec4 centre, std::uint32_t first, std::uint32_t count) {
  std::vector<Vec4> vertices;
  vertices.reserve(std::size_t{count} * 3);
  // Comparing the distance from `first` avoids computing `first + count`, which could wrap. With
  // `first` 2 and `count` 2 the segments are 2 and 3, giving six vertices. Neighbouring triangles
  // share a rim point because both compute it from the same index.
  for (std::uint32_t i = first; i - first < count; ++i) {
    vertices.push_back(centre);
    vertices.push_back(fan_rim(i));
    vertices.push_back(fan_rim(i + 1));
  }
  return vertices;
}

std::vector<SkyVertex> end_sky_box(std::span<const Mat4> faces, const std::array<Vec3, 4>& corners,
                                   const std::array<Vec2, 4>& uvs) {
  constexpr std::array<std::size_t, 6> kTriangles{0, 1, 2, 0, 2, 3};
  std::vector<SkyVertex> vertices;
  vertices.reserve(faces.size() * kTriangles.size());
  for (const Mat4& face : faces) {
    std::array<Vec3, 4> moved;
    // Each corner is transformed once and then reused, since corners 0 and 2 belong to both
    // triangles. The texture coordinates are the same for every face.
    for (std::size_t k = 0; k < 4; ++k) moved[k] = transform_point(face, corners[k]);
    for (const std::size_t k : kTriangles) vertices.push_back({moved[k], uvs[k]});
  }
  return vertices;
}

std::vector<Mat4> ground_item_matrices(const Mat4& a, const Mat4& c, std::span<const Vec3> offsets) {
  std::vector<Mat4> matrices;
  matrices.reserve(offsets.size());
  // The grouping is part of the result: floating-point products aren't associative, so multiplying
  // the last two first could change the low bits.
  for (const Vec3& p : offsets) matrices.push_back((a * Mat4::translation(p)) * c);
  return matrices;
}

std::vector<PreviewVertex> preview_vertices(const ModelPart& part, const PreviewPose& pose) {
  std::vector<PreviewVertex> vertices;
  vertices.reserve(part.faces.size() * 4);
  for (const CubeFace& face : part.faces) {
    // Normals are divided by the scale where positions are multiplied by it, which keeps them
    // perpendicular to a surface stretched unevenly. With scale (2, 1, 1), a normal (1, 1, 0)
    // becomes (0.5, 1, 0) before the second turn. No scale component may be zero.
    const Vec3 turned = rotate(pose.second, rotate(pose.first, rotate(part.rotation, face.normal)) / pose.scale);
    const Vec3 normal = normalized(turned);
    for (std::size_t k = 0; k < 4; ++k) {
      // The part turns about its own origin before the pivot moves it, and only then are pixels
      // converted to blocks.
      const Vec3 local = (rotate(part.rotation, face.corners[k]) + part.pivot) / kPixelsPerBlock;
      // The scale acts between the two turns, along the axes left by the first one; swapping these
      // steps would change the shape under uneven scaling.
      const Vec3 position = rotate(pose.second, pose.scale * rotate(pose.first, local)) + pose.translation;
      vertices.push_back({position, {face.texels[k].x / kSkinSize, face.texels[k].y / kSkinSize}, normal});
    }
  }
  return vertices;
}

}  // namespace loam::client_geometry
