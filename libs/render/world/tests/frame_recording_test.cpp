/*
 * Records frames on a real Renderer against a recording backend and compares the resulting text
 * trace with the expected commands. Most tests go through FrameTest, whose record() runs one frame
 * and hands back only what that frame recorded; helpers then cut the trace down to passes, draws
 * or buffer writes. State carries over from frame to frame inside a test, so the order of uploads,
 * flag changes and trace clearing matters. Other tests cover surface and device loss, the
 * conversion of sky and fog colours, and the camera matrices.
 */
#include "render/world/frame_recording.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "recording_machine.h"
#include "render/chunks/chunk_mesher.h"
#include "render/world/renderer.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Status = gpu::SurfaceTextureStatus;

// The `index`-th quoted text of a trace line.
std::string quoted_at(const std::string& line, std::size_t index) {
  // Each step jumps over the closing quote to the next opening one, so the line must hold at least
  // index + 1 quoted texts. For `begin_render_pass "a" -> "b"`, index 1 gives b.
  std::size_t open = line.find('"');
  for (std::size_t i = 0; i < index; ++i) open = line.find('"', line.find('"', open + 1) + 1);
  return line.substr(open + 1, line.find('"', open + 1) - open - 1);
}

// "label -> colour target" of every pass, in order.
std::vector<std::string> passes(const std::vector<std::string>& trace) {
  std::vector<std::string> out;
  for (const std::string& line : lines_starting(trace, {"begin_render_pass"})) {
    out.push_back(quoted_at(line, 0) + " -> " + quoted_at(line, 1));
  }
  return out;
}

// A frame filled with one pixel value. The default has a top byte of 0xFF and so counts as
// visible, whereas a top byte of 0 makes a pixel that the overlay leaves out. The width is widened
// before the multiplication, so the count is not computed in 32 bits.
GuiFrame frame(std::uint32_t width, std::uint32_t height, std::uint32_t pixel = 0xFF102030) {
  return {std::vector<std::uint32_t>(std::size_t{width} * height, pixel), std::nullopt, width, height};
}

constexpr Vec3 kEye{1, 70, 2};
constexpr Vec3 kFrameRecordingForward{0, 0, -1};

// Gives each test a fresh 320x180 renderer. The machine is declared before the renderer, so it is
// built first and destroyed last, outliving what was created from it.
struct FrameTest : ::testing::Test {
  void SetUp() override {
    auto created = machine.renderer(machine.inputs({320, 180}));
    ASSERT_TRUE(created) << created.error().to_string();
    renderer.emplace(std::move(*created));
    // Drops the commands of the renderer's creation, so that the first record() starts with the
    // frame's own.
    machine.backend.take_trace();
  }
  // Runs after each FrameTest case, so a test that provokes a failed frame also checks that
  // nothing landed in machine.errors.
  void TearDown() override { EXPECT_THAT(machine.errors, IsEmpty()); }

  // Uses EXPECT because gtest's ASSERT macros need a function returning void. It demands success,
  // so tests of failing frames call record_frame directly. Taking the trace empties it, and two
  // calls in a row therefore give two separate frames.
  std::vector<std::string> record() {
    const Result<void> recorded = renderer->record_frame(kEye, kFrameRecordingForward);
    EXPECT_TRUE(recorded) << recorded.error().to_string();
    return machine.backend.take_trace();
  }

  Machine machine;
  std::optional<Renderer> renderer;
};

// Runs the cases in order on one renderer. The first three come before any HUD upload for the
// blur, and the last shows that such an upload has no effect on the passes once the radius is 0.
TEST_F(FrameTest, PassesFollowTheFrameFlags) {
  struct Case {
    const char* name;
    bool hide_hud = false;
    bool screen_open = false;
    std::uint8_t blur = 0;
    bool hud_before_blur = false;
    std::vector<std::string> passes;
  };
  const std::string terrain = "terrain pass -> surface texture";
  const std::string crosshair = "crosshair pass -> surface texture";
  const std::string gui = "GUI overlay pass -> surface texture";
  // With blur on, the terrain goes to an off-screen source instead of the surface, and the HUD is
  // drawn there too so that it is blurred along with the world.
  std::vector<std::string> blurred{"terrain pass -> world blur source", "HUD before screen blur -> world blur source"};
  // Three rounds match the blur radius of 3 in the cases. Each round goes to the temporary and
  // back, so the result ends in the source whatever the number of rounds.
  for (int round = 0; round < 3; ++round) {
    blurred.push_back("world blur pass -> world blur temporary");
    blurred.push_back("world blur pass -> world blur source");
  }
  blurred.push_back("world blur composite -> surface texture");
  blurred.push_back(gui);
  std::vector<std::string> blurred_open_hud = blurred;
  // Without an open screen the crosshair is still drawn. It belongs right after the terrain and
  // ahead of the HUD, hence position 1.
  blurred_open_hud.insert(blurred_open_hud.begin() + 1, "crosshair pass -> world blur source");
  const std::vector<Case> cases{
      {"plain", false, false, 0, false, {terrain, crosshair, gui}},
      {"hide HUD", true, false, 0, false, {terrain, gui}},
      {"screen open", false, true, 0, false, {terrain, gui}},
      {"blur 3 behind a screen", false, true, 3, true, blurred},
      {"blur without a screen", false, false, 3, true, blurred_open_hud},
      {"blur 0 ignores the HUD overlay", false, false, 0, true, {terrain, crosshair, gui}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(GuiOverlay::upload(*renderer, frame(160, 90), c.screen_open));
    if (c.hud_before_blur) {
      ASSERT_TRUE(GuiOverlay::upload_hud_before_blur(*renderer, frame(160, 90)));
    }
    // Both flags are written for every case, since the renderer would otherwise keep those of the
    // case before.
    renderer->hide_hud = c.hide_hud;
    renderer->blur_radius = c.blur;
    machine.backend.take_trace();
    EXPECT_EQ(passes(record()), c.passes) << c.name;
  }
}

TEST_F(FrameTest, TheGuiOverlayIsDrawnOnlyOverItsVisiblePixels) {
  GuiFrame hud = frame(160, 90, 0);
  // Makes one row visible: row 80, columns 40 to 119. At GUI scale 2 that becomes x = 80, y = 160,
  // width 160 and height 2, the scissor rectangle expected below.
  for (std::uint32_t x = 40; x < 120; ++x) hud.pixels[80 * 160 + x] = 0xFF102030;
  ASSERT_TRUE(GuiOverlay::upload(*renderer, hud, false));
  update_gui_scale_uniform(*renderer, 2);
  machine.backend.take_trace();
  // Collects the scissor and draw commands between the start of the GUI pass and its end. It gives
  // an empty list both for a pass that draws nothing and for a missing pass.
  const auto gui_pass = [](const std::vector<std::string>& trace) {
    const auto begin = std::find_if(trace.begin(), trace.end(), [](const std::string& line) {
      return line.starts_with("begin_render_pass \"GUI overlay pass\"");
    });
    std::vector<std::string> out;
    for (auto it = begin; it != trace.end() && !it->starts_with("end_pass"); ++it)
      if (it->starts_with("set_scissor_rect") || it->starts_with("draw")) out.push_back(*it);
    return out;
  };
  EXPECT_THAT(gui_pass(record()), ElementsAre("set_scissor_rect 80 160 160 2", "draw 0..6 0..1"));
  // A frame with nothing to show keeps its pass but draws nothing in it.
  ASSERT_TRUE(GuiOverlay::upload(*renderer, frame(160, 90, 0x00FFFFFF), false));
  machine.backend.take_trace();
  const std::vector<std::string> trace = record();
  // Needed beside the empty list below, which alone could not tell an empty pass from an absent
  // one. The pixels of this frame are white but have a top byte of 0, so colour without alpha does
  // not count as visible.
  EXPECT_EQ(passes(trace).back(), "GUI overlay pass -> surface texture");
  EXPECT_THAT(gui_pass(trace), IsEmpty());
}

// The celestial bodies get a pass of their own ahead of the terrain, while the end sky and the sky
// composite are drawn inside the terrain pass before any terrain. The underwater overlay lies over
// the world but under the crosshair. No GUI was uploaded, so there is no GUI pass.
TEST_F(FrameTest, SkyAndScreenOverlaysTakeTheirPlaces) {
  Renderer& r = *renderer;
  SkyPasses& sky = r.sky_passes;
  sky.sky = star_render::create_star_renderer(r.device, r.surface_config.format);
  sky.sky->top_sky = TopSkyState::without_fog();
  sky.end_sky = end_sky::create_end_sky_pass(r.device, r.queue, r.surface_config.format,
                                             gpu::TextureFormat::Depth32Float, {RgbaImage::blank(4, 4), false, false})
                    .value();
  // 16 bytes are 2 x 2 pixels of four channels.
  sky.underwater = fire_overlay::create_underwater_overlay(r.device, r.queue, r.surface_config.format,
                                                           std::vector<std::uint8_t>(16, 255), 2, 2)
                       .value();
  sky.underwater->input = UnderwaterInput{0, 0, 1};
  r.set_sky_color(0.25f, 0.5f, 0.75f);
  machine.backend.take_trace();

  const std::vector<std::string> trace = record();
  EXPECT_EQ(passes(trace), (std::vector<std::string>{
                               "celestial pass -> celestial color", "terrain pass -> surface texture",
                               "underwater overlay pass -> surface texture", "crosshair pass -> surface texture"}));
  // The sky is the colour given, not the clear colour's linear form.
  EXPECT_THAT(lines_starting(trace, {"begin_render_pass \"celestial pass\""}),
              ElementsAre(::testing::HasSubstr("clear(0.25, 0.5, 0.75, 1)")));
  // Both prefixes are kept in trace order, so pipelines set by earlier passes stand before the
  // terrain line and are skipped by the search.
  const std::vector<std::string> order = lines_starting(trace, {"begin_render_pass \"terrain", "set_pipeline"});
  const auto terrain = std::find_if(order.begin(), order.end(),
                                    [](const std::string& line) { return line.starts_with("begin_render_pass"); });
  // Guards the range below, which reads three lines past the terrain line. If that line were
  // missing, the distance would be 0 and the test would stop here.
  ASSERT_GE(order.end() - terrain, 4);
  EXPECT_THAT(std::vector<std::string>(terrain + 1, terrain + 4),
              ElementsAre("set_pipeline \"End sky pipeline\"", "set_pipeline \"sky composite\"",
                          "set_pipeline \"terrain pipeline\""));
  // The celestial target is made once and kept while the surface keeps its size.
  EXPECT_THAT(lines_starting(record(), {"create_texture \"celestial color\""}), IsEmpty());
}

TEST_F(FrameTest, TerrainIsDrawnFromItsBuffersOrItsCachedBundles) {
  // Both buffers have room for 6 vertices, yet the translucent draw covers 3: the vertex counts of
  // the renderer decide, not the buffer sizes.
  const auto buffer = [&](const char* label) {
    return renderer->device.create_buffer(
        gpu::BufferDescriptor{label, 6 * sizeof(ChunkVertex), gpu::BufferUsage::Vertex | gpu::BufferUsage::CopyDst});
  };
  renderer->opaque_vertices = buffer("opaque terrain");
  renderer->opaque_vertex_count = 6;
  renderer->translucent_vertices = buffer("translucent terrain");
  renderer->translucent_vertex_count = 3;
  // Records a frame and returns what lies strictly between the start and the end of the terrain
  // pass. The pass must be in the trace, since the range starts one line after it.
  const auto terrain_commands = [&] {
    const std::vector<std::string> trace = record();
    const auto begin = std::find_if(trace.begin(), trace.end(), [](const std::string& l) {
      return l.starts_with("begin_render_pass \"terrain pass\"");
    });
    const auto end = std::find_if(begin, trace.end(), [](const std::string& l) { return l.starts_with("end_pass"); });
    return std::vector<std::string>(begin + 1, end);
  };
  EXPECT_THAT(terrain_commands(),
              ElementsAre("set_pipeline \"terrain pipeline\"", "set_bind_group 0 \"terrain bind group\"",
                          "set_bind_group 1 \"terrain lightmap binding\"", "set_bind_group 2 \"terrain fog binding\"",
                          "set_vertex_buffer 0 \"opaque terrain\"", "draw 0..6 0..1",
                          "set_pipeline \"translucent terrain pipeline\"", "set_bind_group 0 \"terrain bind group\"",
                          "set_bind_group 1 \"terrain lightmap binding\"", "set_bind_group 2 \"terrain fog binding\"",
                          "set_vertex_buffer 0 \"translucent terrain\"", "draw 0..3 0..1"));

  const gpu::RenderBundleEncoder bundle = renderer->device.create_render_bundle_encoder(
      {"chunk bundle", {renderer->surface_config.format}, gpu::TextureFormat::Depth32Float});
  // Cached mode takes over from the opaque buffer, which is still set with 6 vertices but no
  // longer drawn. After execute_bundles the pipeline and groups 1 and 2 are set again, because in
  // WebGPU running bundles clears the state of the pass.
  renderer->cached_terrain_draws = true;
  renderer->terrain_bundles = {bundle.finish({"chunk bundle"})};
  // A count of 0 is enough to leave out the translucent draw and its set-up, although its buffer
  // stays in place.
  renderer->translucent_vertex_count = 0;
  EXPECT_THAT(terrain_commands(),
              ElementsAre("set_pipeline \"terrain pipeline\"", "set_bind_group 0 \"terrain bind group\"",
                          "set_bind_group 1 \"terrain lightmap binding\"", "set_bind_group 2 \"terrain fog binding\"",
                          "execute_bundles \"chunk bundle\"", "set_pipeline \"terrain pipeline\"",
                          "set_bind_group 1 \"terrain lightmap binding\"", "set_bind_group 2 \"terrain fog binding\""));
  // Cached mode without bundles draws no opaque terrain at all.
  renderer->terrain_bundles.clear();
  // Four is the number of set-up commands at the head of the lists above: one pipeline and three
  // bind groups. The opaque buffer does not step in for the missing bundles.
  EXPECT_EQ(terrain_commands().size(), 4u);
}

// The pair holds two images, and each gets a pass with the same rectangle: (72, 54) in GUI pixels,
// which is (144, 108) at scale 2.
TEST_F(FrameTest, AttackIndicatorsDrawOnePassEachInsideTheirRectangle) {
  update_gui_scale_uniform(*renderer, 2);
  ASSERT_TRUE(GuiOverlay::upload_attack_indicators(*renderer, std::pair{frame(16, 16), frame(16, 16)}, 160, 90));
  const std::vector<std::string> trace = record();
  EXPECT_THAT(passes(trace), ElementsAre("terrain pass -> surface texture", "crosshair pass -> surface texture",
                                         "crosshair attack indicator pass -> surface texture",
                                         "crosshair attack indicator pass -> surface texture"));
  // (160 / 2 - 8, 90 / 2 + 9) GUI pixels at scale 2; 16 GUI pixels square.
  EXPECT_THAT(lines_starting(trace, {"set_scissor_rect"}),
              ElementsAre("set_scissor_rect 144 108 32 32", "set_scissor_rect 144 108 32 32"));
  // Group 1 means the lightmap in the terrain pass but the GUI scale in the indicator passes.
  EXPECT_THAT(lines_starting(trace, {"set_bind_group 1"}),
              ElementsAre("set_bind_group 1 \"terrain lightmap binding\"", "set_bind_group 1 \"GUI scale binding\"",
                          "set_bind_group 1 \"GUI scale binding\""));

  // A GUI so large that the indicator starts beyond the surface.
  ASSERT_TRUE(GuiOverlay::upload_attack_indicators(*renderer, std::pair{frame(16, 16), frame(16, 16)}, 1000, 90));
  // 1000 / 2 - 8 = 492 GUI pixels, or 984 at scale 2, lies beyond the 320 pixels of the surface,
  // so both passes are left out instead of getting an invalid scissor rectangle.
  EXPECT_THAT(passes(record()), ElementsAre("terrain pass -> surface texture", "crosshair pass -> surface texture"));
  // No indicators given.
  ASSERT_TRUE(GuiOverlay::upload_attack_indicators(*renderer, std::nullopt, 160, 90));
  EXPECT_THAT(passes(record()), ElementsAre("terrain pass -> surface texture", "crosshair pass -> surface texture"));
}

TEST_F(FrameTest, AcquisitionOutcomes) {
  // A pushed status applies to one acquisition; the next frame is drawn as usual. An outdated
  // surface is configured again and this frame is skipped, but record_frame still succeeds.
  machine.backend.push_acquisition(Status::Outdated);
  EXPECT_THAT(record(), ElementsAre("acquire Outdated",
                                    "configure_surface bgra8unorm-srgb 320x180 AutoVsync "
                                    "usage=copy-src|render-attachment"));
  EXPECT_THAT(passes(record()), ElementsAre("terrain pass -> surface texture", "crosshair pass -> surface texture"));

  machine.backend.push_acquisition(Status::Suboptimal);
  const std::vector<std::string> suboptimal = record();
  EXPECT_EQ(suboptimal.front(), "acquire Suboptimal");
  // A suboptimal texture can still be drawn to, so the frame is finished first. The surface is
  // configured after the present, when its texture is no longer in use.
  EXPECT_THAT(std::vector(suboptimal.end() - 2, suboptimal.end()),
              ElementsAre("present", ::testing::StartsWith("configure_surface")));

  // These two skip the frame without an error and leave the surface as it is.
  for (const Status skipped : {Status::Timeout, Status::Occluded}) {
    machine.backend.push_acquisition(skipped);
    EXPECT_THAT(record(), ElementsAre(::testing::StartsWith("acquire"))) << gpu::surface_status_name(skipped);
  }

  // Keeps the old handle for comparison: a lost surface must be replaced by a new object, not
  // merely configured again.
  const gpu::Surface before = renderer->surface;
  machine.backend.push_acquisition(Status::Lost);
  EXPECT_THAT(record(), ElementsAre("acquire Lost", "create_surface", ::testing::StartsWith("configure_surface")));
  EXPECT_FALSE(same_object(before, renderer->surface));

  // The only status in this test that fails the frame, hence the direct call instead of record().
  machine.backend.push_acquisition(Status::Validation);
  EXPECT_EQ(testing::error_of(renderer->record_frame(kEye, kFrameRecordingForward)),
            "graphics surface validation failed");
}

// Uses its own Machine because the failure option has to be set before the machine is built.
TEST(FrameRecording, ALostSurfaceThatCannotBeRecreatedFailsTheFrame) {
  gpu::RecordingOptions options;
  options.surface_failure = "no display";
  Machine machine(options);
  // Off-screen at first, so that creation succeeds; the window then loses its surface, and a new one
  // would need the window system.
  machine.loop.gpu_surface = gpu::OffscreenSurfaceDescriptor{};
  Renderer renderer = machine.renderer(machine.inputs({64, 64})).value();
  machine.loop.window().gpu_surface.reset();
  // The message joins the renderer's own text with the reason given by the backend, here the
  // configured "no display".
  EXPECT_EQ(testing::error_of(renderer.record_frame(kEye, kFrameRecordingForward)),
            "cannot recreate lost window surface: no display");
  EXPECT_THAT(machine.errors, IsEmpty());
}

TEST_F(FrameTest, NothingIsAcquiredForAMinimisedWindowOrALostDevice) {
  // One zero dimension is enough to skip the frame. It counts as success and does not even reach
  // the acquisition.
  machine.loop.window().size = {0, 180};
  EXPECT_THAT(record(), IsEmpty());
  // Restored so that the errors below come from the lost device and not from the empty size.
  machine.loop.window().size = {320, 180};
  ::testing::internal::CaptureStderr();
  // Anything printed during the loss is captured and dropped, so it stays out of the test output.
  machine.backend.lose_device(gpu::DeviceLostReason::Unknown, "reset");
  ::testing::internal::GetCapturedStderr();
  machine.backend.take_trace();
  // The second round shows that the loss is permanent: later frames fail in the same way and
  // record nothing.
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(testing::error_of(renderer->record_frame(kEye, kFrameRecordingForward)),
              "graphics device was lost; restart the application");
  }
  EXPECT_THAT(machine.backend.take_trace(), IsEmpty());
}

TEST_F(FrameTest, AStillCameraRewritesOnlyTheCameraUniform) {
  EXPECT_THAT(lines_starting(record(), {"write_buffer"}),
              ElementsAre("write_buffer \"camera uniform\" offset=0 size=80",
                          "write_buffer \"terrain fog uniform\" offset=0 size=48"));
  // The camera uniform is written again even though nothing moved, but the fog uniform is skipped
  // while its contents stay equal to the last upload.
  EXPECT_THAT(lines_starting(record(), {"write_buffer"}),
              ElementsAre("write_buffer \"camera uniform\" offset=0 size=80"));
  renderer->fog_enabled = true;
  EXPECT_THAT(lines_starting(record(), {"write_buffer"}),
              ElementsAre("write_buffer \"camera uniform\" offset=0 size=80",
                          "write_buffer \"terrain fog uniform\" offset=0 size=48"));
  // Twelve floats of 4 bytes make up the 48 bytes written above; the first three are the eye
  // position.
  EXPECT_EQ(*renderer->fog.written, (std::array<float, 12>{1, 70, 2, 0, 0.35f, 0.58f, 0.85f, 1, 0, 0, 1, 0}));
}

TEST_F(FrameTest, SkyColourIsStoredLinearOnSrgbSurfaces) {
  ASSERT_TRUE(renderer->surface_is_srgb());
  renderer->set_sky_color(0.5f, 2.0f, 0.0f);
  // The sRGB decoding curve turns 0.5 into about 0.214. Channels are clamped to 0..1, so 2.0
  // becomes 1.0, while sky_color_input keeps the values as given.
  EXPECT_DOUBLE_EQ(renderer->clear_color[0], std::pow((0.5 + 0.055) / 1.055, 2.4));
  EXPECT_EQ(renderer->clear_color[1], 1.0);
  EXPECT_EQ(renderer->clear_color[2], 0.0);
  EXPECT_EQ(renderer->sky_color_input, (Vec3{0.5f, 2.0f, 0.0f}));  // what the sky passes take
  // The same colour again leaves the clear colour alone.
  renderer->clear_color = {9, 9, 9, 9};
  // The nines lie outside the clamped range, so a recomputed colour would overwrite them visibly.
  renderer->set_sky_color(0.5f, 2.0f, 0.0f);
  EXPECT_EQ(renderer->clear_color, (std::array<double, 4>{9, 9, 9, 9}));

  renderer->set_fog_color(Vec3{0.04045f, 0.5f, -1.0f});
  // 0.04045 is the end of the linear part of the sRGB curve and is still divided by 12.92. The
  // negative channel is clamped to 0.
  EXPECT_FLOAT_EQ(renderer->fog_color_override->x, 0.04045f / 12.92f);
  EXPECT_EQ(renderer->fog_color_override->z, 0.0f);
  renderer->set_fog_color(std::nullopt);
  EXPECT_FALSE(renderer->fog_color_override);
}

// Without an sRGB format no decoding takes place, but the clamp remains: 1.5 becomes 1.0.
TEST(FrameRecording, SkyColourStaysAsGivenOnUnormSurfaces) {
  gpu::RecordingOptions options;
  options.surface.formats = {gpu::TextureFormat::Bgra8Unorm};
  Machine machine(options);
  Renderer renderer = machine.renderer(machine.inputs({64, 64})).value();
  renderer.set_sky_color(0.5f, 0.25f, 1.5f);
  EXPECT_EQ(renderer.clear_color, (std::array<double, 4>{0.5, 0.25, 1.0, 1.0}));
}

TEST(FrameRecording, CameraMatrices) {
  // Matrices are indexed by column, then row. The -1 in m[2][3] makes clip w equal to the distance
  // ahead of the camera.
  const Mat4 p = camera_projection(2.0f, 1.0f);
  EXPECT_EQ(p.m[0][0], 0.5f);
  EXPECT_EQ(p.m[2][2], -1.0000489f);
  EXPECT_EQ(p.m[3][2], -0.050002445f);
  EXPECT_EQ(p.m[2][3], -1.0f);
  // Depth 0 at the near plane, 1 at the far one.
  for (const auto& [distance, depth] : {std::pair{kNearPlane, 0.0f}, std::pair{kFarPlane, 1.0f}}) {
    // For a distance d, clip z is 1.0000489 d - 0.050002445, which is 0 at d = 0.05; dividing by w
    // = d gives the depth.
    const Vec4 clip = p * Vec4{0, 0, -distance, 1};
    EXPECT_NEAR(clip.z / clip.w, depth, 1e-6) << distance;
  }
  EXPECT_EQ(camera_up({0.6f, 0, -0.8f}, 0), (Vec3{0, 1, 0}));
  // Straight down: the up vector follows the yaw and the view stays finite.
  const Vec3 down{0, -1, 0};
  // A fixed upward vector would be parallel to this direction and leave the view without a
  // sideways axis. At yaw 0 the up vector is -z instead.
  const Vec3 up = camera_up(down, 0.0f);
  EXPECT_EQ(up, (Vec3{0, 0, -1}));
  const Mat4 view = look_in_direction({1, 2, 3}, down, up);
  for (const auto& column : view.m) {
    for (float v : column) EXPECT_TRUE(std::isfinite(v));
  }
  // A zero direction gives a zero vector, not NaN from normalising it.
  EXPECT_EQ(camera_up({0, 0, 0}, 0.0f), (Vec3{}));
  // Looking along -z from the origin maps a point ahead to the centre.
  const Vec4 ahead = look_in_direction({}, {0, 0, -1}, {0, 1, 0}) * Vec4{0, 0, -5, 1};
  // This view is the identity, so the point comes back unchanged.
  EXPECT_EQ(ahead, (Vec4{0, 0, -5, 1}));
}

}  // namespace
}  // namespace loam
