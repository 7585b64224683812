/*
 * Builds whole renderers on the recording back end and judges them by the text trace it keeps, the
 * fields of the finished renderer and the error text of a refused one. A test fills in the
 * machine's inputs, creates the renderer and then filters the trace by line prefix, so object
 * labels and descriptor text are part of what is checked. Broken GPU rules gather in the machine's
 * error list, which the tests that create a renderer expect to stay empty. The breaking atlas and
 * the glint sampler are also checked by calling their functions directly.
 */
#include "render/world/renderer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_machine.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Takes the text between the first two quotation marks. In `create_buffer "camera uniform" ...`
// the marks stand at 14 and 29, so 29 - 14 - 1 = 14 characters are copied from position 15. A line
// without a mark comes back whole, because npos + 1 wraps to 0 and the length wraps to npos.
std::string first_quoted(const std::string& line) {
  const std::size_t open = line.find('"');
  return line.substr(open + 1, line.find('"', open + 1) - open - 1);
}

// The labels of the objects created after the first stage (views aside), in order.
std::vector<std::string> created_labels(const std::vector<std::string>& trace) {
  std::vector<std::string> labels;
  bool second_stage = false;
  for (const std::string& line : trace) {
    // The depth buffer's creation line is the border between the stages. It is skipped itself, so
    // the first label returned is that of the object made after it; a trace without this line
    // gives an empty list.
    if (line.starts_with("create_texture \"depth buffer\"")) {
      second_stage = true;
      continue;
    }
    // Repeated labels are kept, so two objects made under one label show up as two entries in the
    // expected list.
    if (second_stage && line.starts_with("create_") && !line.starts_with("create_view")) {
      labels.push_back(first_quoted(line));
    }
  }
  return labels;
}

// Fills the image with one colour, four bytes per pixel. The count is widened to size_t before
// multiplying, so large sides do not overflow 32 bits, and a zero side leaves the pixel vector
// empty.
RgbaImage renderer_solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  RgbaImage image{width, height, {}};
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i)
    image.pixels.insert(image.pixels.end(), rgba.begin(), rgba.end());
  return image;
}

// Gives image i the red value i * 20, so a texel read back from an atlas names its stage: 120
// means stage 6. The cast wraps from index 13 on, where 260 becomes 4, so red is a unique mark
// only for short lists such as the ten breaking stages.
std::vector<RgbaImage> stages(std::size_t count, std::uint32_t size) {
  std::vector<RgbaImage> images;
  for (std::size_t i = 0; i < count; ++i) images.push_back(renderer_solid(size, size, {std::uint8_t(i * 20), 0, 0, 255}));
  return images;
}

// Pins the creation order by comparing labels position by position, so moving, adding or dropping
// a creation call in the second stage means editing this list. The optional inputs are filled in
// first because the breaking objects are not made without their images.
TEST(Renderer, CreatesItsResourcesInTheFixedOrder) {
  Machine machine;
  RendererInputs inputs = machine.inputs();
  inputs.breaking_images = stages(10, 16);
  inputs.glint = GlintTexture{renderer_solid(8, 8, {90, 60, 200, 255}), false, false};
  inputs.dropped_item_textures = stages(item_render::kItemTextureCount, 16);
  const Result<Renderer> renderer = machine.renderer(inputs);
  // Stops the test here on failure, since the checks below dereference the result.
  ASSERT_TRUE(renderer) << renderer.error().to_string();
  EXPECT_THAT(created_labels(machine.backend.trace()),
              ElementsAreArray<std::string>({"camera uniform",
                                             "demo texture atlas",
                                             "nearest block sampler",
                                             "terrain bindings",
                                             "terrain bind group",
                                             "terrain pipeline layout",
                                             "terrain lightmap",
                                             "terrain lightmap layout",
                                             "terrain lightmap binding",
                                             "terrain fog uniform",
                                             "terrain fog layout",
                                             "terrain fog binding",
                                             "terrain lightmap pipeline layout",
                                             "terrain shader",
                                             "terrain pipeline",
                                             "translucent terrain pipeline",
                                             "solid terrain pipeline",
                                             "unfogged solid terrain pipeline",
                                             "weather shader",
                                             "weather pipeline",
                                             "block breaking stages",
                                             "breaking stage bind group",
                                             "block breaking overlay",
                                             "block breaking vertices",
                                             "dropped item atlas",
                                             "dropped item textures",
                                             "crosshair pipeline",
                                             "GUI overlay bindings",
                                             "GUI nearest sampler",
                                             "enchanted item glint texture",
                                             "enchanted item glint sampler",
                                             "enchanted item glint animation",
                                             "first-person glint animation",
                                             "GUI overlay shader",
                                             "GUI scale layout",
                                             "GUI integer scale",
                                             "GUI scale binding",
                                             "GUI integer scale",
                                             "GUI scale binding",
                                             "GUI overlay layout",
                                             "GUI overlay pipeline",
                                             "crosshair indicator pipeline",
                                             "first-person transform layout",
                                             "first-person texture layout",
                                             "first-person glint layout",
                                             "first-person glint bindings",
                                             "first-person nearest sampler",
                                             "first-person transform",
                                             "first-person transform group",
                                             "first-person transform",
                                             "first-person transform group",
                                             "first-person pipeline layout",
                                             "first-person shader",
                                             "first-person pipeline",
                                             "ground item glint layout",
                                             "ground item glint bindings",
                                             "ground item pipeline layout",
                                             "ground item shader",
                                             "ground item pipeline",
                                             "ground item nearest sampler",
                                             "world blur radius",
                                             "menu blur bindings",
                                             "world blur composite layout",
                                             "world blur sampler",
                                             "world blur shader",
                                             "world blur composite",
                                             "world blur horizontal",
                                             "world blur horizontal",
                                             "world blur vertical",
                                             "world blur vertical",
                                             "world blur composite",
                                             "world blur composite"}));
  EXPECT_TRUE(renderer->breaking);
  EXPECT_TRUE(renderer->ground_items);
  EXPECT_TRUE(renderer->has_glint_texture);
  // From here on the checks describe a renderer that has not drawn a frame: the fog is not yet
  // marked as written, both terrain flags ask for work, and the GUI overlay has its layout and
  // pipeline but no bind group.
  EXPECT_FALSE(renderer->fog.written);
  EXPECT_EQ(renderer->clear_color, (std::array<double, 4>{0.35, 0.58, 0.85, 1.0}));
  EXPECT_EQ(renderer->fov, 70.0f);
  EXPECT_TRUE(renderer->view_bob);
  EXPECT_TRUE(renderer->terrain_draws_need_recording);
  EXPECT_TRUE(renderer->terrain_cache_stale);
  EXPECT_FALSE(renderer->gui_overlay.bind_group);
  // Reading the trace leaves it in place, so the lines already used for the label list can be read
  // a second time here.
  const std::vector<std::string> trace = machine.backend.trace();
  // The matches come out in trace order, not in the order of the prefixes given. The closing
  // quotation mark in each prefix keeps longer labels out. The expected text ties each pipeline to
  // its layout and shader entry points, which the label list cannot show.
  EXPECT_THAT(lines_starting(trace, {"create_render_pipeline \"terrain pipeline\"",
                                     "create_render_pipeline \"block breaking overlay\"",
                                     "create_render_pipeline \"crosshair indicator pipeline\""}),
              ElementsAre("create_render_pipeline \"terrain pipeline\" layout=\"terrain lightmap pipeline layout\" "
                          "vertex=terrain_vertex fragment=terrain_fragment",
                          "create_render_pipeline \"block breaking overlay\" layout=\"terrain pipeline layout\" "
                          "vertex=world_vertex fragment=world_fragment",
                          "create_render_pipeline \"crosshair indicator pipeline\" layout=\"GUI overlay layout\" "
                          "vertex=vertex fragment=inverted_fragment"));
  EXPECT_THAT(lines_starting(trace, {"create_buffer \"block breaking vertices\""}),
              ElementsAre(HasSubstr("size=1440 usage=copy-dst|vertex")));
  EXPECT_THAT(machine.errors, IsEmpty());
}

// Each case gets its own machine, so neither trace lines nor collected errors carry over from the
// case before.
TEST(Renderer, BreakingImagesAreCheckedAndTiled) {
  struct Case {
    const char* name;
    std::optional<std::vector<RgbaImage>> images;
    // Holds the success text for cases that should work, so one comparison covers both outcomes.
    std::string error;
    std::string atlas;  // the atlas texture's line, when made
  };
  // Square stages of different sizes are accepted. The tiles take the largest side, here 32, and
  // are set five across in two rows, which gives the 160x64 atlas expected below.
  std::vector<RgbaImage> mixed = stages(10, 16);
  mixed[7] = renderer_solid(32, 32, {1, 2, 3, 4});
  // A 16x32 image is refused because it is not square, though its width matches the other stages.
  std::vector<RgbaImage> strip = stages(10, 16);
  strip[3] = renderer_solid(16, 32, {1, 2, 3, 4});
  // A 0x0 image is square, so this case needs the size itself to be checked as well as the shape.
  std::vector<RgbaImage> empty = stages(10, 16);
  empty[0] = RgbaImage{0, 0, {}};
  const std::vector<Case> cases{
      {"none", std::nullopt, testing::kSuccess, ""},
      {"nine", stages(9, 16), "cannot initialize block-breaking overlay: expected ten block-breaking textures", ""},
      {"eleven", stages(11, 16), "cannot initialize block-breaking overlay: expected ten block-breaking textures", ""},
      {"a strip", strip, "cannot initialize block-breaking overlay: invalid block-breaking texture dimensions", ""},
      {"an empty one", empty, "cannot initialize block-breaking overlay: invalid block-breaking texture dimensions",
       ""},
      {"one larger", mixed, testing::kSuccess,
       "create_texture \"block breaking stages\" 160x64x1 rgba8unorm-srgb usage=copy-dst|texture-binding"},
  };
  for (const Case& c : cases) {
    Machine machine;
    RendererInputs inputs = machine.inputs();
    inputs.breaking_images = c.images;
    const Result<Renderer> renderer = machine.renderer(inputs);
    EXPECT_EQ(testing::error_of(renderer), c.error) << c.name;
    if (renderer) {
      // Leaving the images out is not an error: the renderer is made without the overlay. An empty
      // optional and a list of the wrong length are therefore different inputs.
      EXPECT_EQ(renderer->breaking.has_value(), c.images.has_value()) << c.name;
    }
    // The prefix ends inside the label, so it catches a texture whose label merely begins this
    // way. For the refused inputs the result must be empty, which means the images are checked
    // before a texture is created.
    const std::vector<std::string> atlas = lines_starting(machine.backend.trace(), {"create_texture \"block breaking"});
    EXPECT_EQ(atlas, c.atlas.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.atlas}) << c.name;
    EXPECT_THAT(machine.errors, IsEmpty()) << c.name;
  }
}

TEST(Renderer, BreakingAtlasScalesEveryStageToTheLargest) {
  std::vector<RgbaImage> images = stages(10, 16);
  // Each texel of the large stage stores its own x in red and y in green, so a texel found in the
  // atlas tells where it was copied from.
  images[7] = RgbaImage{32, 32, {}};
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x)
      images[7].pixels.insert(images[7].pixels.end(), {std::uint8_t(x), std::uint8_t(y), 7, 255});
  }
  // The byte index is (3 * 16 + 5) * 4 + 1 = 213, the green byte of texel (5, 3). Green is 0
  // elsewhere in this stage, so the mark cannot be mistaken for a neighbour.
  images[0].pixels[(3 * 16 + 5) * 4 + 1] = 99;  // one marked texel of stage 0
  const RgbaImage atlas = breaking_atlas(images, 8192).value();
  ASSERT_EQ(atlas.width, 160u);
  ASSERT_EQ(atlas.height, 64u);
  // Points at the four bytes of one atlas texel. The row length 160 is fixed here, which is why
  // the width is asserted first.
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return &atlas.pixels[(std::size_t{y} * 160 + x) * 4]; };
  // Stage 0 doubled by nearest-neighbour: its texel (5, 3) covers (10..11, 6..7).
  for (auto [x, y] : {std::pair{10u, 6u}, std::pair{11u, 7u}}) EXPECT_EQ(at(x, y)[1], 99) << x << "," << y;
  // Pixel (12, 6) comes from the next source texel, (6, 3), so the mark must not have spread there
  // as a smoothing filter would make it.
  EXPECT_EQ(at(12, 6)[1], 0);
  // Stage 7 sits on the bottom row, third tile, unscaled.
  EXPECT_EQ(at(2 * 32 + 9, 32 + 4)[0], 9);
  // Stage 7 falls in row 1, column 2, so the pixel read is (64 + 9, 32 + 4) = (73, 36). It must
  // hold the stage's own texel (9, 4).
  EXPECT_EQ(at(2 * 32 + 9, 32 + 4)[1], 4);
  // Stage 6 (bottom row, second tile) keeps its own colour.
  EXPECT_EQ(at(32 + 31, 63)[0], 6 * 20);
  // A device that cannot fit five tiles across takes smaller ones; below five pixels there is none.
  EXPECT_EQ(breaking_atlas(images, 100).value().width, 100u);
  // The limit of 100 above leaves 100 / 5 = 20 pixels for a tile, less than the largest stage's
  // 32. With a limit of 4 not even one pixel per tile is left, and the call returns an error
  // instead of an empty atlas.
  EXPECT_EQ(testing::error_of(breaking_atlas(images, 4)), "GPU cannot support a breaking texture atlas");
}

// Covers the texture and the sampler together, as both follow from the same optional input. The
// two flags of the input are blur, which selects the filter, and clamp, which selects the address
// mode.
TEST(Renderer, GlintTextureAndSampler) {
  struct Case {
    const char* name;
    std::optional<GlintTexture> glint;
    std::string error;
    std::string texture;
    gpu::FilterMode filter;
    gpu::AddressMode address;
  };
  // Without a glint a 1x1 texture is still created, so the objects that bind it do not depend on
  // the input. The 8193-wide image carries no pixels, because its size alone must get it refused.
  const std::vector<Case> cases{
      {"none", std::nullopt, testing::kSuccess, "1x1x1 rgba8unorm", gpu::FilterMode::Nearest, gpu::AddressMode::Repeat},
      {"plain", GlintTexture{renderer_solid(4, 2, {1, 2, 3, 4}), false, false}, testing::kSuccess, "4x2x1 rgba8unorm",
       gpu::FilterMode::Nearest, gpu::AddressMode::Repeat},
      {"blur and clamp", GlintTexture{renderer_solid(4, 2, {1, 2, 3, 4}), true, true}, testing::kSuccess, "4x2x1 rgba8unorm",
       gpu::FilterMode::Linear, gpu::AddressMode::ClampToEdge},
      {"empty",
       GlintTexture{RgbaImage{0, 0, {}}, false, false},
       "enchanted item glint texture size is unsupported",
       "",
       {},
       {}},
      {"too wide",
       GlintTexture{RgbaImage{8193, 1, {}}, false, false},
       "enchanted item glint texture size is unsupported",
       "",
       {},
       {}},
  };
  for (const Case& c : cases) {
    Machine machine;
    RendererInputs inputs = machine.inputs();
    inputs.glint = c.glint;
    const Result<Renderer> renderer = machine.renderer(inputs);
    EXPECT_EQ(testing::error_of(renderer), c.error) << c.name;
    EXPECT_THAT(machine.errors, IsEmpty()) << c.name;
    // The refused cases leave their filter and address fields at placeholder values, so they must
    // not reach the sampler checks.
    if (!renderer) continue;
    EXPECT_EQ(renderer->has_glint_texture, c.glint.has_value()) << c.name;
    EXPECT_THAT(lines_starting(machine.backend.trace(), {"create_texture \"enchanted item glint texture\""}),
                ElementsAre(HasSubstr(c.texture)))
        << c.name;
    const gpu::SamplerDescriptor sampler = glint_sampler_descriptor(c.glint);
    EXPECT_EQ(sampler.mag_filter, c.filter) << c.name;
    EXPECT_EQ(sampler.min_filter, c.filter) << c.name;
    EXPECT_EQ(sampler.address_mode_u, c.address) << c.name;
    EXPECT_EQ(sampler.address_mode_v, c.address) << c.name;
    // The third axis stays clamped even where the first two repeat, so the clamp flag must not be
    // applied to it.
    EXPECT_EQ(sampler.address_mode_w, gpu::AddressMode::ClampToEdge) << c.name;
  }
}

// A shared layout lets either bind group be used with a pipeline built on that layout, while
// separate buffers keep a write to one scale from changing the other. The creation list shows the
// same split: one scale layout, then buffer and binding twice.
TEST(Renderer, TheTwoGuiScaleBindingsShareTheirLayoutOnly) {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs()).value();
  EXPECT_TRUE(same_object(renderer.gui_scale_binding.layout, renderer.indicator_scale_binding.layout));
  EXPECT_FALSE(same_object(renderer.gui_scale_binding.buffer, renderer.indicator_scale_binding.buffer));
  EXPECT_FALSE(same_object(renderer.gui_scale_binding.bind_group, renderer.indicator_scale_binding.bind_group));
  EXPECT_THAT(machine.errors, IsEmpty());
}

}  // namespace
}  // namespace loam
