/*
 * Poses the lid of a chest and the flag of a banner by copying their vertices out of a chunk's
 * opaque list and rotating the copied positions on the CPU. Both functions check the range first,
 * leave the source list untouched and keep the number and order of the vertices, so the result
 * fits back over the same range. Only positions are rewritten. The lid turns by an angle the
 * caller gives, while the flag works out its own from the game time and the block position.
 */
#include "render/chunks/moving_parts.h"

#include <cmath>

#include "core/error.h"
#include "core/sine_table.h"

namespace loam::moving_parts {
namespace {

// Fractions of a block from the corner at `relative`: the hinge lies 9/16 up and 1/16 in from the
// back.
constexpr float kHingeHeight = 0.5625f;
constexpr float kHingeInset = 0.0625f;
constexpr std::uint64_t kFlagVertices = 36;

// The range must lie inside the list; anything else is a mesher fault, not bad input.
void check_range(std::uint64_t first, std::uint64_t end, std::size_t size, const char* message) {
  // An empty range passes, so a lid with first == end gives an empty result.
  if (first > end || end > size) fatal(message);
}

}  // namespace

std::vector<ChunkVertex> copy_face_vertices(const ChestEntry& chest, const std::vector<ChunkVertex>& opaque,
                                            float angle) {
  check_range(chest.lid_first, chest.lid_end, opaque.size(), "chest lid range lies outside its vertex list");
  std::vector<ChunkVertex> out(opaque.begin() + static_cast<std::ptrdiff_t>(chest.lid_first),
                               opaque.begin() + static_cast<std::ptrdiff_t>(chest.lid_end));
  // Turning by zero would still subtract and re-add the offsets, which can change the last bits of
  // a float.
  if (angle == 0.0f) return out;
  const float s = std::sin(angle);
  const float c = std::cos(angle);
  enum class Side : std::uint8_t { South, North, West, East };
  // Any facing other than the three tested below is posed as south.
  Side side = Side::South;
  if (chest.facing == "north") side = Side::North;
  if (chest.facing == "west") side = Side::West;
  if (chest.facing == "east") side = Side::East;
  const auto& rel = chest.relative;
  for (ChunkVertex& vertex : out) {
    float lx = vertex.position[0] - rel[0];
    float ly = vertex.position[1] - rel[1];
    float lz = vertex.position[2] - rel[2];
    switch (side) {
      // The lid reaches from the hinge towards +z. At -90 degrees (s = -1, c = 0) a front vertex
      // with v = 0 and u = 0.875 goes to ly = 1.4375, lz = 0.0625, straight above the hinge.
      case Side::South: {
        const float v = ly - kHingeHeight;
        const float u = lz - kHingeInset;
        ly = v * c - u * s + kHingeHeight;
        lz = u * c + v * s + kHingeInset;
        break;
      }
      // The south rotation with z mirrored on the way in and again on the way out.
      case Side::North: {
        const float v = ly - kHingeHeight;
        const float u = (1 - lz) - kHingeInset;
        ly = v * c - u * s + kHingeHeight;
        lz = 1 - (u * c + v * s + kHingeInset);
        break;
      }
      // Mirrored in x. Here v is the horizontal distance and a the height, the other way round
      // from the cases above.
      case Side::West: {
        const float v = (1 - lx) - kHingeInset;
        const float a = ly - kHingeHeight;
        lx = 1 - (c * v + s * a + kHingeInset);
        ly = a * c - v * s + kHingeHeight;
        break;
      }
      case Side::East: {
        const float v = lx - kHingeInset;
        const float a = ly - kHingeHeight;
        lx = c * v + s * a + kHingeInset;
        ly = a * c - v * s + kHingeHeight;
        break;
      }
    }
    vertex.position = {lx + rel[0], ly + rel[1], lz + rel[2]};
  }
  return out;
}

std::vector<ChunkVertex> banner_flag_quads(const BannerEntry& banner, const std::vector<ChunkVertex>& opaque,
                                           std::int64_t game_time, float partial) {
  check_range(banner.flag_first, banner.flag_end, opaque.size(), "banner flag range lies outside its vertex list");
  if (banner.flag_end - banner.flag_first != kFlagVertices) fatal("banner flag contains six quads");
  // Wrapping sum of the position, so banners far apart still get a defined phase.
  const std::uint32_t wrapped = 7u * static_cast<std::uint32_t>(banner.block.x) +
                                9u * static_cast<std::uint32_t>(banner.block.y) +
                                13u * static_cast<std::uint32_t>(banner.block.z);
  // Read as signed, so x = -1 with y and z at 0 gives -7 rather than 4294967289.
  const std::int64_t k = static_cast<std::int64_t>(static_cast<std::int32_t>(wrapped));
  // Added as unsigned, because signed overflow would be undefined for extreme game times.
  const std::int64_t sum =
      static_cast<std::int64_t>(static_cast<std::uint64_t>(game_time) + static_cast<std::uint64_t>(k));
  // The remainder takes the sign of the sum: -7 gives -7, and adding 100 makes it 93, which keeps
  // the phase in 0..99.
  std::int64_t p = sum % 100;
  if (p < 0) p += 100;
  const float f = (static_cast<float>(p) + partial) / 100.0f;
  const float cosine = sine_table::cos_f64(static_cast<double>(f * 6.2831855f));
  const float theta = (cosine * 0.01f - 0.0125f) * 3.1415927f;
  // The stored flag already hangs at its rest angle, so only the difference is turned. It is
  // halved because a quaternion holds half the angle.
  const float e = (theta - banner.rest_angle) * 0.5f;
  const Quat t{std::sin(e), 0, 0, std::cos(e)};
  const Quat d = banner.orientation;
  // Turns about the banner's own x axis, expressed in the space of the list. The conjugate undoes
  // the orientation only while that has unit length.
  const Quat q = d * t * Quat{-d.x, -d.y, -d.z, d.w};
  const float scale = q.w * q.w - (q.x * q.x + q.y * q.y + q.z * q.z);
  std::vector<ChunkVertex> out(opaque.begin() + static_cast<std::ptrdiff_t>(banner.flag_first),
                               opaque.begin() + static_cast<std::ptrdiff_t>(banner.flag_end));
  const auto& pivot = banner.pivot;
  for (ChunkVertex& vertex : out) {
    const float vx = vertex.position[0] - pivot[0];
    const float vy = vertex.position[1] - pivot[1];
    const float vz = vertex.position[2] - pivot[2];
    const float dot2 = 2 * (q.x * vx + q.y * vy + q.z * vz);
    const float cx = q.y * vz - q.z * vy;
    const float cy = q.z * vx - q.x * vz;
    const float cz = q.x * vy - q.y * vx;
    const float w2 = 2 * q.w;
    vertex.position = {pivot[0] + scale * vx + dot2 * q.x + w2 * cx, pivot[1] + scale * vy + dot2 * q.y + w2 * cy,
                       pivot[2] + scale * vz + dot2 * q.z + w2 * cz};
  }
  return out;
}

}  // namespace loam::moving_parts
