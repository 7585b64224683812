/*
 * Draws full-screen quads through the ground item pass and the first-person pass on lavapipe, then
 * compares the centre texel with values worked out by hand. SetUp makes the device, the ground
 * pipeline and one colour and depth target that both passes share. A test writes the glint
 * settings, draws, and reads the result with centre(), which submits its own copy and waits for
 * it. Since the quads are given in clip coordinates, the camera must stay the identity that SetUp
 * uploads.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "../item_gpu_fixture.h"
#include "gpu/vk_backend.h"
#include "render/world/first_person.h"
#include "render/world/ground_items.h"
#include "render/world/tests/gpu/lavapipe_factory.h"

namespace loam {
namespace {

using ::testing::IsEmpty;

// An upper bound on the wait, so that a device that stops responding fails the test instead of
// hanging it.
constexpr gpu::Timeout kWait = std::chrono::seconds(30);
constexpr std::uint32_t kSide = 8;

// The item passes on lavapipe, drawn into an 8-bit RGBA target (not sRGB, so bytes are the shaders'
// values) and read back.
class ItemPassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<gpu::Instance> instance = testing::lavapipe_factory(log).create({});
    // A fatal failure here skips the test body but still runs TearDown, which therefore has to
    // cope with empty optionals.
    ASSERT_TRUE(instance) << instance.error().to_string();
    items.emplace(std::move(*instance), gpu::Limits::webgpu_defaults());
    // Clip space as world space.
    std::array<float, 20> camera{};
    // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 matrix that fills the first 16 floats;
    // the viewport's width and height follow at 16 and 17.
    for (int i = 0; i < 4; ++i) camera[i * 5] = 1.0f;
    camera[16] = camera[17] = static_cast<float>(kSide);
    items->queue.write_buffer(items->camera, 0, {reinterpret_cast<const std::uint8_t*>(camera.data()), sizeof(camera)});
    // Three different colour values, so that a swapped channel would show in the glint test.
    const std::array<std::uint8_t, 4> glint_texel{128, 64, 255, 255};
    items->queue.write_texture({.texture = items->glint}, glint_texel, {0, 4, 1}, {1, 1, 1});
    ground.emplace(*create_ground_item_pipeline(items->device, items->terrain_layout, items->camera, items->glint_view,
                                                items->glint_sampler, items->glint_buffer,
                                                gpu::TextureFormat::Rgba8Unorm, true));
    // The format has to match the one the pipelines are made for, and CopySrc is what lets
    // centre() copy the texture out.
    target = items->device.create_texture({.label = "world",
                                           .size = {kSide, kSide, 1},
                                           .format = gpu::TextureFormat::Rgba8Unorm,
                                           .usage = gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    depth = items->device.create_texture({.label = "depth buffer",
                                          .size = {kSide, kSide, 1},
                                          .format = gpu::TextureFormat::Depth32Float,
                                          .usage = gpu::TextureUsage::RenderAttachment});
  }
  // Releases the pipeline before the device that made it, and takes the messages last so that any
  // raised by these releases count.
  void TearDown() override {
    ground.reset();
    items.reset();
    EXPECT_THAT(take_messages(), IsEmpty());
  }

  std::vector<std::string> take_messages() { return log.take(); }

  // Overwrites four floats, with the strength third and the switch fourth. Queue writes take
  // effect in order with submissions, so call this before the draw it is meant for.
  void glint_settings(float strength, float enabled) const {
    const std::array<float, 4> values{0, 0, strength, enabled};
    items->queue.write_buffer(items->glint_buffer, 0,
                              {reinterpret_cast<const std::uint8_t*>(values.data()), sizeof(values)});
  }

  // Draws `model` as a falling block at the origin, which places it without any transform.
  void draw_ground(const Shared<ItemModel>& model) {
    const std::vector<FallingBlockView> blocks{{{0.5, 0, 0.5}, {0.5, 0, 0.5}, FallingBlockKind::Sand}};
    const std::vector<std::optional<Shared<ItemModel>>> models{model};
    ASSERT_TRUE(ground->prepare(items->device, items->queue, {}, {}, blocks, models, {}, 0.0f));
    const gpu::CommandEncoder encoder = items->device.create_command_encoder("test encoder");
    // The colour target is cleared to opaque black on each call, so a second draw in the same test
    // does not build on the first.
    gpu::RenderPassDescriptor d{
        "terrain pass", {{.view = target.create_view(), .clear_value = {0, 0, 0, 1}}}, {{.view = depth.create_view()}}};
    const gpu::RenderPass pass = encoder.begin_render_pass(d);
    draw_ground_items(*ground, pass);
    pass.end();
    items->queue.submit({encoder.finish()});
  }

  std::array<std::uint8_t, 4> centre() const {
    // Rows in a texture-to-buffer copy must start at multiples of 256 bytes, while a row of 8
    // texels takes only 32. The buffer is thus 8 x 256 = 2048 bytes.
    const std::uint32_t padded = 256;
    const gpu::Buffer buffer = items->device.create_buffer(
        {"readback", std::uint64_t{padded} * kSide, gpu::BufferUsage::MapRead | gpu::BufferUsage::CopyDst});
    const gpu::CommandEncoder encoder = items->device.create_command_encoder("readback");
    encoder.copy_texture_to_buffer({.texture = target}, {buffer, {0, padded, kSide}}, {kSide, kSide, 1});
    const gpu::SubmissionIndex index = items->queue.submit({encoder.finish()});
    bool mapped = false;
    // The callback writes to a local by reference, so the flag is read only after the poll below
    // has waited for the copy.
    buffer.map_async(gpu::MapMode::Read, [&](Result<void> outcome) { mapped = outcome.has_value(); });
    EXPECT_TRUE(items->device.poll(index, kWait));
    std::array<std::uint8_t, 4> texel{};
    // A failed mapping returns four zeros. The tests here expect an alpha of 1, so that fails
    // their comparison too.
    if (!mapped) return texel;
    // With a side of 8 this is texel (4, 4), at byte 4 x 256 + 4 x 4 = 1040.
    std::memcpy(texel.data(), &buffer.get_mapped_range()[(kSide / 2) * padded + (kSide / 2) * 4], 4);
    buffer.unmap();
    return texel;
  }

  // First among the members so that it is destroyed last; the instance's callbacks refer to it.
  testing::ValidationLog log;
  std::optional<render_testing::ItemGpu> items;
  std::optional<GroundItemRenderer> ground;
  gpu::Texture target;
  gpu::Texture depth;
};

// One full-screen quad at depth `z`, every texel `rgba`.
Shared<ItemModel> screen_quad(float z, std::array<std::uint8_t, 4> rgba, bool glint) {
  // All four texels are alike, so neither the texture coordinates nor filtering can affect the
  // sampled colour.
  RgbaImage image{2, 2, {}};
  for (int i = 0; i < 4; ++i) image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  ItemQuad quad;
  quad.sprite = Shared<RgbaImage>::make(std::move(image));
  // Each corner is u, v, x, y, z. The positions run from -1 to 1 on both axes, which covers the
  // whole target, centre included.
  quad.corners = {ModelVertex{0, 1, -1, -1, z}, ModelVertex{1, 1, 1, -1, z}, ModelVertex{1, 0, 1, 1, z},
                  ModelVertex{0, 0, -1, 1, z}};
  quad.normal = {0.2f, 1.0f, -0.7f};  // the light's own direction: shade 1
  ItemModel model;
  model.quads.push_back(quad);
  model.glint = glint;
  return Shared<ItemModel>::make(std::move(model));
}

// Takes the expected channels in the range 0 to 1 and allows 2 steps of 255 for rounding.
void expect_texel(std::array<std::uint8_t, 4> actual, std::array<double, 4> expected, const char* what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i] * 255.0, 2.0) << what << " channel " << i;
}

// The sprite is decoded from sRGB when sampled and the target does not encode it again, so grey
// 128 is stored as about 55.
constexpr double kGreyLinear = 0.21586050011389926;  // sRGB 128

TEST_F(ItemPassesTest, TheGlintAddsTheSquareOfItsTexelTimesTheStrength) {
  const auto model = screen_quad(0.5f, {128, 128, 128, 255}, true);
  // The strength is left above zero and the model has its glint set, so the switch alone must turn
  // the effect off.
  glint_settings(0.5f, 0.0f);
  draw_ground(model);
  expect_texel(centre(), {kGreyLinear, kGreyLinear, kGreyLinear, 1}, "glint off");
  glint_settings(0.5f, 1.0f);
  draw_ground(model);
  const double s = 0.5;
  // Red, for example: 128/255 x 0.5 = 0.251, squared 0.063, plus 0.216 gives 0.279, or about 71 of
  // 255. The glint texel is used as stored, without sRGB decoding.
  const auto lit = [&](double glint) { return kGreyLinear + (glint * s) * (glint * s); };
  expect_texel(centre(), {lit(128 / 255.0), lit(64 / 255.0), lit(1.0), 1}, "glint on");
}

TEST_F(ItemPassesTest, TheFirstPersonPassDrawsOverNearerTerrain) {
  glint_settings(0.0f, 0.0f);
  // Leaves red at depth 0.1 in the shared targets. The held item comes later at 0.9, so it would
  // stay hidden if it were tested against that depth.
  draw_ground(screen_quad(0.1f, {255, 0, 0, 255}, false));
  expect_texel(centre(), {1, 0, 0, 1}, "terrain");

  FirstPersonPass pass = create_first_person_pass(items->device, gpu::TextureFormat::Rgba8Unorm, items->glint_view,
                                                  items->glint_sampler, items->glint_buffer);
  ItemModel held = *screen_quad(0.9f, {0, 255, 0, 255}, false);
  // Undoes the hand's resting place, so that the item lies where its corners say.
  held.display[2].translation = {-0.06f, 1.02f, 1.22f};
  // Taken now because the model is moved into the input further down.
  const float shade = first_person_quad_shade(held.quads[0]);
  FirstPersonInput input;
  input.skin = Shared<PlayerSkin>::make(PlayerSkin{GuiImage::filled(64, 64, 0xFF0000FF), false});
  input.state.visible = true;
  input.state.main_hand = Shared<ItemModel>::make(std::move(held));
  input.state.main_hand_has_stack = true;
  pass.prepare(items->device, items->queue, input);
  const gpu::CommandEncoder encoder = items->device.create_command_encoder("frame");
  draw_first_person_pass(pass, items->queue, encoder, target.create_view(), depth.create_view(), Mat4::identity());
  items->queue.submit({encoder.finish()});
  // Full green times the quad's shade; the zero in red shows that nothing of the ground quad
  // remains at the centre.
  expect_texel(centre(), {0, shade, 0, 1}, "held item");
}

}  // namespace
}  // namespace loam
