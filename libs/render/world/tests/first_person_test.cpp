/*
 * Checks where the first-person arm and held items are placed, and how the pass that draws them
 * uses the GPU. `first_person_side_transform` turns the state and a screen side into a matrix, or
 * into nothing when that side is not drawn; the tests spell out the expected matrix as a product
 * of simple moves and turns. The pass works in two steps: `prepare` takes a skin and a state and
 * builds or reuses meshes, then the draw call writes the transforms and records the commands.
 * Meshes are reused by object identity, not by equal content.
 */
#include "render/world/first_person.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core/sine_table.h"
#include "item_gpu_fixture.h"

namespace loam {
namespace {

using render_testing::image_of;
using render_testing::ItemGpu;
using render_testing::slab_model;
using render_testing::trace_lines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// In the products below the rightmost factor acts on the model first and the leftmost places the
// result in view.
Mat4 tr(float x, float y, float z) { return Mat4::translation({x, y, z}); }
// Uses the same degree factor as the display transforms, so that rounding agrees where matrices
// are compared for equality.
Mat4 rot_x(float degrees) { return rotation_x(degrees * kDisplayDegreesToRadians); }
Mat4 rot_y(float degrees) { return rotation_y(degrees * kDisplayDegreesToRadians); }
Mat4 rot_z(float degrees) { return rotation_z(degrees * kDisplayDegreesToRadians); }

// For products whose factors may be grouped differently from the code under test, which shifts the
// last digits. A failure names the column first, then the row.
void first_person_expect_near(const Mat4& actual, const Mat4& expected, const char* what, float tolerance = 1e-5f) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r)
      EXPECT_NEAR(actual.m[c][r], expected.m[c][r], tolerance) << what << " [" << c << "][" << r << "]";
  }
}

// Without the glint both view and sampler are absent, while the settings buffer is handed over
// either way.
FirstPersonPass make_pass(ItemGpu& gpu, bool glint = true) {
  return create_first_person_pass(gpu.device, gpu::TextureFormat::Bgra8Unorm,
                                  glint ? std::optional(gpu.glint_view) : std::nullopt,
                                  glint ? std::optional(gpu.glint_sampler) : std::nullopt, gpu.glint_buffer);
}

// Each call returns a new object, so two skins from here are different skins to the pass.
Shared<PlayerSkin> skin() { return Shared<PlayerSkin>::make(PlayerSkin{GuiImage::filled(64, 64, 0xFF8080FF), false}); }

// A held model whose first-person transforms differ from the defaults on both sides.
Shared<ItemModel> held_model() {
  // Slot 2 is read for the right side and slot 3 for the left. Their values differ in nearly every
  // number, so taking the wrong slot cannot pass unnoticed.
  ItemModel model;
  model.quads.push_back(render_testing::flat_quad(image_of(2, 2), 0.5f));
  model.display[2] = DisplayTransform{{0.1f, 0.2f, 0.3f}, {10, 20, 30}, {0.5f, 0.5f, 0.5f}};
  model.display[3] = DisplayTransform{{0.2f, 0.1f, 0.0f}, {5, 15, 25}, {0.6f, 0.6f, 0.6f}};
  return Shared<ItemModel>::make(std::move(model));
}

// The empty right hand at rest.
Mat4 resting_arm() {
  // Compared with == by some tests, so neither the literals nor the order of the factors can be
  // tidied up without breaking them.
  return tr(0.64000005f, -0.6f, -0.71999997f) * rot_y(45) * tr(-1, 3.6f, 3.5f) * rot_z(120) * rot_x(200) * rot_y(-135) *
         tr(5.6f, 0, 0);
}

// All else stays at its default: main side right, both hands empty, no swing and no use.
FirstPersonState visible() {
  FirstPersonState state;
  state.visible = true;
  return state;
}

// Only the main hand shows a bare arm; an empty off hand gives no matrix. The left arm mirrors the
// right one: x offsets and the turns about y and z change sign, the turn about x does not.
TEST(FirstPerson, TheBareArmOnTheMainSide) {
  FirstPersonState right = visible();
  EXPECT_EQ(first_person_side_transform(right, ScreenSide::Right), resting_arm());
  EXPECT_FALSE(first_person_side_transform(right, ScreenSide::Left));
  FirstPersonState left = visible();
  left.main_side = ScreenSide::Left;
  EXPECT_FALSE(first_person_side_transform(left, ScreenSide::Right));
  first_person_expect_near(*first_person_side_transform(left, ScreenSide::Left),
                           tr(-0.64000005f, -0.6f, -0.71999997f) * rot_y(-45) * tr(1, 3.6f, 3.5f) * rot_z(-120) *
                               rot_x(200) * rot_y(135) * tr(-5.6f, 0, 0),
                           "left-handed arm");
  // A stack in the main hand without a model hides the arm.
  FirstPersonState holding = visible();
  // Stack and model are separate facts: with a stack but no model, there is neither an item nor an
  // arm to place.
  holding.main_hand_has_stack = true;
  EXPECT_FALSE(first_person_side_transform(holding, ScreenSide::Right));
  EXPECT_FALSE(first_person_side_transform(holding, ScreenSide::Left));
}

// The main side is right by default, so the off hand is on the left and takes display slot 3.
TEST(FirstPerson, SwingsMoveOnlyTheSwingingHand) {
  const auto model = held_model();
  FirstPersonState state = visible();
  state.off_hand = model;
  state.off_equip = 0.25f;
  state.swing_hand = HeldHand::Off;
  state.swing_kind = SwingKind::Swing;
  state.swing_progress = 0.5f;
  // The off hand's item swings on the left; the bare main arm stays at rest.
  EXPECT_EQ(*first_person_side_transform(state, ScreenSide::Left),
            first_person_item_transform(ScreenSide::Left, model->display[3], 0.25f, 0.5f));
  EXPECT_EQ(*first_person_side_transform(state, ScreenSide::Right), resting_arm());
  // The swing with its phases through the sine table.
  const float s = -1.0f;
  // At progress 0.5 the phases come to about a = 0.796, b = -0.964, c = 1 and d = 0.707. a and b
  // take the square root of the progress and so run ahead early in the swing.
  const float a = sine_table::sin_f64(std::sqrt(0.5f) * 3.1415927f);
  const float b = sine_table::sin_f64(std::sqrt(0.5f) * 2.0f * 3.1415927f);
  const float c = sine_table::sin_f64(0.5f * 3.1415927f);
  const float d = sine_table::sin_f64(0.25f * 3.1415927f);
  // The display transform is mirrored like the arm: x offset and the turns about y and z are
  // negated, while scale and the turn about x stay.
  DisplayTransform mirrored = model->display[3];
  mirrored.translation[0] = -mirrored.translation[0];
  mirrored.rotation[1] = -mirrored.rotation[1];
  mirrored.rotation[2] = -mirrored.rotation[2];
  // The 0.15 is the equip amount at work: 0.6 x 0.25 lowers the item. The turn about y comes to 45
  // - 14.1 = 30.9 degrees, negated for the left side.
  first_person_expect_near(*first_person_side_transform(state, ScreenSide::Left),
                           tr(-0.4f * a * s, 0.2f * b, -0.2f * c) * tr(0.56f * s, -0.52f - 0.15f, -0.72f) *
                               rot_y(s * (45 - 20 * d)) * rot_z(-20 * a * s) * rot_x(-80 * a) * rot_y(-45 * s) *
                               display_matrix(mirrored),
                           "off-hand swing");
  // Swinging the main hand swings the bare arm.
  state.swing_hand = HeldHand::Main;
  // With the swing given to the other hand, the off-hand item goes back to the transform without
  // any swing, though the progress is still 0.5.
  EXPECT_NE(*first_person_side_transform(state, ScreenSide::Right), resting_arm());
  EXPECT_EQ(*first_person_side_transform(state, ScreenSide::Left),
            first_person_item_transform(ScreenSide::Left, model->display[3], 0.25f, {}));
}

// q is the part of the use still left, (remaining + 1 - partial) / duration. The item moves to the
// mouth as q falls from 1, and bobs once q is below 0.8.
TEST(FirstPerson, EatingRaisesTheItemAndBobsUntilFourFifths) {
  const auto model = held_model();
  const Mat4 plain = first_person_item_transform(ScreenSide::Right, model->display[2], 0.0f, {});
  struct Case {
    const char* name;
    std::int32_t remaining;
    float partial;
    std::int32_t duration;
    bool bob;
  };
  // 31 ticks left of 32 give q = 32 / 32, 26 give 27 / 32 = 0.84, and 15 give 16 / 32 = 0.5. Only
  // the last is under four fifths.
  for (const Case c : {Case{"q = 1", 31, 0.0f, 32, false}, Case{"q = 0.84", 26, 0.0f, 32, false},
                       Case{"q = 0.5", 15, 0.0f, 32, true}, Case{"no duration", 15, 0.0f, 0, false}}) {
    FirstPersonState state = visible();
    state.main_hand = model;
    state.main_hand_has_stack = true;
    state.use_kind = HandUse::Consumable;
    state.use_hand = HeldHand::Main;
    state.remaining_use_ticks = c.remaining;
    state.partial_tick = c.partial;
    state.use_duration = c.duration;
    const Mat4 m = *first_person_side_transform(state, ScreenSide::Right);
    // At q = 1 the raise is still zero, and with no duration there is no fraction to take, so both
    // cases keep the plain pose.
    if (c.duration == 0 || c.remaining == 31) {
      first_person_expect_near(m, plain, c.name);
      continue;
    }
    const float f = static_cast<float>(c.remaining) + 1.0f;
    // The high power makes the raise quick: at q = 0.84 the term has dropped to about 0.01, so k
    // is already 0.99.
    const float k = 1.0f - std::pow(f / 32.0f, 27.0f);
    Mat4 expected = tr(0.6f * k, -0.5f * k, 0) * rot_y(90 * k) * rot_x(10 * k) * rot_z(30 * k) * plain;
    // The bob is put on the left, so it moves the item straight up in view whatever its tilt. For
    // f = 16 the cosine is 1 and the lift is the full 0.1.
    if (c.bob) expected = tr(0, std::fabs(sine_table::cos_f64(f / 4.0f * 3.1415927f) * 0.1f), 0) * expected;
    first_person_expect_near(m, expected, c.name);
  }
  // Another use of the hand holds the item still.
  FirstPersonState other = visible();
  other.main_hand = model;
  other.use_kind = HandUse::Other;
  other.use_hand = HeldHand::Main;
  // A half-done swing of the same hand is set as well, to show that being in use takes precedence
  // over it.
  other.swing_hand = HeldHand::Main;
  other.swing_kind = SwingKind::Swing;
  other.swing_progress = 0.5f;
  EXPECT_EQ(*first_person_side_transform(other, ScreenSide::Right), plain);
}

// Equip 0.5 lowers the item by 0.6 x 0.5 = 0.3 in both checks. At p = 0.3 the jab lowers it by a
// further 0.075 and tilts it by -70 degrees; the shift of 0.25 stands after the tilt in the
// product, so it runs along the tilted axis.
TEST(FirstPerson, ThrustFromRestToTheLoweredTiltedJab) {
  const auto model = held_model();
  FirstPersonState state = visible();
  state.main_hand = model;
  state.main_equip = 0.5f;
  state.swing_hand = HeldHand::Main;
  state.swing_kind = SwingKind::Thrust;
  state.swing_progress = 0.0f;
  const Mat4 plain = first_person_item_transform(ScreenSide::Right, model->display[2], 0.5f, {});
  first_person_expect_near(*first_person_side_transform(state, ScreenSide::Right), plain, "p = 0");
  state.swing_progress = 0.3f;
  first_person_expect_near(
      *first_person_side_transform(state, ScreenSide::Right),
      tr(0.56f, -0.52f - 0.3f - 0.075f, -0.72f) * rot_x(-70) * tr(0, 0, 0.25f) * display_matrix(model->display[2]),
      "p = 0.3");
}

// Follows one pass through a visible left arm, a repeated frame, a hidden state and a missing
// skin.
TEST(FirstPerson, DrawsTheArmOnItsSideOverAClearedDepthBuffer) {
  ItemGpu gpu;
  FirstPersonPass pass = make_pass(gpu);
  FirstPersonInput input{skin(), visible()};
  input.state.main_side = ScreenSide::Left;
  pass.prepare(gpu.device, gpu.queue, input);
  ASSERT_TRUE(pass.arm_meshes);
  EXPECT_EQ((*pass.arm_meshes)[1].vertex_count, 72u);
  // Both arms are built whatever the main side is. They share the skin's bind group, but each has
  // its own vertices. Index 0 is the right side, 1 the left.
  EXPECT_TRUE(same_object((*pass.arm_meshes)[0].bind_group, (*pass.arm_meshes)[1].bind_group));
  EXPECT_FALSE(same_object((*pass.arm_meshes)[0].vertices, (*pass.arm_meshes)[1].vertices));

  const gpu::Texture target = gpu.device.create_texture({.label = "world",
                                                         .size = {4, 4, 1},
                                                         .format = gpu::TextureFormat::Bgra8Unorm,
                                                         .usage = gpu::TextureUsage::RenderAttachment});
  const gpu::Texture depth = gpu.device.create_texture({.label = "depth buffer",
                                                        .size = {4, 4, 1},
                                                        .format = gpu::TextureFormat::Depth32Float,
                                                        .usage = gpu::TextureUsage::RenderAttachment});
  const gpu::TextureView target_view = target.create_view();
  const gpu::TextureView depth_view = depth.create_view();
  // The trace is emptied after the encoder is made, so only the commands of the pass itself come
  // back.
  const auto record = [&] {
    const gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    gpu.backend.take_trace();
    draw_first_person_pass(pass, gpu.queue, encoder, target_view, depth_view, Mat4::identity());
    return gpu.backend.take_trace();
  };
  const auto trace = record();
  // The world's colour is loaded and kept, but depth is cleared to 1, so a wall close to the
  // camera cannot cut into the arm. 64 bytes are one 4x4 matrix of floats.
  EXPECT_THAT(trace_lines(trace, {"write_buffer", "begin_render_pass", "draw"}),
              ElementsAre("write_buffer \"first-person transform\" offset=0 size=64",
                          "begin_render_pass \"first-person pass\" color=\"world\" load store "
                          "depth=\"depth buffer\" clear(1) store",
                          "draw 0..72 0..1"));
  // Left-handed: only the second buffer is written.
  EXPECT_FALSE(pass.written_transforms[0]);
  // The pass remembers the last matrix written for each side, which is how the second recording
  // below can skip the write.
  ASSERT_TRUE(pass.written_transforms[1]);
  EXPECT_EQ(*pass.written_transforms[1], *first_person_side_transform(pass.state, ScreenSide::Left));
  // The same transform is not written again.
  EXPECT_THAT(trace_lines(record(), {"write_buffer"}), IsEmpty());

  // Not visible: the meshes stay and nothing is drawn.
  input.state.visible = false;
  pass.prepare(gpu.device, gpu.queue, input);
  EXPECT_TRUE(pass.arm_meshes);
  EXPECT_THAT(record(), IsEmpty());
  // Without a skin there are no arms, so even a held item is not drawn.
  FirstPersonInput no_skin{std::nullopt, visible()};
  // An item is set on purpose: the missing skin must stop the whole pass, not just the bare arm.
  no_skin.state.main_hand = held_model();
  pass.prepare(gpu.device, gpu.queue, no_skin);
  EXPECT_FALSE(pass.arm_meshes);
  EXPECT_THAT(record(), IsEmpty());
  EXPECT_THAT(gpu.errors, IsEmpty());
}

// Counts textures as a sign of rebuilding, since each new skin needs exactly one.
TEST(FirstPerson, ArmsAreRebuiltOnlyForAnotherSkin) {
  ItemGpu gpu;
  FirstPersonPass pass = make_pass(gpu);
  const auto first = skin();
  // Reading the count also empties the trace. The first count covers `make_pass` too, which
  // creates no texture when it is given a glint.
  const auto textures = [&] { return trace_lines(gpu.backend.take_trace(), {"create_texture"}).size(); };
  pass.prepare(gpu.device, gpu.queue, {first, visible()});
  EXPECT_EQ(textures(), 1u);
  pass.prepare(gpu.device, gpu.queue, {first, visible()});
  EXPECT_EQ(textures(), 0u);
  // An equal skin is another skin.
  pass.prepare(gpu.device, gpu.queue, {skin(), visible()});
  EXPECT_EQ(textures(), 1u);
  EXPECT_THAT(gpu.errors, IsEmpty());
}

// The cache holds 16 models, oldest in front. The seventeen slabs are alike in content but
// separate objects, so each takes a place of its own, and the last one pushes out the first.
TEST(FirstPerson, HeldModelsAreCachedAndTheSeventeenthEvictsTheOldest) {
  ItemGpu gpu;
  FirstPersonPass pass = make_pass(gpu);
  std::vector<Shared<ItemModel>> models;
  for (int i = 0; i < 17; ++i) models.push_back(slab_model(0.5f, 0.5f));
  FirstPersonInput input{skin(), visible()};
  for (const auto& model : models) {
    input.state.main_hand = model;
    pass.prepare(gpu.device, gpu.queue, input);
  }
  ASSERT_EQ(pass.item_meshes.size(), 16u);
  EXPECT_FALSE(pass.meshes_of(models[0]));
  EXPECT_TRUE(Shared<ItemModel>::same(pass.item_meshes.front().source, models[1]));
  EXPECT_EQ(pass.item_meshes.back().gpu_size, 52u * 6 + 16u);
  // Holding a cached model again makes it the newest without building it again.
  gpu.backend.take_trace();
  // Both models are cached. The off hand's is looked up after the main hand's and so ends as the
  // newest.
  input.state.main_hand = models[1];
  input.state.off_hand = models[5];
  pass.prepare(gpu.device, gpu.queue, input);
  EXPECT_THAT(trace_lines(gpu.backend.take_trace(), {"create_"}), IsEmpty());
  EXPECT_TRUE(Shared<ItemModel>::same(pass.item_meshes.back().source, models[5]));
  EXPECT_TRUE(first_person_shows_glint(pass) == false);
  EXPECT_THAT(gpu.errors, IsEmpty());
}

TEST(FirstPerson, WithoutAGlintTextureTheFallbackKeepsTheGlintOff) {
  ItemGpu gpu;
  make_pass(gpu, false);
  const auto trace = gpu.backend.take_trace();
  EXPECT_THAT(
      trace_lines(trace, {"create_texture", "create_buffer \"first-person fallback"}),
      ElementsAre(::testing::HasSubstr("\"first-person fallback glint\" 1x1x1 rgba8unorm usage=texture-binding"),
                  ::testing::HasSubstr("\"first-person fallback glint settings\" size=16")));
  EXPECT_THAT(trace_lines(trace, {"write_"}), IsEmpty());
  // With a real glint the pass binds what it was given and creates no texture.
  make_pass(gpu, true);
  EXPECT_THAT(trace_lines(gpu.backend.take_trace(), {"create_texture"}), IsEmpty());
  EXPECT_THAT(gpu.errors, IsEmpty());
}

// The shade is 0.6 plus up to 0.4 by the direction the corners face, here 0.6 + 0.4 x 0.566 =
// 0.826.
TEST(FirstPerson, HeldQuadsAreShadedByTheirCorners) {
  ItemQuad quad = render_testing::flat_quad(image_of(1, 1), 0.5f);
  quad.normal = {0, 1, 0};  // not read: the corners face along z
  EXPECT_FLOAT_EQ(first_person_quad_shade(quad), 0.6f + 0.4f * 0.5659164f);
  // With all corners in one point the quad faces nowhere; the shade falls back to the base of 0.6
  // and does not turn into NaN.
  for (ModelVertex& corner : quad.corners) corner = quad.corners[0];
  EXPECT_EQ(first_person_quad_shade(quad), 0.6f);
}

}  // namespace
}  // namespace loam
