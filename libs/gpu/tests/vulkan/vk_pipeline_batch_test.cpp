/*
 * Checks that pipelines created while a PipelineBatch is open draw the same pixels as those
 * created without one, and that an invalid pipeline is reported at its creation without spoiling
 * its neighbours. Both tests draw one fixed scene through pixels_of and look at the bytes read
 * back. The suite runs once for each back end that test_backends lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

constexpr Color kDarkBlue{0, 0, 0.25, 1};

class GpuPipelineBatch : public GpuTest {
 protected:
  // Two overlapping quads, the second nearer and half see-through, over a dark blue clear: blending,
  // depth, culling and the target's encoding each leave their mark on the pixels.
  std::vector<std::uint8_t> pixels_of(const RenderPipeline& pipeline, TextureFormat format, bool depth) const {
    const Texture texture = target(format, 16, 16);
    std::vector<float> both = quad(-1, -1, 0.5f, 0.5f, 0.5f, {1, 0, 0, 1});
    const std::vector<float> near = quad(-0.5f, -0.5f, 1, 1, 0.25f, {0, 1, 0, 0.5f});
    // Vertices 0 to 5 are the red quad and 6 to 11 the green one, so a single draw of 12 covers
    // both in that order.
    both.insert(both.end(), near.begin(), near.end());
    render(texture, kDarkBlue, std::vector<DrawCall>{{pipeline, vertices(both), {0, 12}}},
           depth ? depth_buffer(16, 16) : Texture{});
    // The bytes keep their row padding: 64 bytes of texels in a 256-byte row, so texel (x, y)
    // starts at y * 256 + x * 4.
    return read_back(texture).bytes;
  }
};

TEST_P(GpuPipelineBatch, PipelinesBuiltTogetherDrawAsThoseBuiltOneByOne) {
  const DepthStencilState less{TextureFormat::Depth32Float, true, CompareFunction::Less};
  struct Case {
    std::string_view name;
    ColourPipeline options;
  };
  const std::vector<Case> cases = {
      {"plain", {}},
      {"alpha blending", {.blend = BlendState::alpha_blending()}},
      {"sRGB target", {.format = TextureFormat::Rgba8UnormSrgb, .fragment = "fragment_srgb"}},
      {"depth tested", {.blend = BlendState::alpha_blending(), .depth = less}},
      {"back faces culled", {.cull = CullMode::Back}},
      {"front faces culled", {.cull = CullMode::Front}},
  };
  // Built before the batch exists, which makes these the reference.
  std::vector<RenderPipeline> one_by_one;
  for (const Case& c : cases) one_by_one.push_back(colour_pipeline(c.options));
  std::vector<RenderPipeline> together;
  {
    // The inner scope closes the batch before its pipelines are drawn with. colour_pipeline is
    // called just as above; the open batch is the sole difference.
    PipelineBatch batch(device, 4);
    for (const Case& c : cases) together.push_back(colour_pipeline(c.options));
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const bool depth = c.options.depth.has_value();
    const std::vector<std::uint8_t> expected = pixels_of(one_by_one[i], c.options.format, depth);
    // Compared byte for byte without a tolerance, since both sides draw the same scene on the same
    // device.
    EXPECT_EQ(pixels_of(together[i], c.options.format, depth), expected) << c.name;
  }
}

TEST_P(GpuPipelineBatch, ARuleBreakIsReportedWhenThePipelineIsMadeAndTheRestStillBuild) {
  PipelineBatch batch(device, 4);
  const RenderPipeline before = colour_pipeline({});
  // Written out by hand because ColourPipeline has no sample count; the rest matches what
  // colour_pipeline fills in by default.
  RenderPipelineDescriptor broken;
  broken.label = "four-sample pipeline";
  broken.layout = empty_layout;
  broken.vertex = {colour_shader,
                   "vertex",
                   {{28, VertexStepMode::Vertex, {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x4, 12, 1}}}}};
  broken.fragment = FragmentState{colour_shader, "fragment_unorm", {{TextureFormat::Rgba8Unorm, std::nullopt}}};
  broken.multisample.count = 4;
  (void)device.create_render_pipeline(broken);
  // Taken before batch.finish(), which shows that the error comes from the create call itself.
  // Draining it also keeps the check in TearDown from failing.
  const std::vector<std::string> reported = take_messages();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("sample count 4 is not 1"), std::string::npos) << reported[0];
  const RenderPipeline after = colour_pipeline({.blend = BlendState::alpha_blending()});
  // After this the list must still be empty: finishing reports neither the broken pipeline again
  // nor its neighbours.
  batch.finish();
  EXPECT_EQ(take_messages(), std::vector<std::string>{});

  // Both pipelines around the broken one draw their quads.
  for (const RenderPipeline& pipeline : {before, after}) {
    const std::vector<std::uint8_t> pixels = pixels_of(pipeline, TextureFormat::Rgba8Unorm, false);
    // Column 1 and row 14 have their centre at clip (-0.8125, -0.8125), inside the first quad,
    // which starts at -1, and outside the second, which starts at -0.5. Red has alpha 1 there, so
    // the blending of `after` gives the same colour as the plain `before`.
    const std::uint8_t* red_only = pixels.data() + 14 * 256 + 1 * 4;  // lower left: only the first quad
    expect_near(red_only, {1, 0, 0, 1}, pipeline.label());
  }
}

INSTANTIATE_TEST_SUITE_P(, GpuPipelineBatch, ::testing::ValuesIn(test_backends()), backend_test_name);

}  // namespace
}  // namespace loam::gpu::testing
