/*
 * Feeds JSON model documents to BlockModel and checks the quads that come out: their positions,
 * texture corners, shading and culling, or the exact error text. Small builders make a one-element
 * document, which a test then alters in one place. The LoadRotated tests add a blockstate's
 * quarter turns on top of parsing and compare the result with the unturned model. The last tests
 * cover the built-in missing model, including a worker thread that still reads it while the
 * process is ending. That one needs a strict order of registering, starting and waiting, and runs
 * in a child process.
 */
#include "models/block_model.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "testing/result_text.h"

namespace loam {
namespace {

using nlohmann::json;
using testing::error_of;

// Tolerance for positions that went through a sine or cosine. Unturned models and quarter turns
// are compared exactly instead.
constexpr float kNear = 1e-6f;

// A model with one element and textures "side" (stone) and "top" (dirt).
json one_element(const json& element) {
  // json::array is spelled out so that the single element is wrapped in an array, whatever the
  // brace rules of the JSON library would make of it.
  return json{{"textures", {{"side", "block/stone"}, {"top", "block/dirt"}}}, {"elements", json::array({element})}};
}

// Each face names its own side as cullface, so a test can tell where culling ends up after a turn.
// Keys in extra are merged last and win over the defaults.
json cube_faces(const json& extra = json::object()) {
  json faces = json::object();
  for (const char* name : {"east", "up", "west", "down", "south", "north"}) {
    faces[name] = {{"texture", "#side"}, {"cullface", name}};
    faces[name].update(extra);
  }
  return faces;
}

json full_cube() { return one_element({{"from", {0, 0, 0}}, {"to", {16, 16, 16}}, {"faces", cube_faces()}}); }

// Looks a quad up by the side it has in the document; face keeps that value when the element is
// turned. The model must have at least one quad, because the fallback after a recorded failure
// returns the first. The reference points into model and is valid only as long as it is.
const ModelQuad& quad_of(const BlockModel& model, Direction face) {
  for (const ModelQuad& quad : model.quads) {
    if (quad.face == face) return quad;
  }
  ADD_FAILURE() << "no quad for " << face.name();
  return model.quads.front();
}

// Texture corners in vertex order, so two faces can be compared without their positions.
std::vector<std::array<float, 2>> uvs(const ModelQuad& quad) {
  std::vector<std::array<float, 2>> out;
  for (const ModelVertex& v : quad.vertices) out.push_back({v.u, v.v});
  return out;
}

void expect_near(const ModelVertex& vertex, const Vec3f& position, const std::string& label) {
  EXPECT_NEAR(vertex.x, position[0], kNear) << label;
  EXPECT_NEAR(vertex.y, position[1], kNear) << label;
  EXPECT_NEAR(vertex.z, position[2], kNear) << label;
}

// The box is 8 of 16 high, so the face spans y 0 to 0.5. Its default texture rectangle follows the
// box and covers the lower half of the image, v 0.5 to 1.
TEST(BlockModel, NorthFaceOfAHalfBoxWithItsDefaultRectangle) {
  const json element = {{"from", {0, 0, 0}}, {"to", {16, 8, 16}}, {"faces", {{"north", {{"texture", "#side"}}}}}};
  const auto model = BlockModel::parse(one_element(element));
  ASSERT_TRUE(model) << model.error().to_string();
  EXPECT_TRUE(model->ambient_occlusion);
  ASSERT_EQ(model->quads.size(), 1u);
  const ModelQuad& quad = model->quads[0];
  EXPECT_EQ(quad.face, Direction::North);
  EXPECT_EQ(quad.shade_direction, Direction::North);
  // An id without a namespace gets voxelmoor. The checks that follow pin the values used when a
  // face or element leaves a key out.
  EXPECT_EQ(quad.texture, (ModelTexture{{"voxelmoor", "block/stone"}, false}));
  EXPECT_EQ(quad.tint_index, -1);
  EXPECT_EQ(quad.cull_face, Direction::None);
  EXPECT_EQ(quad.shade_direction_override, Direction::None);
  EXPECT_EQ(quad.light_emission, 0);
  // The initialisers run u, v, x, y, z. The first vertex thus lies at (1, 0.5, 0) and carries the
  // texture corner (0, 0.5).
  EXPECT_EQ(
      quad.vertices,
      (std::array<ModelVertex, 4>{{{0, 0.5f, 1, 0.5f, 0}, {0, 1, 1, 0, 0}, {1, 1, 0, 0, 0}, {1, 0.5f, 0, 0.5f, 0}}}));

  json turned = element;
  turned["faces"]["north"]["rotation"] = 90;
  const auto rotated = BlockModel::parse(one_element(turned));
  ASSERT_TRUE(rotated);
  // A rotation of 90 moves the corners on by one vertex: each vertex takes what the next one had,
  // so the first goes from (0, 0.5) to (0, 1), and the last takes the first one's.
  EXPECT_EQ(uvs(rotated->quads[0]), (std::vector<std::array<float, 2>>{{0, 1}, {1, 1}, {1, 0.5f}, {0, 0.5f}}));
  // Only the texture corners move: the positions are those of the unturned face.
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(rotated->quads[0].vertices[k].x, quad.vertices[k].x);
}

// Six quads in code order, each shaded and culled on its own side.
void expect_culled_cube(const Result<BlockModel>& model) {
  // A failed ASSERT leaves only this helper, not the test that called it. Callers that go on to
  // use the model therefore check it again themselves.
  ASSERT_TRUE(model) << model.error().to_string();
  ASSERT_EQ(model->quads.size(), 6u);
  // With all six faces present, the index in quads equals the direction code. The tests below rely
  // on this when they write quads[Direction::North].
  for (std::uint8_t code = 0; code < Direction::kCount; ++code) {
    const ModelQuad& quad = model->quads[code];
    EXPECT_EQ(quad.face, Direction::at(code));
    EXPECT_EQ(quad.shade_direction, Direction::at(code));
    EXPECT_EQ(quad.cull_face, Direction::at(code));
  }
}

TEST(BlockModel, FullCubeGivesSixQuadsInCodeOrder) {
  const auto model = BlockModel::parse(full_cube());
  expect_culled_cube(model);
  ASSERT_TRUE(model);
  for (const ModelQuad& quad : model->quads) {
    EXPECT_EQ(uvs(quad), (std::vector<std::array<float, 2>>{{0, 0}, {0, 1}, {1, 1}, {1, 0}})) << quad.face.name();
  }
  // Texture corner (0, 0) at position (0, 0, 1), in the order u, v, x, y, z.
  EXPECT_EQ(model->quads[0].vertices[0], (ModelVertex{0, 0, 0, 0, 1}));

  // A model without elements is valid and empty, whether the key is absent or its array has no
  // entries.
  for (const json& empty : {json::object(), json{{"elements", json::array()}}}) {
    const auto none = BlockModel::parse(empty);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->quads.empty());
    EXPECT_TRUE(none->ambient_occlusion);
  }
  json flat = full_cube();
  flat["ambientocclusion"] = false;
  EXPECT_FALSE(BlockModel::parse(flat)->ambient_occlusion);
}

TEST(BlockModel, FaceAndElementValuesAreKept) {
  // The texture is written as "top", without the leading #, and must resolve like "#top". A tint
  // index may be negative, and 15 is the highest light emission accepted.
  const json element = {{"from", {0, 0, 0}},
                        {"to", {16, 16, 16}},
                        {"shade_direction_override", "up"},
                        {"light_emission", 15},
                        {"faces", {{"west", {{"texture", "top"}, {"tintindex", -5}, {"uv", {16, 0, 0, 16}}}}}}};
  const auto model = BlockModel::parse(one_element(element));
  ASSERT_TRUE(model) << model.error().to_string();
  const ModelQuad& quad = model->quads.at(0);
  EXPECT_EQ(quad.tint_index, -5);
  EXPECT_EQ(quad.light_emission, 15);
  EXPECT_EQ(quad.shade_direction_override, Direction::Up);
  EXPECT_EQ(quad.texture.sprite, (ResourceId{"voxelmoor", "block/dirt"}));
  // u1 above u2 mirrors the texture.
  EXPECT_EQ(uvs(quad), (std::vector<std::array<float, 2>>{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
}

// Each document is wrong in one place, or in several where the test pins which error comes first.
// Messages are compared in full.
TEST(BlockModel, EveryMalformedValueHasItsMessage) {
  const json box = {{"from", {0, 0, 0}}, {"to", {16, 16, 16}}};
  const auto with_face = [&](const json& face) {
    json element = box;
    element["faces"] = {{"north", face}};
    return one_element(element);
  };
  // The extra keys replace whole entries of the element, so passing "faces" discards the valid
  // north face. An empty {} arrives here as JSON null, which update would reject with an
  // exception; hence the check for an object.
  const auto with_element = [&](const json& extra) {
    json element = box;
    element["faces"] = {{"north", {{"texture", "#side"}}}};
    if (extra.is_object()) element.update(extra);
    return one_element(element);
  };
  const auto rotated = [&](const json& rotation) { return with_element({{"rotation", rotation}}); };
  const json origin = {0, 0, 0};
  // The wording depends on how a number is stored. A light emission of 16 is out of range, but -1
  // and 1.5 are not unsigned integers at all. A tint index of 2147483648 is one above the 32-bit
  // maximum, while 18446744073709551615 does not even fit a signed 64-bit integer and counts as no
  // integer. 1e39 is finite as a double but exceeds the largest float. The axis "W" with angle
  // 1e39 shows that the angle is read before the axis letter is judged.
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"ambientocclusion", 1}}, "ambientocclusion must be a boolean"},
      {{{"elements", json::object()}}, "model elements must be an array"},
      {{{"textures", {{"side", "block/stone"}}}, {"elements", {with_element({})["elements"][0], 5}}},
       "model element 1 must be an object"},
      {one_element({{"to", {16, 16, 16}}, {"faces", json::object()}}), "element is missing from"},
      {one_element({{"from", {0, 0, 0}}, {"faces", json::object()}}), "element is missing to"},
      {one_element(box), "element faces must be an object"},
      {with_element({{"faces", json::array()}}), "element faces must be an object"},
      {with_element({{"from", {0, 0}}}), "expected 3 coordinates"},
      {with_element({{"from", "0 0 0"}}), "coordinates must be an array"},
      {with_element({{"to", {16, "16", 16}}}), "coordinate must be a number"},
      {with_element({{"to", {16, 1e39, 16}}}), "coordinate must be finite"},
      {with_element({{"shade_direction_override", 1}}), "face direction must be a string"},
      {with_element({{"shade_direction_override", "sideways"}}), "unknown face direction sideways"},
      {with_element({{"light_emission", 16}}), "light_emission must be between 0 and 15"},
      {with_element({{"light_emission", -1}}), "light_emission must be an integer"},
      {with_element({{"light_emission", 1.5}}), "light_emission must be an integer"},
      {with_element({{"faces", {{"north", {{"texture", "#side"}}}, {"top", {{"texture", "#side"}}}}}}),
       "unknown face direction top"},
      {with_face(5), "model face must be an object"},
      {with_face({{"cullface", "north"}}), "model face is missing texture"},
      {with_face({{"texture", 3}}), "model face is missing texture"},
      {with_face({{"texture", "#side"}, {"cullface", 2}}), "face direction must be a string"},
      {with_face({{"texture", "#side"}, {"tintindex", 2147483648}}), "tintindex exceeds 32-bit range"},
      {with_face({{"texture", "#side"}, {"tintindex", -2147483649}}), "tintindex exceeds 32-bit range"},
      {with_face({{"texture", "#side"}, {"tintindex", 1.0}}), "tintindex must be an integer"},
      {with_face({{"texture", "#side"}, {"tintindex", 18446744073709551615u}}), "tintindex must be an integer"},
      {with_face({{"texture", "#side"}, {"rotation", 45}}), "invalid face UV rotation"},
      {with_face({{"texture", "#side"}, {"rotation", 360}}), "invalid face UV rotation"},
      {with_face({{"texture", "#side"}, {"rotation", -90}}), "face rotation must be an integer"},
      {with_face({{"texture", "#side"}, {"uv", {0, 0, 16}}}), "expected 4 coordinates"},
      {with_face({{"texture", "#side"}, {"uv", {0, 0, 16, 1e39}}}), "coordinate must be finite"},
      {with_face({{"texture", "block/stone"}}), "model texture #block/stone is not defined"},
      {rotated(5), "invalid rotation on model element 0: rotation must be an object"},
      {rotated({{"axis", "y"}, {"angle", 45}}), "invalid rotation on model element 0: rotation is missing origin"},
      {rotated({{"origin", origin}, {"angle", 45}}), "invalid rotation on model element 0: rotation is missing axis"},
      {rotated({{"origin", origin}, {"axis", 1}, {"angle", 45}}),
       "invalid rotation on model element 0: rotation is missing axis"},
      {rotated({{"origin", origin}, {"axis", "y"}}), "invalid rotation on model element 0: rotation is missing angle"},
      {rotated({{"origin", origin}, {"axis", "y"}, {"angle", "45"}}),
       "invalid rotation on model element 0: coordinate must be a number"},
      {rotated({{"origin", origin}, {"axis", "w"}, {"angle", 45}}),
       "invalid rotation on model element 0: invalid rotation axis w"},
      {rotated({{"origin", origin}, {"axis", "W"}, {"angle", 1e39}}),
       "invalid rotation on model element 0: coordinate must be finite"},
      {rotated({{"origin", origin}}),
       "invalid rotation on model element 0: rotation is missing axis/angle or Euler angles"},
      {rotated({{"origin", origin}, {"y", true}}), "invalid rotation on model element 0: coordinate must be a number"},
      {rotated({{"origin", origin}, {"y", 45}, {"rescale", 1}}),
       "invalid rotation on model element 0: rotation rescale must be a boolean"},
      // The rotation is read before the box: its error comes first.
      {one_element({{"rotation", {{"origin", origin}}}}),
       "invalid rotation on model element 0: rotation is missing axis/angle or Euler angles"},
  };
  for (const auto& [document, message] : cases) {
    // The dumped document identifies the failing row, since the rows have no names.
    EXPECT_EQ(error_of(BlockModel::parse(document)), message) << document.dump();
  }
}

TEST(BlockModel, AxisRotationIgnoresCaseAndTurnsAboutThePivot) {
  const auto turned = [](const json& rotation) {
    return BlockModel::parse(
        one_element({{"from", {0, 0, 0}}, {"to", {16, 16, 16}}, {"rotation", rotation}, {"faces", cube_faces()}}));
  };
  const json pivot = {8, 8, 8};
  const auto upper = turned({{"origin", pivot}, {"axis", "Y"}, {"angle", 45}});
  // With axis and angle present, the extra x angle is ignored; otherwise these quads would differ
  // from those of the upper-case axis.
  const auto lower = turned({{"origin", pivot}, {"axis", "y"}, {"angle", 45}, {"x", 90}});
  ASSERT_TRUE(upper) << upper.error().to_string();
  ASSERT_TRUE(lower);
  EXPECT_EQ(upper->quads, lower->quads);
  // The north face's first corner (1, 1, 0) is (0.5, 0.5, -0.5) from the pivot; 45 degrees about y take it
  // onto the z axis.
  const float half_diagonal = std::sqrt(0.5f);
  expect_near(quad_of(*upper, Direction::North).vertices[0], {0.5f, 1.0f, 0.5f - half_diagonal}, "45 about y");

  // The corner's distance from the axis is sqrt(0.5), about 0.707. Rescaling multiplies it by
  // 1.414 to give 1, so the corner lands at z 0.5 - 1 = -0.5.
  const auto stretched = turned({{"origin", pivot}, {"axis", "y"}, {"angle", 45}, {"rescale", true}});
  ASSERT_TRUE(stretched);
  // x and z offsets grow by 1 / cos 45 before the turn; y offsets stay.
  expect_near(quad_of(*stretched, Direction::North).vertices[0], {0.5f, 1.0f, -0.5f}, "rescaled 45 about y");

  // At angle 0 the scale is 1 / cos 0 = 1, so the model must equal the unturned cube exactly, not
  // just within the tolerance.
  const auto straight = turned({{"origin", pivot}, {"axis", "z"}, {"angle", 0}, {"rescale", true}});
  ASSERT_TRUE(straight);
  EXPECT_EQ(straight->quads, BlockModel::parse(full_cube())->quads);
}

// The y angle is left out and counts as 0, so the expected point depends on the order of the x and
// z turns alone.
TEST(BlockModel, EulerAnglesTurnAboutXThenYThenZ) {
  // Every corner of this point-sized box is (1, 1, 0): about x it goes to (1, 0, 1), then about z to (0, 1, 1).
  // Turning about z first would give (-1, 0, 1).
  const auto model = BlockModel::parse(one_element({{"from", {16, 16, 0}},
                                                    {"to", {16, 16, 0}},
                                                    {"rotation", {{"origin", {0, 0, 0}}, {"x", 90}, {"z", 90}}},
                                                    {"faces", {{"up", {{"texture", "#side"}}}}}}));
  ASSERT_TRUE(model) << model.error().to_string();
  for (const ModelVertex& vertex : model->quads.at(0).vertices) expect_near(vertex, {0, 1, 1}, "x 90 then z 90");
  // A box of no size has no normal to derive a side from, so this is the fallback that the next
  // test pins and not a result of the turn.
  EXPECT_EQ(model->quads[0].shade_direction, Direction::Up);
}

// The box is a line along x, which leaves the north face without height or area. Its shading falls
// back to Up, not to the side named in the document.
TEST(BlockModel, DegenerateFaceShadesUp) {
  const auto model = BlockModel::parse(
      one_element({{"from", {0, 0, 0}}, {"to", {16, 0, 0}}, {"faces", {{"north", {{"texture", "#side"}}}}}}));
  ASSERT_TRUE(model);
  EXPECT_EQ(model->quads.at(0).shade_direction, Direction::Up);
}

TEST(BlockModel, TextureReferencesFollowVariables) {
  // The entries all and side point at each other and form the cycle. The chain from plain goes
  // through glass and base to a real id, passing two texture objects whose flags disagree.
  const json document = {{"textures",
                          {{"all", "#side"},
                           {"side", "#all"},
                           {"stone", "block/stone"},
                           {"alias", "#stone"},
                           {"base", "voxelmoor:block/glass"},
                           {"glass", {{"sprite", "#base"}, {"force_translucent", true}}},
                           {"plain", {{"sprite", "#glass"}, {"force_translucent", false}}},
                           {"hash", "#"},
                           {"number", 7},
                           {"no_sprite", {{"force_translucent", true}}},
                           {"bad_flag", {{"sprite", "block/x"}, {"force_translucent", "yes"}}},
                           {"bad_id", "Block/Stone"}}}};
  // Puts success and failure into one string, so that both kinds of outcome compare alike; fmt
  // writes the flag as true or false.
  const auto resolved = [&](std::string_view reference) {
    const auto texture = BlockModel::resolve_texture(document, reference);
    return texture ? fmt::format("{} {}", texture->sprite.to_string(), texture->force_translucent)
                   : texture.error().to_string();
  };
  EXPECT_EQ(resolved("stone"), "voxelmoor:block/stone false");
  // Leading # signs are stripped however many there are, and a reference without one works too.
  // This is why the entry "#" ends up as an empty reference below.
  EXPECT_EQ(resolved("###alias"), "voxelmoor:block/stone false");
  EXPECT_EQ(resolved("glass"), "voxelmoor:block/glass true");
  // The last object on the chain decides.
  EXPECT_EQ(resolved("#plain"), "voxelmoor:block/glass true");
  // The walk goes all, side, all and names the entry it meets for the second time.
  EXPECT_EQ(resolved("all"), "cyclic model texture reference: all");
  EXPECT_EQ(resolved("hash"), "empty model texture reference");
  EXPECT_EQ(resolved("number"), "model texture #number is not a string or texture object");
  EXPECT_EQ(resolved("no_sprite"), "texture object is missing sprite");
  EXPECT_EQ(resolved("bad_flag"), "force_translucent must be a boolean");
  EXPECT_EQ(resolved("absent"), "model texture #absent is not defined");
  EXPECT_EQ(resolved("bad_id"), error_of(ResourceId::parse("Block/Stone")));
  // A textures value that is not an object is treated as if there were none.
  for (const json& without : {json::object(), json{{"textures", json::array()}}}) {
    EXPECT_EQ(error_of(BlockModel::resolve_texture(without, "stone")), "model has no textures object");
  }
}

TEST(BlockModel, ReadersOfCoordinatesAndEulerAngles) {
  EXPECT_EQ(*BlockModel::read_coordinates(json{1, 2.5, -3}), (Vec3f{1, 2.5f, -3}));
  // An angle that is absent reads as 0 instead of failing, so a rotation may name just the axes it
  // needs.
  EXPECT_EQ(*BlockModel::read_euler_angle(json{{"x", 90}}, "y"), 0.0f);
  // Angles are returned in radians. The factor is pi / 180 as a float, and the exact comparison
  // requires the reader to use the same value and to multiply in float.
  EXPECT_EQ(*BlockModel::read_euler_angle(json{{"x", 90}}, "x"), 90.0f * 0.017453292f);
  EXPECT_EQ(error_of(BlockModel::read_euler_angle(json{{"x", 1e39}}, "x")), "coordinate must be finite");
}

// Takes x before y, in degrees. The model id is only a filler: the tests hand the document to
// load_rotated themselves.
BlockstateVariant turn(std::uint16_t x, std::uint16_t y, bool uvlock = false) {
  return BlockstateVariant{{"voxelmoor", "block/cube"}, 1, x, y, uvlock};
}

TEST(LoadRotated, FullCubeTurnedAQuarterAboutY) {
  const auto model = BlockModel::load_rotated(full_cube(), turn(0, 90));
  ASSERT_TRUE(model) << model.error().to_string();
  const auto plain = BlockModel::parse(full_cube());
  ASSERT_EQ(model->quads.size(), 6u);
  // The index and face still name the side in the document, while shade_direction and cull_face
  // give the side after the turn. A quarter turn about y takes north to east.
  const ModelQuad& north = model->quads[Direction::North];
  EXPECT_EQ(north.face, Direction::North);
  EXPECT_EQ(north.shade_direction, Direction::East);
  EXPECT_EQ(north.cull_face, Direction::East);
  // Compared without tolerance: a quarter turn must give exact coordinates, with no rounding left
  // over from a sine or cosine.
  for (const ModelVertex& vertex : north.vertices) EXPECT_EQ(vertex.x, 1.0f);
  // Without uvlock the texture turns with the face.
  EXPECT_EQ(uvs(north), uvs(plain->quads[Direction::North]));
  EXPECT_EQ(model->quads[Direction::Up].cull_face, Direction::Up);

  // Without a turn, uvlock has nothing to compensate and must leave each quad as it was.
  const auto unturned = BlockModel::load_rotated(full_cube(), turn(0, 0, true));
  ASSERT_TRUE(unturned);
  EXPECT_EQ(unturned->quads, plain->quads);
}

// With uvlock the texture corners are recomputed so that the image stays aligned with the world
// while the geometry turns.
TEST(LoadRotated, UvlockKeepsTexturesInPlace) {
  const auto plain = BlockModel::parse(full_cube()).value();
  const auto about_y = BlockModel::load_rotated(full_cube(), turn(0, 90, true));
  ASSERT_TRUE(about_y);
  EXPECT_EQ(uvs(about_y->quads[Direction::North]), uvs(plain.quads[Direction::North]));
  const auto top = uvs(plain.quads[Direction::Up]);
  const auto turned_top = uvs(about_y->quads[Direction::Up]);
  // The top turns within its own plane, so its corners make a quarter turn in the texture: (0, 0)
  // becomes (1, 0), and (0, 1) becomes (0, 0).
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(turned_top[k], (std::array<float, 2>{1 - top[k][1], top[k][0]})) << k;
  }

  const auto about_x = BlockModel::load_rotated(full_cube(), turn(90, 0, true));
  ASSERT_TRUE(about_x);
  // Still found under Up, its side in the document, although the turn by 90 about x has tipped it
  // to the north.
  const ModelQuad& former_top = about_x->quads[Direction::Up];
  EXPECT_EQ(former_top.shade_direction, Direction::North);
  EXPECT_EQ(former_top.cull_face, Direction::North);
  const auto moved = uvs(former_top);
  // Here the correction is a half turn of the texture: (0, 0) becomes (1, 1), and (1, 0) becomes
  // (0, 1).
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(moved[k], (std::array<float, 2>{1 - top[k][0], 1 - top[k][1]})) << k;
  }
}

TEST(LoadRotated, AnglesAreCheckedBeforeTheDocument) {
  const json broken = {{"elements", 5}};
  // The x angle, the y angle and the document are all wrong here, and x must be reported first.
  // The next two lines mend one input at a time to reveal the rest of the order.
  EXPECT_EQ(error_of(BlockModel::load_rotated(broken, turn(45, 360))), "invalid x rotation");
  EXPECT_EQ(error_of(BlockModel::load_rotated(broken, turn(0, 360))), "invalid y rotation");
  EXPECT_EQ(error_of(BlockModel::load_rotated(broken, turn(0, 0))), "model elements must be an array");

  const auto uncull = BlockModel::load_rotated(
      one_element({{"from", {0, 0, 0}}, {"to", {16, 16, 16}}, {"faces", {{"down", {{"texture", "#top"}}}}}}),
      turn(270, 180, true));
  ASSERT_TRUE(uncull);
  EXPECT_EQ(uncull->quads.at(0).cull_face, Direction::None);
  // The turn about x comes first: 270 takes down to north, and 180 about y takes north to south.
  // In the other order the face would stay down under y and end up north. The face has no
  // cullface, and turning must not give it one.
  EXPECT_EQ(uncull->quads[0].shade_direction, Direction::South);
}

TEST(MissingModel, IsACubeOfTheMissingSpriteCulledOnEachSide) {
  // Goes through load_rotated with zero angles; the comparison at the end shows that this equals
  // plain parsing.
  const auto model = BlockModel::load_rotated(block_model::missing_model_document(), turn(0, 0));
  expect_culled_cube(model);
  ASSERT_TRUE(model);
  for (const ModelQuad& quad : model->quads) {
    EXPECT_EQ(quad.texture, (ModelTexture{{"loam", "block/missing"}, false}));
  }
  EXPECT_EQ(model->quads, BlockModel::parse(block_model::missing_model_document())->quads);
}

// A reader that is still running when the process ends, and reads once more after the static objects
// made after its start are gone, as a mesh worker left to the process's end does.
struct LateReader {
  // Guards started and read_now. The worker also writes faces under it, but the main thread reads
  // faces only after joining.
  std::mutex mutex;
  std::condition_variable wake;
  // Set once the worker has fetched the document for the first time, which is the earliest moment
  // the process may begin to exit.
  bool started = false;
  bool read_now = false;
  // Stays 0 until the second read, so a read that never took place cannot pass for the 6 faces of
  // a cube.
  std::size_t faces = 0;
  std::thread thread;
};
// An exit handler takes no arguments, so the reader has to be reachable from here. It is a plain
// pointer that is never deleted, which keeps the reader alive while static objects are being
// destroyed.
LateReader* late_reader = nullptr;

// Runs as an exit handler: lets the worker read once more, waits for it, then ends the process
// with the verdict as its exit code.
void read_at_process_end() {
  LateReader& reader = *late_reader;
  {
    // The inner block releases the mutex before the join. The worker needs it to return from its
    // wait, so holding it any longer would block both threads for good.
    std::lock_guard lock(reader.mutex);
    reader.read_now = true;
  }
  reader.wake.notify_all();
  reader.thread.join();
  // _Exit ends the process without running further handlers or destructors. Calling exit again
  // from within an exit handler would be undefined behaviour.
  std::_Exit(reader.faces == 6 ? 0 : 3);
}

TEST(MissingModel, IsStillThereForAWorkerThatOutlivesTheProcessEnd) {
  // In this style the child process starts the test binary afresh instead of continuing from a
  // fork. The document has then not been made by an earlier test, which the order of registration
  // below depends on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Exit handlers and static destructors run in reverse order of registration, so the handler must
  // be registered before the worker first asks for the document. The main thread then waits for
  // started, since exiting sooner could run the handler before that first request.
  EXPECT_EXIT(
      {
        late_reader = new LateReader;
        // Registered before the document is first made: the process's end runs it after the document's
        // own end, were the document a static object.
        std::atexit(read_at_process_end);
        late_reader->thread = std::thread([reader = late_reader] {
          (void)block_model::missing_model_document();
          // Taken only after the first request, so started becomes true once the document exists.
          // The wait below gives the mutex up while it sleeps.
          std::unique_lock lock(reader->mutex);
          reader->started = true;
          reader->wake.notify_all();
          reader->wake.wait(lock, [reader] { return reader->read_now; });
          // This read happens while the main thread is inside the exit handler, waiting in join. A
          // document that was a static object made after the handler's registration would already
          // be destroyed by now.
          reader->faces = block_model::missing_model_document().at("elements").at(0).at("faces").size();
        });
        std::unique_lock lock(late_reader->mutex);
        late_reader->wake.wait(lock, [] { return late_reader->started; });
        lock.unlock();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace loam
