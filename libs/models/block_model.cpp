/*
 * Turns a model's JSON into textured quads and can then turn those quads by a blockstate variant.
 * load_rotated checks the angles, calls parse and changes the parsed quads in place; parse walks
 * the elements, and a face becomes a quad once its element's box, rotation and light level are
 * known. Box corners and texture rectangles in the JSON are in sixteenths, while finished vertices
 * and rotation origins are in block units. Errors travel back as Result values, so one bad element
 * fails the whole model. Calls share no changing state: the missing-model document is built once
 * and handed out as const.
 */
#include "models/block_model.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "core/ascii.h"
#include "resources/json_record.h"

namespace loam {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr std::uint64_t kMaxLightEmission = 15;

Result<float> read_number(const nlohmann::json& value) {
  if (!value.is_number()) return fail("coordinate must be a number");
  // The finite check has to follow the narrowing: a double such as 1e39 is finite but lies beyond
  // the float range.
  const float number = geometry::round_to_f32(value.get<double>());
  if (!std::isfinite(number)) return fail("coordinate must be finite");
  return number;
}

template <std::size_t N>
Result<std::array<float, N>> read_numbers(const nlohmann::json& value) {
  if (!value.is_array()) return fail("coordinates must be an array");
  if (value.size() != N) return fail(fmt::format("expected {} coordinates", N));
  std::array<float, N> numbers{};
  for (std::size_t i = 0; i < N; ++i) numbers[i] = LOAM_TRY(read_number(value[i]));
  return numbers;
}

// An optional direction name; `None` when `key` is absent.
Result<Direction> read_direction(const nlohmann::json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) return Direction();
  if (!found->is_string()) return fail("face direction must be a string");
  return Direction::from_name(found->get_ref<const std::string&>());
}

// The rotation by `radians` about axis 0 (x), 1 (y) or 2 (z), right-handed.
Mat3f axis_rotation(int axis, float radians) {
  const float s = std::sin(radians);
  const float c = std::cos(radians);
  // Matrices are stored column by column: entry j * 3 + i is component i of the image of axis j. A
  // 90 degree turn about z gives {0, 1, 0, -1, 0, 0, 0, 0, 1} up to rounding, which sends x to y
  // and y to -x.
  switch (axis) {
    case 0: return {1, 0, 0, 0, c, s, 0, -s, c};
    case 1: return {c, 0, -s, 0, 1, 0, s, 0, c};
    default: return {c, s, 0, -s, c, 0, 0, 0, 1};
  }
}

// Applied as matrix * (p - origin) + origin, with the origin in block units. The defaults leave a
// point where it is.
struct ElementRotation {
  Mat3f matrix = geometry::kIdentity;
  Vec3f origin{};
};

// Two forms are accepted. If axis or angle is present, both are required and any x, y or z is
// ignored; otherwise at least one of x, y and z must be there, and the absent ones count as 0. The
// origin is required in both forms.
Result<ElementRotation> read_rotation(const nlohmann::json& rotation) {
  if (!rotation.is_object()) return fail("rotation must be an object");
  const auto origin = rotation.find("origin");
  if (origin == rotation.end()) return fail("rotation is missing origin");
  ElementRotation result;
  const Vec3f pivot = LOAM_TRY(BlockModel::read_coordinates(*origin));
  // Brings the pivot to the unit of the finished vertices: 8 sixteenths become 0.5, the block
  // centre.
  for (int i = 0; i < 3; ++i) result.origin[i] = pivot[i] / 16.0f;

  const auto axis = rotation.find("axis");
  const auto angle = rotation.find("angle");
  if (axis != rotation.end() || angle != rotation.end()) {
    if (axis == rotation.end() || !axis->is_string()) return fail("rotation is missing axis");
    if (angle == rotation.end()) return fail("rotation is missing angle");
    const float radians = LOAM_TRY(read_number(*angle)) * kDegreesToRadians;
    const std::string& written = axis->get_ref<const std::string&>();
    const std::string lowered = ascii_lower(written);
    if (lowered != "x" && lowered != "y" && lowered != "z") {
      return fail(fmt::format("invalid rotation axis {}", written));
    }
    // The test above leaves just the one-letter names, so the subtraction gives 0, 1 or 2.
    result.matrix = axis_rotation(lowered[0] - 'x', radians);
  } else {
    if (!rotation.contains("x") && !rotation.contains("y") && !rotation.contains("z")) {
      return fail("rotation is missing axis/angle or Euler angles");
    }
    const float z = LOAM_TRY(BlockModel::read_euler_angle(rotation, "z"));
    const float y = LOAM_TRY(BlockModel::read_euler_angle(rotation, "y"));
    const float x = LOAM_TRY(BlockModel::read_euler_angle(rotation, "x"));
    // The rightmost factor acts first, so a point is turned about x, then y, then z. Swapping
    // factors changes the result as soon as two angles are nonzero.
    result.matrix =
        geometry::mat3_mul(geometry::mat3_mul(axis_rotation(2, z), axis_rotation(1, y)), axis_rotation(0, x));
  }

  if (const auto rescale = rotation.find("rescale"); rescale != rotation.end()) {
    if (!rescale->is_boolean()) return fail("rotation rescale must be a boolean");
    if (rescale->get<bool>()) {
      // Each axis is stretched before turning so that its image reaches ±1 on its largest axis.
      Mat3f stretch{};
      for (int j = 0; j < 3; ++j) {
        float largest = 0.0f;
        for (int i = 0; i < 3; ++i) largest = std::max(largest, std::fabs(result.matrix[j * 3 + i]));
        // Column j of a rotation has length 1, so its largest entry is at least about 0.577 and
        // the division cannot hit zero. At 45 degrees about y the x and z columns peak at 0.7071
        // and are stretched by 1.4142, while the y column keeps its factor of 1.
        stretch[j * 3 + j] = 1.0f / largest;
      }
      // The stretch is the right-hand factor so that it scales columns, that is, the element's own
      // axes before the turn. On the left it would scale the world axes after it.
      result.matrix = geometry::mat3_mul(result.matrix, stretch);
    }
  }
  return result;
}

// The default texture rectangle of face `d` of the box from `f` to `t`, in sixteenths.
std::array<float, 4> default_uv(Direction d, const Vec3f& f, const Vec3f& t) {
  // Rectangles are {u0, v0, u1, v1}. Sides whose u or v grows against a world axis use 16 minus
  // the coordinate, which also swaps the two ends. The north face of a box from (2, 0, 0) to (6,
  // 10, 16) gets {10, 6, 14, 16}.
  switch (d.code) {
    case Direction::Down: return {f[0], 16.0f - t[2], t[0], 16.0f - f[2]};
    case Direction::Up: return {f[0], f[2], t[0], t[2]};
    case Direction::North: return {16.0f - t[0], 16.0f - t[1], 16.0f - f[0], 16.0f - f[1]};
    case Direction::South: return {f[0], 16.0f - t[1], t[0], 16.0f - f[1]};
    case Direction::West: return {f[2], 16.0f - t[1], t[2], 16.0f - f[1]};
    default: return {16.0f - t[2], 16.0f - t[1], 16.0f - f[2], 16.0f - f[1]};
  }
}

// What the faces of one element have in common. The corners stay in sixteenths as written, unlike
// the rotation's origin, which is already in block units.
struct ElementShape {
  Vec3f from{};
  Vec3f to{};
  std::optional<ElementRotation> rotation;
  Direction shade_direction_override;
  std::uint8_t light_emission = 0;
};

Result<ModelQuad> read_face(const nlohmann::json& document, const nlohmann::json& face, Direction d,
                            const ElementShape& shape) {
  if (!face.is_object()) return fail("model face must be an object");
  ModelQuad quad;
  const auto texture = face.find("texture");
  if (texture == face.end() || !texture->is_string()) return fail("model face is missing texture");
  quad.texture = LOAM_TRY(BlockModel::resolve_texture(document, texture->get_ref<const std::string&>()));
  quad.cull_face = LOAM_TRY(read_direction(face, "cullface"));

  if (const auto tint = face.find("tintindex"); tint != face.end()) {
    // The JSON library keeps nonnegative integers as unsigned, so one above the signed 64-bit
    // maximum must be refused before get<std::int64_t>, which would wrap it to a negative number
    // and so hide the real value.
    const bool fits_i64 =
        tint->is_number_integer() &&
        (!tint->is_number_unsigned() ||
         tint->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (!fits_i64) return fail("tintindex must be an integer");
    const auto index = tint->get<std::int64_t>();
    if (index < std::numeric_limits<std::int32_t>::min() || index > std::numeric_limits<std::int32_t>::max()) {
      return fail("tintindex exceeds 32-bit range");
    }
    quad.tint_index = static_cast<std::int32_t>(index);
  }

  std::size_t quarter_turns = 0;
  if (const auto rotation = face.find("rotation"); rotation != face.end()) {
    const auto degrees = json_record::json_as_u64(*rotation);
    if (!degrees) return fail("face rotation must be an integer");
    // The bound is tested before the narrowing cast; otherwise 4294967386, which is 2^32 + 90,
    // would be cut to 90 and accepted.
    if (*degrees > 270 || !geometry::is_right_angle(static_cast<std::uint32_t>(*degrees))) {
      return fail("invalid face UV rotation");
    }
    quarter_turns = static_cast<std::size_t>(*degrees / 90);
  }

  std::array<float, 4> uv{};
  if (const auto given = face.find("uv"); given != face.end()) {
    uv = LOAM_TRY(read_numbers<4>(*given));
  } else {
    uv = default_uv(d, shape.from, shape.to);
  }

  const std::array<ModelVertex, 4> corners = geometry::box_face_vertices(d, shape.from, shape.to, uv);
  // Each quarter turn of the face moves every vertex one rectangle corner on.
  for (std::size_t k = 0; k < 4; ++k) {
    ModelVertex vertex = corners[k];
    // Only u and v move; the corner keeps its position. With a rotation of 90, quarter_turns is 1,
    // so vertex 0 takes the coordinates of corner 1 and vertex 3 wraps round to those of corner 0.
    vertex.u = corners[(quarter_turns + k) % 4].u;
    vertex.v = corners[(quarter_turns + k) % 4].v;
    if (shape.rotation) {
      const Vec3f& o = shape.rotation->origin;
      const Vec3f turned =
          geometry::mat3_apply(shape.rotation->matrix, {vertex.x - o[0], vertex.y - o[1], vertex.z - o[2]});
      vertex.x = turned[0] + o[0];
      vertex.y = turned[1] + o[1];
      vertex.z = turned[2] + o[2];
    }
    quad.vertices[k] = vertex;
  }
  quad.face = d;
  // Taken from the final vertices, so it must come after the loop: a rotated element can face
  // another way than its "faces" key says.
  quad.shade_direction = geometry::shade_direction(quad.vertices);
  quad.shade_direction_override = shape.shade_direction_override;
  quad.light_emission = shape.light_emission;
  return quad;
}

Result<void> read_element(const nlohmann::json& document, const nlohmann::json& element, std::size_t index,
                          std::vector<ModelQuad>& quads) {
  if (!element.is_object()) return fail(fmt::format("model element {} must be an object", index));
  ElementShape shape;
  if (const auto rotation = element.find("rotation"); rotation != element.end()) {
    // Tested by hand instead of through LOAM_TRY so that the element's index can be added to the
    // error.
    auto read = read_rotation(*rotation);
    if (!read)
      return std::unexpected(
          std::move(read).error().context(fmt::format("invalid rotation on model element {}", index)));
    shape.rotation = *read;
  }
  const auto from = element.find("from");
  if (from == element.end()) return fail("element is missing from");
  shape.from = LOAM_TRY(BlockModel::read_coordinates(*from));
  const auto to = element.find("to");
  if (to == element.end()) return fail("element is missing to");
  shape.to = LOAM_TRY(BlockModel::read_coordinates(*to));
  shape.shade_direction_override = LOAM_TRY(read_direction(element, "shade_direction_override"));
  if (const auto light = element.find("light_emission"); light != element.end()) {
    const auto level = json_record::json_as_u64(*light);
    if (!level) return fail("light_emission must be an integer");
    if (*level > kMaxLightEmission) return fail("light_emission must be between 0 and 15");
    shape.light_emission = static_cast<std::uint8_t>(*level);
  }

  const auto faces = element.find("faces");
  if (faces == element.end() || !faces->is_object()) return fail("element faces must be an object");
  // Checks all keys first, because the loop below looks up known names and would silently pass
  // over a misspelt one. That loop goes by direction code, so the quad order does not depend on
  // how the JSON orders its keys.
  for (const auto& [key, face] : faces->items()) LOAM_TRY(Direction::from_name(key));
  for (std::uint8_t code = 0; code < Direction::kCount; ++code) {
    const Direction d = Direction::at(code);
    const auto face = faces->find(d.name());
    if (face == faces->end()) continue;
    quads.push_back(LOAM_TRY(read_face(document, *face, d, shape)));
  }
  return {};
}

// The texture frame of a face: the world directions in which u and v grow on its default rectangle.
struct TextureFrame {
  std::array<std::int32_t, 3> u;
  std::array<std::int32_t, 3> v;
};

// Indexed by direction code, so the rows must stay in the order down, up, north, south, west,
// east. They must also agree with default_uv: the north row has u growing towards -x and v towards
// -y, which is why that rectangle is built from 16 minus x and 16 minus y.
constexpr std::array<TextureFrame, Direction::kCount> kTextureFrames = {{
    {{1, 0, 0}, {0, 0, -1}},
    {{1, 0, 0}, {0, 0, 1}},
    {{-1, 0, 0}, {0, -1, 0}},
    {{1, 0, 0}, {0, -1, 0}},
    {{0, 0, 1}, {0, -1, 0}},
    {{0, 0, -1}, {0, -1, 0}},
}};

float dot(const std::array<std::int32_t, 3>& a, const std::array<std::int32_t, 3>& b) {
  return static_cast<float>(a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

}  // namespace

Result<Vec3f> BlockModel::read_coordinates(const nlohmann::json& value) { return read_numbers<3>(value); }

Result<float> BlockModel::read_euler_angle(const nlohmann::json& rotation, std::string_view key) {
  const auto found = rotation.find(key);
  if (found == rotation.end()) return 0.0f;
  return LOAM_TRY(read_number(*found)) * kDegreesToRadians;
}

// Follows names through "textures" until a value does not start with "#". With {"side": "#all",
// "all": "block/stone"}, the reference "#side" looks up "side", then "all", and ends at the sprite
// block/stone. An undefined name or a loop is an error.
Result<ModelTexture> BlockModel::resolve_texture(const nlohmann::json& document, std::string_view reference) {
  const auto textures = document.find("textures");
  if (textures == document.end() || !textures->is_object()) return fail("model has no textures object");
  // Drops all leading "#" signs. The min covers a reference with nothing else in it, where the
  // search returns npos and substr would throw.
  std::string name(reference.substr(std::min(reference.find_first_not_of('#'), reference.size())));
  bool force_translucent = false;
  // Each variable is visited once, so the walk ends within the size of "textures".
  std::set<std::string, std::less<>> visited;
  while (true) {
    if (!visited.insert(name).second) return fail(fmt::format("cyclic model texture reference: {}", name));
    const auto found = textures->find(name);
    if (found == textures->end()) return fail(fmt::format("model texture #{} is not defined", name));
    const nlohmann::json* value = &*found;
    if (value->is_object()) {
      if (const auto translucent = value->find("force_translucent"); translucent != value->end()) {
        if (!translucent->is_boolean()) return fail("force_translucent must be a boolean");
        // The flag is carried along the walk: a later texture object that has the key overrides an
        // earlier one, and one without the key leaves it as it was.
        force_translucent = translucent->get<bool>();
      }
      const auto sprite = value->find("sprite");
      if (sprite == value->end() || !sprite->is_string()) return fail("texture object is missing sprite");
      value = &*sprite;
    }
    if (!value->is_string()) return fail(fmt::format("model texture #{} is not a string or texture object", name));
    const std::string& text = value->get_ref<const std::string&>();
    if (text.empty() || text[0] != '#') {
      ResourceId sprite = LOAM_TRY(ResourceId::parse(text));
      return ModelTexture{std::move(sprite), force_translucent};
    }
    if (text.size() == 1) return fail("empty model texture reference");
    name = text.substr(1);
  }
}

Result<BlockModel> BlockModel::parse(const nlohmann::json& document) {
  BlockModel model;
  if (const auto occlusion = document.find("ambientocclusion"); occlusion != document.end()) {
    if (!occlusion->is_boolean()) return fail("ambientocclusion must be a boolean");
    model.ambient_occlusion = occlusion->get<bool>();
  }
  const auto elements = document.find("elements");
  // A model without elements is valid and yields no quads; only a wrongly typed value is an error.
  if (elements == document.end()) return model;
  if (!elements->is_array()) return fail("model elements must be an array");
  for (std::size_t i = 0; i < elements->size(); ++i) LOAM_TRY(read_element(document, (*elements)[i], i, model.quads));
  return model;
}

Result<BlockModel> BlockModel::load_rotated(const nlohmann::json& document, const BlockstateVariant& variant) {
  if (!geometry::is_right_angle(variant.x)) return fail("invalid x rotation");
  if (!geometry::is_right_angle(variant.y)) return fail("invalid y rotation");
  BlockModel model = LOAM_TRY(parse(document));
  const std::uint16_t x = variant.x;
  const std::uint16_t y = variant.y;
  for (ModelQuad& quad : model.quads) {
    const Direction turned_face = geometry::rotate_direction(quad.face, x, y);
    if (variant.uvlock) {
      // Texture coordinates turn back about the sprite centre, so the texture keeps its place in the world.
      const TextureFrame& frame = kTextureFrames[quad.face.code];
      const auto ur = geometry::rotate_vector(frame.u, x, y);
      const auto vr = geometry::rotate_vector(frame.v, x, y);
      const TextureFrame& target = kTextureFrames[turned_face.code];
      // Expresses the turned u and v axes in the frame of the side the face now lies on. If an up
      // face's u turns to +z and its v to -x, then a = 0, b = -1, c = 1 and e = 0, so a vertex at
      // (1, 0) moves to (1, 1).
      const float a = dot(target.u, ur), b = dot(target.u, vr);
      const float c = dot(target.v, ur), e = dot(target.v, vr);
      for (ModelVertex& vertex : quad.vertices) {
        // Both offsets are taken before either coordinate is written, since each new value depends
        // on both old ones.
        const float u = vertex.u - 0.5f;
        const float v = vertex.v - 0.5f;
        vertex.u = a * u + b * v + 0.5f;
        vertex.v = c * u + e * v + 0.5f;
      }
    }
    for (ModelVertex& vertex : quad.vertices) {
      // Quarter turns are about the block centre, hence the shift by 0.5 before and after.
      const Vec3f turned = geometry::rotate_vector(Vec3f{vertex.x - 0.5f, vertex.y - 0.5f, vertex.z - 0.5f}, x, y);
      vertex.x = turned[0] + 0.5f;
      vertex.y = turned[1] + 0.5f;
      vertex.z = turned[2] + 0.5f;
    }
    // Recomputed because the vertices have moved. The quad's face, in contrast, is left alone, and
    // the uvlock step above relies on it still naming the side before the turn.
    quad.shade_direction = geometry::shade_direction(quad.vertices);
    quad.cull_face = geometry::rotate_direction(quad.cull_face, x, y);
  }
  return model;
}

namespace block_model {

// The document has the same form as a loaded one and goes through the same parsing: "#all"
// resolves to kMissingSprite, and the box from 0 to 16 fills the block. Callers get a reference
// that stays valid until the process ends.
const nlohmann::json& missing_model_document() {
  // Leaked on purpose: a mesh worker left to the process's end may still bake a chunk after the
  // process's static objects are gone.
  static const nlohmann::json* const document = new nlohmann::json([] {
    nlohmann::json faces = nlohmann::json::object();
    for (std::uint8_t code = 0; code < Direction::kCount; ++code) {
      const std::string name(Direction::at(code).name());
      faces[name] = {{"texture", "#all"}, {"cullface", name}};
    }
    return nlohmann::json{
        {"textures", {{"all", std::string(kMissingSprite)}}},
        {"elements", nlohmann::json::array({{{"from", {0, 0, 0}}, {"to", {16, 16, 16}}, {"faces", faces}}})},
    };
  }());
  return *document;
}

}  // namespace block_model
}  // namespace loam
