/*
 * Draws small scenes and compares the pixels read back with values worked out by hand, so that the
 * back ends are held to the same conventions for clearing, orientation, winding, sRGB storage,
 * depth and blending. A test makes a target, draws into it with render or a pass of its own, and
 * hands texels from read_back to expect_near or an exact comparison. Tests share no GPU objects,
 * as the fixture builds a new device for each.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vk_fixture.h"

namespace loam::gpu::testing {
namespace {

using GpuRender = GpuTest;

// The standard sRGB transfer curve for a linear value from 0 to 1, linear near black and a power
// curve above. For example 0.2 becomes about 0.485, byte 124, where a plain target stores 51.
double srgb_encode(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

TEST_P(GpuRender, ClearedTargetReadsBackItsColourWithRowsPaddedTo256Bytes) {
  const Color clear{0.2, 0.4, 0.6, 1.0};
  struct Case {
    TextureFormat format;
    bool bgra;
    bool srgb;
  };
  for (const Case& c :
       {Case{TextureFormat::Rgba8Unorm, false, false}, Case{TextureFormat::Bgra8Unorm, true, false},
        Case{TextureFormat::Rgba8UnormSrgb, false, true}, Case{TextureFormat::Bgra8UnormSrgb, true, true}}) {
    // 20 texels of 4 bytes: an 80-byte row, padded to 256 in the readback.
    const Texture t = target(c.format, 20, 16);
    const CommandEncoder encoder = device.create_command_encoder("clear encoder");
    RenderPassDescriptor pass{"clear pass", {{.view = t.create_view(), .clear_value = clear}}, std::nullopt};
    // A pass without draws is enough, because the clear belongs to the attachment.
    encoder.begin_render_pass(pass).end();
    queue.submit({encoder.finish()});
    const Readback r = read_back(t);
    ASSERT_EQ(r.bytes_per_row, 256u);
    ASSERT_EQ(r.bytes.size(), 16u * 256u);
    // An sRGB target encodes red, green and blue on write while alpha stays linear, so alpha is
    // left out of the encoding below.
    auto encode = [&](double v) { return c.srgb ? srgb_encode(v) : v; };
    std::array<double, 4> want{encode(clear.r), encode(clear.g), encode(clear.b), clear.a};
    // BGRA keeps blue in the first byte, so the plain expectation 0.2, 0.4, 0.6 is read as 0.6,
    // 0.4, 0.2.
    if (c.bgra) std::swap(want[0], want[2]);
    // Includes the ends of the first and last rows, where a wrong row stride shows: (19, 15) lies
    // at 15 * 256 + 19 * 4 = 3916.
    for (auto [x, y] : {std::pair{0u, 0u}, std::pair{19u, 0u}, std::pair{7u, 9u}, std::pair{19u, 15u}}) {
      expect_near(r.at(x, y), want, fmt::format("{} at ({}, {})", texture_format_name(c.format), x, y));
    }
  }
}

}  // namespace
}  // namespace loam::gpu::testing

namespace loam::gpu::testing {
namespace {

constexpr std::array<float, 4> kRed{1, 0, 0, 1};
constexpr std::array<float, 4> kGreen{0, 1, 0, 1};
constexpr std::array<float, 4> kBlue{0, 0, 1, 1};
constexpr Color kVkRenderBlack{0, 0, 0, 1};

TEST_P(GpuRender, ClipSpaceHasYUpAndFragmentPositionsHaveTheirOriginTopLeft) {
  // A triangle in the upper half of clip space fills the top rows of the readback.
  const Texture t = target(TextureFormat::Rgba8Unorm, 16, 16);
  // Clip y from 0 to 1 covers rows 0 to 7 of 16; the centre of row 8 is at y = -0.0625, just
  // outside.
  const std::vector<float> upper = quad(-1, 0, 1, 1, 0.5f, kRed);
  render(t, kVkRenderBlack, std::vector<DrawCall>{{colour_pipeline({}), vertices(upper), {0, 6}}});
  Readback r = read_back(t);
  expect_near(r.at(8, 0), {1, 0, 0, 1}, "top row");
  expect_near(r.at(8, 7), {1, 0, 0, 1}, "last row of the top half");
  expect_near(r.at(8, 8), {0, 0, 0, 1}, "first row of the bottom half");

  // Counter-clockwise in clip space is the front: culling back faces keeps it and drops the
  // clockwise copy.
  std::vector<float> clockwise = quad(-1, -1, 1, 0, 0.5f, kGreen);
  // With seven floats per vertex, this swaps vertices 1 and 2 and the next line vertices 4 and 5.
  // Both triangles turn clockwise while covering the same area.
  std::swap_ranges(clockwise.begin() + 7, clockwise.begin() + 14, clockwise.begin() + 14);
  std::swap_ranges(clockwise.begin() + 28, clockwise.begin() + 35, clockwise.begin() + 35);
  const RenderPipeline culling = colour_pipeline({.cull = CullMode::Back});
  // The clockwise quad sits in the lower half, rows 8 to 15, so row 12 would be green if it were
  // not culled.
  render(t, kVkRenderBlack, std::vector<DrawCall>{{culling, vertices(upper), {0, 6}}, {culling, vertices(clockwise), {0, 6}}});
  r = read_back(t);
  expect_near(r.at(8, 2), {1, 0, 0, 1}, "counter-clockwise quad");
  expect_near(r.at(8, 12), {0, 0, 0, 1}, "clockwise quad");

  // position.xy / size gives (x + 0.5) / width and (y + 0.5) / height, y counted from the top.
  const Texture f = target(TextureFormat::Rgba32Float, 16, 16);
  const std::array<float, 4> size{16, 16, 0, 0};
  const BindGroupLayout layout = device.create_bind_group_layout(
      {"size layout", {{.binding = 0, .visibility = ShaderStage::Fragment, .buffer = BufferBindingLayout{}}}});
  const BindGroup group = device.create_bind_group({"size group", layout, {{0, uniform(size)}}});
  const RenderPipeline position =
      colour_pipeline({.format = TextureFormat::Rgba32Float,
                       .fragment = "fragment_position",
                       .layout = device.create_pipeline_layout({"size pipeline layout", {layout}})});
  const std::vector<float> full = quad(-1, -1, 1, 1, 0.5f, kRed);
  // The empty braces stand for the instance buffer, which this pipeline does not read; the bind
  // group comes after it.
  render(f, kVkRenderBlack, std::vector<DrawCall>{{position, vertices(full), {0, 6}, {0, 1}, {}, group}});
  r = read_back(f);
  // The last two points have different x and y, so swapped axes would show. Row 1 expects 1.5 / 16
  // = 0.09375; counted from the bottom it would be 0.90625.
  for (auto [x, y] : {std::pair{0u, 0u}, std::pair{5u, 1u}, std::pair{15u, 14u}}) {
    float texel[4];
    // Copied rather than cast, since the readback is an array of bytes and not of floats.
    std::memcpy(texel, r.at(x, y), sizeof texel);
    // Exact equality works because a half-integer divided by 16 has an exact float value.
    EXPECT_EQ(texel[0], (x + 0.5f) / 16.0f) << x;
    EXPECT_EQ(texel[1], (y + 0.5f) / 16.0f) << y;
  }
}

// The sRGB target encodes what the shader writes, so the bytes can match only if fragment_srgb
// cancels that encoding. Without that, 0.2 would be stored as about 124 instead of 51.
TEST_P(GpuRender, SrgbEntryStoresTheSameByteAsThePlainEntry) {
  const std::array<float, 4> colour{0.2f, 0.5f, 0.8f, 1.0f};
  const std::vector<float> full = quad(-1, -1, 1, 1, 0.5f, colour);
  const Texture plain = target(TextureFormat::Rgba8Unorm, 16, 16);
  const Texture srgb = target(TextureFormat::Rgba8UnormSrgb, 16, 16);
  render(plain, kVkRenderBlack, std::vector<DrawCall>{{colour_pipeline({}), vertices(full), {0, 6}}});
  render(srgb, kVkRenderBlack,
         std::vector<DrawCall>{{colour_pipeline({.format = TextureFormat::Rgba8UnormSrgb, .fragment = "fragment_srgb"}),
                                vertices(full),
                                {0, 6}}});
  const Readback a = read_back(plain);
  const Readback b = read_back(srgb);
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(a.at(3, 3)[c], b.at(3, 3)[c], 1) << c;
    // Ties both targets to the input colour, so that two equally wrong results do not pass.
    EXPECT_NEAR(a.at(3, 3)[c], colour[c] * 255.0, 1) << c;
  }
}

TEST_P(GpuRender, DepthLessOrEqualWithWritesOnAndOffAndTheBreakingOverlayBias) {
  const Texture t = target(TextureFormat::Rgba8Unorm, 16, 16);
  const Texture depth = depth_buffer(16, 16);
  auto pipeline = [&](bool write, std::int32_t bias = 0, float slope = 0.0f) {
    DepthStencilState d{TextureFormat::Depth32Float, write, CompareFunction::LessEqual};
    d.depth_bias = bias;
    d.depth_bias_slope_scale = slope;
    return colour_pipeline({.depth = d});
  };
  const RenderPipeline writing = pipeline(true);
  const RenderPipeline reading = pipeline(false);
  // Smaller depth is nearer, so the negative bias pulls the decal towards the viewer.
  const RenderPipeline overlay = pipeline(false, -1, -1.0f);
  // Left column: red at 0.5, then green behind it (refused), then blue at the same depth (kept).
  const std::vector<float> red = quad(-1, -1, -0.5f, 1, 0.5f, kRed);
  const std::vector<float> green_behind = quad(-1, -1, -0.5f, 1, 0.75f, kGreen);
  const std::vector<float> blue_equal = quad(-1, -1, -0.5f, 1, 0.5f, kBlue);
  // Second column: a write-off quad in front leaves the depth at 0.5, so green at 0.4 still passes.
  const std::vector<float> base = quad(-0.5f, -1, 0, 1, 0.5f, kRed);
  // Nearer than 0.4: had this draw written its depth, the green quad after it would be refused and
  // the column would stay blue.
  const std::vector<float> unwritten = quad(-0.5f, -1, 0, 1, 0.25f, kBlue);
  const std::vector<float> green_after = quad(-0.5f, -1, 0, 1, 0.4f, kGreen);
  // Third column: a decal one depth step behind the surface passes only with the overlay's bias.
  const float behind = std::nextafter(0.5f, 1.0f);
  const std::vector<float> surface = quad(0, -1, 1, 1, 0.5f, kRed);
  const std::vector<float> biased = quad(0, -1, 0.5f, 1, behind, kBlue);
  const std::vector<float> unbiased = quad(0.5f, -1, 1, 1, behind, kGreen);
  // The order matters: later draws are tested against the depth that earlier ones left behind.
  render(t, kVkRenderBlack,
         std::vector<DrawCall>{{writing, vertices(red), {0, 6}},
                               {writing, vertices(green_behind), {0, 6}},
                               {writing, vertices(blue_equal), {0, 6}},
                               {writing, vertices(base), {0, 6}},
                               {reading, vertices(unwritten), {0, 6}},
                               {writing, vertices(green_after), {0, 6}},
                               {writing, vertices(surface), {0, 6}},
                               {overlay, vertices(biased), {0, 6}},
                               {reading, vertices(unbiased), {0, 6}}},
         depth);
  const Readback r = read_back(t);
  // Texels 1, 5, 9 and 13 each fall in a different quarter of the 16-texel row, matching the
  // strips that start at x = -1, -0.5, 0 and 0.5.
  expect_near(r.at(1, 8), {0, 0, 1, 1}, "equal depth passes, farther fails");
  expect_near(r.at(5, 8), {0, 1, 0, 1}, "a write-off draw leaves the depth");
  expect_near(r.at(9, 8), {0, 0, 1, 1}, "biased decal");
  expect_near(r.at(13, 8), {1, 0, 0, 1}, "decal without bias");
}

TEST_P(GpuRender, BlendStates) {
  // Source times one plus destination times zero: the alpha of the quad replaces the one in the
  // target.
  const BlendComponent keep_source{BlendOperation::Add, BlendFactor::One, BlendFactor::Zero};
  struct Case {
    std::string_view name;
    BlendState blend;
    Color destination;
    std::array<float, 4> source;
    std::array<double, 4> expected;
  };
  // The destination is what the pass clears to and the source is the colour of the quad. Inverting
  // with a white source gives 1 - destination, so 0.25 becomes 0.75. Additive gives 0.5 * 0.5 +
  // 0.25 = 0.5 for colour and 0.5 * 0.5 + 0.5 = 0.75 for alpha.
  const Case cases[] = {
      {"alpha blending", BlendState::alpha_blending(), {0, 0, 1, 1}, {1, 0, 0, 0.5f}, {0.5, 0, 0.5, 1}},
      // Breaking overlay: 2 x 0.5 x 1.0 gives 1.0, 2 x 0.25 x 1.0 gives 0.5; alpha is the decal's.
      {"breaking overlay",
       {{BlendOperation::Add, BlendFactor::Dst, BlendFactor::Src}, keep_source},
       {1, 1, 1, 1},
       {0.5f, 0.25f, 0, 0.75f},
       {1, 0.5, 0, 0.75}},
      {"inverting",
       {{BlendOperation::Add, BlendFactor::OneMinusDst, BlendFactor::OneMinusSrc}, keep_source},
       {1, 0, 0.25, 1},
       {1, 1, 1, 1},
       {0, 1, 0.75, 1}},
      {"additive",
       {{BlendOperation::Add, BlendFactor::SrcAlpha, BlendFactor::One},
        {BlendOperation::Add, BlendFactor::SrcAlpha, BlendFactor::One}},
       {0.25, 0.25, 0.25, 0.5},
       {0.5f, 0.5f, 0.5f, 0.5f},
       {0.5, 0.5, 0.5, 0.75}},
  };
  for (const Case& c : cases) {
    const Texture t = target(TextureFormat::Rgba8Unorm, 16, 16);
    const std::vector<float> full = quad(-1, -1, 1, 1, 0.5f, c.source);
    // The quad covers the whole target, so the texel sampled below could be any other.
    render(t, c.destination, std::vector<DrawCall>{{colour_pipeline({.blend = c.blend}), vertices(full), {0, 6}}});
    expect_near(read_back(t).at(4, 4), c.expected, c.name);
  }
}

// The prefix is empty, so the names begin with the suite and end in the back end's name from
// backend_test_name.
INSTANTIATE_TEST_SUITE_P(, GpuRender, ::testing::ValuesIn(test_backends()), backend_test_name);

}  // namespace
}  // namespace loam::gpu::testing
