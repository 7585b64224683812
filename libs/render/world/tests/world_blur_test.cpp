/*
 * Runs the world blur against a device that records its calls and compares the recorded lines with
 * the expected ones. The first test changes the size and the radius to see which textures and
 * uniform writes each change causes, and that a refused size leaves the old targets alone. The
 * second prepares targets, draws once and checks the order of the render passes. Both end by
 * expecting no recorded errors.
 */
#include "render/world/world_blur.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording_machine.h"
#include "render/world/renderer.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST(WorldBlur, TargetsFollowTheSizeAndTheRadiusOnlyItsUniform) {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs({320, 180})).value();
  WorldBlur& blur = *renderer.world_blur;
  // Takes the trace once before the call, so the lines returned belong to that call alone; other
  // kinds of line are filtered out.
  const auto prepare = [&](std::uint32_t width, std::uint32_t height, std::uint8_t radius) {
    machine.backend.take_trace();
    const Result<void> prepared =
        prepare_world_blur_targets(blur, renderer.device, renderer.queue, width, height, radius);
    return std::pair{testing::error_of(prepared),
                     lines_starting(machine.backend.take_trace(), {"create_texture", "write_buffer"})};
  };
  const auto [first_error, first] = prepare(320, 180, 3);
  EXPECT_EQ(first_error, testing::kSuccess);
  EXPECT_THAT(first, ElementsAre("write_buffer \"world blur radius\" offset=0 size=16",
                                 HasSubstr("\"world blur source\" 320x180x1 bgra8unorm-srgb "
                                           "usage=copy-dst|texture-binding|render-attachment"),
                                 HasSubstr("\"world blur temporary\" 320x180x1")));
  EXPECT_THAT(prepare(320, 180, 5).second, ElementsAre(StartsWith("write_buffer")));
  // A radius of 200 is cut to the maximum. The cut value is the one stored, so asking for 10 next
  // counts as no change and writes nothing.
  EXPECT_THAT(prepare(320, 180, 200).second, ElementsAre(StartsWith("write_buffer")));
  EXPECT_EQ(blur.radius, kMaxBlurRadius);
  EXPECT_THAT(prepare(320, 180, 10).second, IsEmpty());
  EXPECT_THAT(prepare(400, 300, 10).second, ElementsAre(HasSubstr("400x300x1"), HasSubstr("400x300x1")));
  // Held to show that the two refused sizes, a zero width and a height of 9000, keep the same
  // texture object and not just an equal one.
  const gpu::Texture kept = blur.targets->source;
  EXPECT_EQ(prepare(0, 300, 10).first, "world blur source size exceeds GPU limits");
  EXPECT_EQ(prepare(400, 9000, 10).first, "world blur source size exceeds GPU limits");
  EXPECT_TRUE(same_object(kept, blur.targets->source));
  EXPECT_THAT(machine.errors, IsEmpty());
}

TEST(WorldBlur, DrawsThreeRoundsThenTheCompositeAllClearedToOpaqueBlack) {
  Machine machine;
  Renderer renderer = machine.renderer(machine.inputs({64, 32})).value();
  WorldBlur& blur = *renderer.world_blur;
  ASSERT_TRUE(prepare_world_blur_targets(blur, renderer.device, renderer.queue, 64, 32, 2));
  const gpu::Texture final_target = renderer.device.create_texture(
      {.label = "final", .size = {64, 32, 1}, .format = blur.format, .usage = gpu::TextureUsage::RenderAttachment});
  machine.backend.take_trace();
  const gpu::CommandEncoder encoder = renderer.device.create_command_encoder("blur");
  draw_world_blur(blur, encoder, final_target.create_view());
  const std::vector<std::string> trace = machine.backend.take_trace();
  std::vector<std::string> expected;
  // Each round writes the temporary and then the source, so three rounds make six passes and the
  // last blurred image lies in the source before the composite writes the final target.
  for (int round = 0; round < 3; ++round) {
    expected.push_back("begin_render_pass \"world blur pass\" color=\"world blur temporary\" clear(0, 0, 0, 1) store");
    expected.push_back("begin_render_pass \"world blur pass\" color=\"world blur source\" clear(0, 0, 0, 1) store");
  }
  expected.push_back("begin_render_pass \"world blur composite\" color=\"final\" clear(0, 0, 0, 1) store");
  EXPECT_EQ(lines_starting(trace, {"begin_render_pass"}), expected);
  EXPECT_THAT(lines_starting(trace, {"draw"}),
              ElementsAre("draw 0..3 0..1", "draw 0..3 0..1", "draw 0..3 0..1", "draw 0..3 0..1", "draw 0..3 0..1",
                          "draw 0..3 0..1", "draw 0..6 0..1"));
  EXPECT_THAT(machine.errors, IsEmpty());
}

}  // namespace
}  // namespace loam
