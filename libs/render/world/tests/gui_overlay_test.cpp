/*
 * Checks the GUI overlay from two sides: the uploads and uniform writes of a real Renderer on a
 * recording machine, and the pure functions for pixel conversion, visible bounds, scissor
 * rectangles, glint offsets and indicator placement. OverlayTest builds a renderer with a glint
 * texture and clears the trace, so a test sees just the calls it causes. Reading the trace empties
 * it, so the order of uploads and reads within a test matters. State carries over from one upload
 * to the next within a test: textures are kept while the size stays, the glint mask is cleared
 * once, and uniforms are written on change.
 */
#include "render/world/gui_overlay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "recording_machine.h"
#include "render/world/renderer.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using render_testing::lines_starting;
using render_testing::Machine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Pixels are words with alpha in the top byte, then red, green and blue, so this is a
// half-transparent orange. The frame starts without a glint mask. A width or height of 0 gives an
// empty pixel list.
GuiFrame gui_overlay_frame(std::uint32_t width, std::uint32_t height) {
  return {std::vector<std::uint32_t>(std::size_t{width} * height, 0x80FF4010), std::nullopt, width, height};
}

// A mask for `frame` with glint of `intensity` at pixel 0 only.
std::vector<std::uint16_t> mask_for(const GuiFrame& f, std::uint16_t intensity) {
  // Four 16-bit values per pixel, the fourth being the intensity. An intensity of 0 makes a mask
  // that counts as showing no glint.
  std::vector<std::uint16_t> mask(std::size_t{f.width} * f.height * 4, 0);
  mask[0] = 1000;
  mask[3] = intensity;
  return mask;
}

// Owns a machine and a renderer with a glint texture, without which masks would be ignored. After
// each test TearDown demands that the machine recorded no GPU error, including the tests whose
// uploads are meant to fail.
struct OverlayTest : ::testing::Test {
  void SetUp() override {
    RendererInputs inputs = machine.inputs({320, 180});
    inputs.glint = GlintTexture{RgbaImage::blank(4, 4), false, false};
    auto created = machine.renderer(inputs);
    // A fatal failure in SetUp keeps the test body from running, so the bodies can dereference the
    // renderer unchecked.
    ASSERT_TRUE(created) << created.error().to_string();
    renderer.emplace(std::move(*created));
    machine.backend.take_trace();
  }
  void TearDown() override { EXPECT_THAT(machine.errors, IsEmpty()); }

  // Takes the whole trace and keeps its write lines. Everything else recorded since the last read
  // is lost, so a test that also wants creation lines has to read the trace itself.
  std::vector<std::string> writes() {
    return lines_starting(machine.backend.take_trace(), {"write_texture", "write_buffer"});
  }

  // Declared before the renderer so that it is destroyed after it, as the renderer was made from
  // the machine.
  Machine machine;
  std::optional<Renderer> renderer;
};

TEST_F(OverlayTest, UploadMakesTexturesOncePerSizeAndConvertsThePixels) {
  ASSERT_TRUE(GuiOverlay::upload(*renderer, gui_overlay_frame(4, 2), true));
  const std::vector<std::string> first = machine.backend.take_trace();
  // The mask texture is created with the overlay texture, since the bind group names both, but it
  // gets no write because the frame has no mask. A row is 4 pixels of 4 bytes, hence 16.
  EXPECT_THAT(lines_starting(first, {"create_texture", "create_bind_group", "write_texture"}),
              ElementsAre("create_texture \"GUI overlay texture\" 4x2x1 rgba8unorm-srgb usage=copy-dst|texture-binding",
                          "create_texture \"GUI enchanted item mask\" 4x2x1 rgba16uint usage=copy-dst|texture-binding",
                          "create_bind_group \"GUI overlay bind group\" layout=\"GUI overlay bindings\" "
                          "0=\"GUI overlay texture\" 1=\"GUI nearest sampler\" 2=\"GUI enchanted item mask\" "
                          "3=\"enchanted item glint texture\" 4=\"enchanted item glint sampler\" "
                          "5=\"enchanted item glint animation\"",
                          "write_texture \"GUI overlay texture\" (0, 0, 0) 4x2x1 bytes_per_row=16"));
  EXPECT_TRUE(renderer->screen_open);
  // Kept to show that a second upload of the same size reuses the group: its trace is a single
  // texture write. The flag passed to upload still takes effect, and screen_open goes back to
  // false.
  const gpu::BindGroup group = renderer->gui_overlay.bind_group;
  ASSERT_TRUE(GuiOverlay::upload(*renderer, gui_overlay_frame(4, 2), false));
  EXPECT_THAT(machine.backend.take_trace(),
              ElementsAre(::testing::StartsWith("write_texture \"GUI overlay texture\"")));
  EXPECT_TRUE(same_object(group, renderer->gui_overlay.bind_group));
  EXPECT_FALSE(renderer->screen_open);
}

TEST_F(OverlayTest, UnsupportedSizesChangeNothing) {
  // Set beforehand because the uploads below pass false: a failed upload must not get as far as
  // storing that flag.
  renderer->screen_open = true;
  // The last frame is too wide and has no pixels either. It reports the size, so the size is
  // checked before the pixel count.
  for (const GuiFrame& f : {gui_overlay_frame(0, 2), gui_overlay_frame(2, 0), GuiFrame{{}, std::nullopt, 8193, 1}}) {
    EXPECT_EQ(testing::error_of(GuiOverlay::upload(*renderer, f, false)), "GUI overlay size is unsupported");
  }
  // A pixel list shorter than its size would be read past its end.
  GuiFrame short_frame = gui_overlay_frame(4, 2);
  short_frame.pixels.pop_back();
  EXPECT_EQ(testing::error_of(GuiOverlay::upload(*renderer, short_frame, false)),
            "GUI overlay pixels do not match its size");
  EXPECT_TRUE(renderer->screen_open);
  // No slot was filled and nothing reached the trace, so both checks come before any texture is
  // made.
  EXPECT_FALSE(renderer->gui_overlay.bind_group);
  EXPECT_THAT(machine.backend.take_trace(), IsEmpty());
}

TEST_F(OverlayTest, GlintMaskIsWrittenWhilePresentAndClearedOnceAfter) {
  GuiFrame f = gui_overlay_frame(4, 2);
  f.glint_mask = mask_for(f, 200);
  ASSERT_TRUE(GuiOverlay::upload(*renderer, f, false));
  // A mask row is 4 pixels of four 16-bit values, 32 bytes.
  EXPECT_THAT(lines_starting(writes(), {"write_texture \"GUI enchanted item mask\""}),
              ElementsAre("write_texture \"GUI enchanted item mask\" (0, 0, 0) 4x2x1 bytes_per_row=32"));
  EXPECT_TRUE(renderer->gui_overlay.glint_present);

  // No intensity: nothing of the mask is read, so its length does not matter; the old one is cleared.
  f.glint_mask = std::vector<std::uint16_t>(5, 0);
  ASSERT_TRUE(GuiOverlay::upload(*renderer, f, false));
  EXPECT_THAT(lines_starting(writes(), {"write_texture \"GUI enchanted item mask\""}), ElementsAre(::testing::_));
  EXPECT_FALSE(renderer->gui_overlay.glint_present);
  // The mask was cleared by the upload before, so a frame without one has nothing left to clear
  // and writes the overlay pixels alone.
  f.glint_mask.reset();
  ASSERT_TRUE(GuiOverlay::upload(*renderer, f, false));
  EXPECT_THAT(lines_starting(writes(), {"write_texture \"GUI enchanted item mask\""}), IsEmpty());

  // One intensity with a mask of the wrong length: the pixels are written, the flag is set.
  std::vector<std::uint16_t> short_mask = mask_for(f, 9);
  // Cuts off the last pixel, leaving 28 values of 32. The intensity of pixel 0 is still there, so
  // the mask counts as showing glint and its length is checked.
  short_mask.resize(short_mask.size() - 4);
  f.glint_mask = short_mask;
  EXPECT_EQ(testing::error_of(GuiOverlay::upload(*renderer, f, true)), "invalid GUI glint mask");
  EXPECT_TRUE(renderer->gui_overlay.glint_present);
  // The failing upload passed true, so the flag is stored after the mask has been accepted.
  EXPECT_FALSE(renderer->screen_open);
}

TEST_F(OverlayTest, WithoutAGlintTextureMasksAreIgnored) {
  // Switched off on the finished renderer, so the mask is a valid one and the missing glint
  // texture is the one reason to skip it.
  renderer->has_glint_texture = false;
  GuiFrame f = gui_overlay_frame(4, 2);
  f.glint_mask = mask_for(f, 200);
  ASSERT_TRUE(GuiOverlay::upload(*renderer, f, false));
  EXPECT_FALSE(renderer->gui_overlay.glint_present);
  EXPECT_THAT(lines_starting(writes(), {"write_texture \"GUI enchanted item mask\""}), IsEmpty());
}

TEST_F(OverlayTest, IndicatorAndHudUploadsLeaveTheMainSlotAndFlagAsTheyWere) {
  ASSERT_TRUE(GuiOverlay::upload(*renderer, gui_overlay_frame(40, 20), true));
  // The other uploads go through the main slot by trading places with it, so afterwards the same
  // bind group and width have to be back in it.
  const gpu::BindGroup main = renderer->gui_overlay.bind_group;
  ASSERT_TRUE(GuiOverlay::upload_attack_indicators(
      *renderer, std::pair{gui_overlay_frame(16, 16), gui_overlay_frame(16, 8)}, 427, 240));
  ASSERT_TRUE(GuiOverlay::upload_hud_before_blur(*renderer, gui_overlay_frame(30, 10)));
  EXPECT_TRUE(same_object(main, renderer->gui_overlay.bind_group));
  EXPECT_EQ(renderer->gui_overlay.width, 40u);
  EXPECT_EQ(renderer->attack_indicators[0].width, 16u);
  EXPECT_EQ(renderer->attack_indicators[1].height, 8u);
  EXPECT_EQ(renderer->hud_before_blur.width, 30u);
  EXPECT_TRUE(renderer->screen_open);
  EXPECT_TRUE(renderer->attack_indicator_present);
  // Half the GUI size, less 8 across and plus 9 down: 427 / 2 = 213 gives 205, and 240 / 2 = 120
  // gives 129.
  EXPECT_EQ(renderer->indicator_scale_binding.offset, (std::array<std::int32_t, 2>{205, 129}));

  // A failing indicator upload still trades the slots back.
  EXPECT_EQ(testing::error_of(GuiOverlay::upload_attack_indicators(
                *renderer, std::pair{gui_overlay_frame(0, 0), gui_overlay_frame(4, 4)}, 427, 240)),
            "GUI overlay size is unsupported");
  // If the trade were not undone on the error path, the main slot would now hold an indicator.
  EXPECT_TRUE(same_object(main, renderer->gui_overlay.bind_group));
  EXPECT_TRUE(renderer->screen_open);
}

TEST_F(OverlayTest, ScaleUniformsAreWrittenOnChange) {
  // 0 counts as 1, which the GUI scale starts with; the indicator moves to its place for a GUI of no
  // size yet.
  update_gui_scale_uniform(*renderer, 0);
  // One write, for the indicator's binding, whose offset changed from its starting value. The GUI
  // binding already had scale 1.
  EXPECT_THAT(writes(), ElementsAre("write_buffer \"GUI integer scale\" offset=0 size=16"));
  EXPECT_EQ(renderer->gui_scale_binding.scale, 1u);
  EXPECT_EQ(renderer->indicator_scale_binding.offset, (std::array<std::int32_t, 2>{-8, 9}));
  update_gui_scale_uniform(*renderer, 1);
  EXPECT_THAT(writes(), IsEmpty());
  update_gui_scale_uniform(*renderer, 3);
  // Both bindings change their scale. Their buffers carry the same label, so the two lines look
  // alike.
  EXPECT_THAT(writes(), ElementsAre("write_buffer \"GUI integer scale\" offset=0 size=16",
                                    "write_buffer \"GUI integer scale\" offset=0 size=16"));
  EXPECT_EQ(renderer->gui_scale_binding.scale, 3u);
  EXPECT_EQ(renderer->indicator_scale_binding.scale, 3u);
  // No indicator frames, yet the GUI size still moves the place: 100 / 2 - 8 = 42 and 50 / 2 + 9 =
  // 34. The scale stays 3, so the indicator's buffer is the one written.
  ASSERT_TRUE(GuiOverlay::upload_attack_indicators(*renderer, std::nullopt, 100, 50));
  EXPECT_THAT(writes(), ElementsAre("write_buffer \"GUI integer scale\" offset=0 size=16"));
  EXPECT_EQ(renderer->gui_scale_binding.offset, (std::array<std::int32_t, 2>{0, 0}));
  EXPECT_EQ(renderer->indicator_scale_binding.offset, (std::array<std::int32_t, 2>{42, 34}));
}

TEST_F(OverlayTest, GlintUniformRunsOnlyWhileSomeGlintShows) {
  update_glint_uniform(*renderer, 1.0, 0.75f);
  EXPECT_THAT(writes(), IsEmpty());  // time 0 and off: what the buffers were made with
  // The strength is capped at 1, so 2.0 is stored as 1.0 and differs from the starting 0.75. That
  // alone causes the writes; the time stays 0 while no glint shows.
  update_glint_uniform(*renderer, 1.0, 2.0f);
  EXPECT_THAT(writes(), ElementsAre("write_buffer \"enchanted item glint animation\" offset=0 size=16",
                                    "write_buffer \"first-person glint animation\" offset=0 size=16"));
  // Holds the two offsets, the strength and the on flag. -0.0f compares equal to 0.0f, so the sign
  // does not matter here.
  EXPECT_EQ(renderer->glint_animation.written, (std::array<float, 4>{-0.0f, 0.0f, 1.0f, 0.0f}));

  GuiFrame f = gui_overlay_frame(4, 2);
  f.glint_mask = mask_for(f, 200);
  ASSERT_TRUE(GuiOverlay::upload(*renderer, f, false));
  // Moving the creation time back makes ten seconds pass without waiting, so the offsets are clear
  // of zero.
  renderer->created_at -= std::chrono::seconds(10);
  update_glint_uniform(*renderer, 1.0, 1.0f);
  EXPECT_EQ((*renderer->glint_animation.written)[3], 1.0f);
  // The mask belongs to the GUI glint. The first-person one has its own flag, and nothing in this
  // test turns it on.
  EXPECT_EQ((*renderer->first_person_glint_animation.written)[3], 0.0f);
  EXPECT_NE((*renderer->glint_animation.written)[1], 0.0f);
}

TEST(GuiOverlayGlint, DroppedItemsTurnTheOtherGlintOnOnlyWithAGlintTexture) {
  for (const bool textured : {true, false}) {
    Machine machine;
    RendererInputs inputs = machine.inputs({320, 180});
    if (textured) inputs.glint = GlintTexture{RgbaImage::blank(4, 4), false, false};
    // The ground item renderer is created just when item textures are there, so both rounds supply
    // them and differ in the glint texture alone.
    inputs.dropped_item_textures = std::vector<RgbaImage>(item_render::kItemTextureCount, RgbaImage::blank(1, 1));
    Renderer renderer = machine.renderer(inputs).value();
    ASSERT_TRUE(renderer.ground_items);
    // Set by hand in place of preparing a glinting item, since update_glint_uniform looks at this
    // flag.
    renderer.ground_items->has_glint = true;
    update_glint_uniform(renderer, 1.0, 1.0f);
    EXPECT_EQ((*renderer.glint_animation.written)[3], 0.0f) << textured;
    EXPECT_EQ((*renderer.first_person_glint_animation.written)[3], textured ? 1.0f : 0.0f) << textured;
    EXPECT_THAT(machine.errors, IsEmpty());
  }
}

TEST(GuiOverlayMath, PixelConversionOfEveryLengthAndPlacement) {
  // Both forms, the one this processor picks and the baseline one: lengths around the four- and
  // eight-pixel steps of the vector loops, the 32-pixel steps of the widest and a long odd one, from
  // words and into bytes that start off any vector boundary, each pixel distinct in every byte; the
  // bytes either side stay.
  using Convert = void (*)(std::span<const std::uint32_t>, std::span<std::uint8_t>);
  for (const auto& [form, convert] : {std::pair<const char*, Convert>{"picked", gui_pixels_to_rgba},
                                      std::pair<const char*, Convert>{"baseline", gui_pixels_to_rgba_baseline}}) {
    for (const std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 39, 40, 41, 63, 64, 65, 1021}) {
      for (std::size_t from = 0; from < 4; ++from) {
        for (std::size_t into = 0; into < 4; ++into) {
          // The extra words in front shift the start of the input by 0 to 3 words, and into does
          // the same for the output in bytes.
          std::vector<std::uint32_t> words(from + n);
          for (std::size_t i = 0; i < words.size(); ++i) {
            // Unsigned multiplication wraps, so long inputs are well defined. The first word is
            // 0xA1B2C3D4, which has to come out as the bytes B2 C3 D4 A1.
            words[i] = 0x01020304u * static_cast<std::uint32_t>(i + 1) ^ 0xA0B0C0D0u;
          }
          const std::span<const std::uint32_t> pixels = std::span(words).subspan(from);
          // Filled with a marker, with room before and after the converted bytes, so a vector loop
          // that writes past either end leaves a trace.
          std::vector<std::uint8_t> rgba(into + 4 * n + 4, 0xEE);
          convert(pixels, std::span(rgba).subspan(into, 4 * n));
          for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t p = pixels[i];
            const std::uint8_t* got = rgba.data() + into + 4 * i;
            const std::array<std::uint8_t, 4> want{static_cast<std::uint8_t>(p >> 16),
                                                   static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
                                                   static_cast<std::uint8_t>(p >> 24)};
            // Stops the test at the first wrong pixel, as a broken loop would otherwise report
            // thousands.
            ASSERT_TRUE(std::equal(want.begin(), want.end(), got))
                << form << " " << n << " " << from << " " << into << " " << i;
          }
          for (std::size_t b = 0; b < into; ++b) EXPECT_EQ(rgba[b], 0xEE) << form << " wrote before the start " << n;
          EXPECT_EQ(rgba[into + 4 * n], 0xEE) << form << " wrote past the end at length " << n;
        }
      }
    }
  }
}

TEST(GuiOverlayMath, VisibleBoundsHoldEveryPixelWithAlpha) {
  struct Case {
    const char* name;
    std::uint32_t width;
    std::vector<std::uint32_t> pixels;
    // Left, top, right and bottom, the last two exclusive; empty when no pixel has alpha.
    std::optional<GuiPixelBounds> bounds;
  };
  const std::uint32_t clear = 0x00FFFFFF;  // colour bytes without alpha count as transparent
  // Index 4 in rows of 3 is column 1 of row 1, hence {1, 1, 2, 2}. In the case with rows apart,
  // indices 2 and 9 in rows of 4 are (2, 0) and (1, 2), so the left edge comes from one row and
  // the right edge from another. A width of 0 has no rows, even with an opaque pixel in the list.
  const std::vector<Case> cases{
      {"all transparent", 3, {clear, clear, clear, clear, clear, clear}, std::nullopt},
      {"empty frame", 3, {}, std::nullopt},
      {"zero width", 0, {0xFF000000u}, std::nullopt},
      {"one faint pixel", 3, {clear, clear, clear, clear, 0x01000000u, clear}, GuiPixelBounds{1, 1, 2, 2}},
      {"corners", 3, {0xFF000000u, clear, clear, clear, clear, 0x80000000u}, GuiPixelBounds{0, 0, 3, 2}},
      {"rows apart",
       4,
       {clear, clear, 0xFF000000u, clear, clear, clear, clear, clear, clear, 0xFF000000u, clear, clear},
       GuiPixelBounds{1, 0, 3, 3}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(visible_bounds(c.pixels, c.width), c.bounds) << c.name;
    EXPECT_EQ(visible_bounds_baseline(c.pixels, c.width), c.bounds) << c.name;
  }
}

TEST(GuiOverlayMath, VisibleBoundsFoundInRowsOfEveryWidth) {
  // Rows as wide as the vector searches' eight- and 32-pixel steps and between them, a clear row above
  // and below; one or two faint pixels at each column the searches could stop at or step over,
  // transparent pixels keeping their colour bytes. Both forms find the same bounds.
  const std::uint32_t clear = 0x00FFFFFF;
  for (const std::uint32_t width : {1u, 7u, 8u, 9u, 31u, 32u, 33u, 40u, 64u, 67u, 100u}) {
    std::vector<std::uint32_t> columns;
    for (const std::uint32_t c : {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 39u, 40u, 63u, 64u, 65u, 90u, 99u}) {
      if (c < width) columns.push_back(c);
    }
    // For narrow rows the subtraction wraps to a huge value, 7 - 8 to 4294967295 for example, and
    // the test against the width drops it. A column may be listed twice, which merely repeats a
    // case.
    for (const std::uint32_t c : {width - 1, width - 8, width - 9, width - 32, width - 33}) {
      if (c < width) columns.push_back(c);
    }
    for (const std::uint32_t left : columns) {
      for (const std::uint32_t right : columns) {
        // Equal columns stay in and give a single pixel.
        if (right < left) continue;
        std::vector<std::uint32_t> pixels(std::size_t{width} * 3, clear);
        // An index of width + column lies in the middle one of the three rows, so the expected
        // rows are 1 up to but not including 2.
        pixels[width + left] = 0x01000000u;
        pixels[width + right] = 0x01000000u;
        const std::optional<GuiPixelBounds> want = GuiPixelBounds{left, 1, right + 1, 2};
        EXPECT_EQ(visible_bounds(pixels, width), want) << width << " " << left << " " << right;
        EXPECT_EQ(visible_bounds_baseline(pixels, width), want) << width << " " << left << " " << right;
      }
    }
    // With nothing to stop at, the search has to run through every row, remainder included, and
    // report nothing.
    const std::vector<std::uint32_t> none(std::size_t{width} * 3, clear);
    EXPECT_EQ(visible_bounds(none, width), std::nullopt) << width;
  }
}

TEST(GuiOverlayMath, OverlayScissorCoversTheScaledVisiblePixels) {
  struct Case {
    const char* name;
    GuiPixelBounds visible;
    std::uint32_t scale, framebuffer_width, framebuffer_height;
    std::optional<ScissorRect> rect;
  };
  // An overlay of 160 x 90.
  const std::vector<Case> cases{
      {"inside at scale 2", {10, 20, 30, 25}, 2, 320, 180, ScissorRect{20, 40, 40, 10}},
      {"scale 0 counts as 1", {10, 20, 30, 25}, 0, 320, 180, ScissorRect{10, 20, 20, 5}},
      {"the last column and row reach the framebuffer's edges",
       {150, 80, 160, 90},
       2,
       330,
       187,
       ScissorRect{300, 160, 30, 27}},
      {"clamped to a smaller framebuffer", {100, 50, 150, 60}, 2, 250, 110, ScissorRect{200, 100, 50, 10}},
      {"wholly outside", {140, 0, 150, 10}, 2, 250, 110, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(overlay_scissor_rect(c.visible, 160, 90, c.scale, c.framebuffer_width, c.framebuffer_height), c.rect)
        << c.name;
  }
}

TEST(GuiOverlayMath, GlintOffsetsAndIndicatorPlacement) {
  // The offsets are -8/11 and 2/3. The speed is held between 0 and 1, and NaN counts as 0, so a
  // bad setting stops the movement and cannot put a NaN into the uniform.
  EXPECT_EQ(glint_offsets(1.0, 10000), (std::pair{-0.72727275f, 0.6666667f}));
  EXPECT_EQ(glint_offsets(5.0, 10000), glint_offsets(1.0, 10000));  // speed at most 1
  EXPECT_EQ(glint_offsets(std::nan(""), 10000), (std::pair{-0.0f, 0.0f}));
  EXPECT_EQ(glint_offsets(-1.0, 10000), (std::pair{-0.0f, 0.0f}));
  EXPECT_EQ(attack_indicator_offset(427, 240), (std::pair{205, 129}));
  // The halving comes before the subtraction, so a narrow GUI gives a negative place: 8 / 2 - 8 =
  // -4.
  EXPECT_EQ(attack_indicator_offset(8, 0), (std::pair{-4, 9}));

  struct Case {
    std::uint32_t gui_width, gui_height, scale, width, height;
    std::optional<ScissorRect> rect;
  };
  // The square has a side of 16 GUI pixels at attack_indicator_offset, times the scale: (72, 54)
  // at 2 gives (144, 108) and 32 x 32. A 150 x 120 framebuffer cuts that to 6 x 12. For width 8
  // the square starts at -8, so the part left of the edge goes and 24 remain. The last two start
  // at x 984 and y 209, beyond the framebuffer, and give nothing.
  for (const Case& c :
       {Case{160, 90, 2, 320, 180, ScissorRect{144, 108, 32, 32}},
        Case{160, 90, 0, 320, 180, ScissorRect{72, 54, 16, 16}},
        Case{160, 90, 2, 150, 120, ScissorRect{144, 108, 6, 12}}, Case{8, 90, 2, 320, 180, ScissorRect{0, 108, 24, 32}},
        Case{1000, 90, 2, 320, 180, std::nullopt}, Case{160, 400, 1, 320, 180, std::nullopt}}) {
    EXPECT_EQ(crosshair_indicator_rect(c.gui_width, c.gui_height, c.scale, c.width, c.height), c.rect)
        << c.gui_width << "x" << c.gui_height << " at " << c.scale;
  }
}

}  // namespace
}  // namespace loam
