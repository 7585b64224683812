/*
 * Checks the notice for a locked container in stages: its opacity over time, the text component it
 * builds, and the pixels it draws. The drawing test compares against a reference canvas made with
 * the same message and position helpers, which the other tests pin to literal values, so equal
 * pixels show that the drawing call joins those pieces correctly. Text resolves through a small
 * language table built for each test, and the font is made of solid blocks.
 */
#include "render/items/container_lock_notice.h"

#include <gtest/gtest.h>

#include "gui/text_component.h"
#include "gui/text_drawing.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::str;

std::string joined(const std::vector<TextSpan>& spans) {
  std::string out;
  for (const TextSpan& span : spans) out += span.text;
  return out;
}

// A refused component becomes a visible marker, so a failed comparison prints it instead of
// dereferencing an empty result.
std::string message_text(const LockNotice& notice, const GuiAssets& assets) {
  const auto spans = text_component::to_spans_for_title(lock_notice::message_component(notice), TextStyle{}, &assets);
  return spans ? joined(*spans) : "<rejected>";
}

// What the notice should look like: its message drawn as one line at the notice's place.
Canvas expected_canvas(const GuiAssets& assets, const LockNotice& notice, std::uint8_t alpha) {
  Canvas canvas(427, 240);
  const auto spans = text_component::to_spans_for_title(lock_notice::message_component(notice), TextStyle{}, &assets);
  std::int64_t width = 0;
  // The message may split into several styled spans, and centring needs the width of the whole
  // line.
  for (const TextSpan& span : *spans) width += menu_draw::text_width(&assets, span.text);
  canvas.draw_styled_line(&assets, lock_notice::line_x(427, width), 240 - 72, *spans, alpha);
  return canvas;
}

// Every glyph a solid block, so that each character leaves pixels.
GuiAssets assets_with(LanguageTable table) {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::filled(128, 128, 0xFFFFFFFF);
  assets.language_table = std::move(table);
  return assets;
}

bool blank(const Canvas& canvas) {
  for (const std::uint32_t pixel : canvas.pixels) {
    if (pixel != 0) return false;
  }
  return true;
}

// With start 100 the notice holds 255 through 140, then loses a twentieth per tick: 141 gives 255
// * 19 / 20 = 242.25, cut to 242, and 159 gives 12.75, cut to 12. A clock behind the start, 100
// against 500, counts as no time passed, so the unsigned difference must not wrap.
TEST(ContainerLockNotice, AlphaHoldsThenFades) {
  struct Case {
    std::uint64_t start, now;
    std::uint8_t alpha;
  };
  for (const Case c : {Case{100, 100, 255}, Case{100, 140, 255}, Case{100, 141, 242}, Case{100, 159, 12},
                       Case{100, 160, 0}, Case{100, 5000, 0}, Case{500, 100, 255}}) {
    EXPECT_EQ(lock_notice::notice_alpha(c.start, c.now), c.alpha) << c.start << " " << c.now;
  }
}

TEST(ContainerLockNotice, MessageNamesTheChest) {
  const GuiAssets translated = assets_with({{"container.isLocked", "%s ist verschlossen!"},
                                            {"container.chest", "Truhe"},
                                            {"container.chestDouble", "Große Truhe"}});
  EXPECT_EQ(message_text({std::nullopt, 0, false}, translated), "Truhe ist verschlossen!");
  EXPECT_EQ(message_text({std::nullopt, 0, true}, translated), "Große Truhe ist verschlossen!");

  // Without the message's key, its fallback takes the same argument.
  const GuiAssets names_only = assets_with({{"container.chest", "Chest"}});
  EXPECT_EQ(message_text({std::nullopt, 0, false}, names_only), "Chest is locked!");

  // A custom name is passed on unchanged as the one argument.
  const LockNotice named{str("Hoard"), 0, true};
  const NbtTag message = lock_notice::message_component(named);
  const NbtTag* with = message.compound_get("with");
  ASSERT_NE(with, nullptr);
  ASSERT_NE(with->list(), nullptr);
  EXPECT_EQ(with->list()->element_type, TagId::String);
  EXPECT_EQ(with->list()->elements, std::vector<NbtTag>{str("Hoard")});
  EXPECT_EQ(message_text(named, translated), "Hoard ist verschlossen!");
  const LockNotice component{testing::Compound{{"text", str("Vault")}, {"bold", NbtTag(std::int8_t{1})}}, 0, false};
  EXPECT_EQ(message.compound_get("translate")->string() != nullptr, true);
  // The argument list takes its element type from the name's own tag: String for plain text,
  // Compound for a component.
  EXPECT_EQ(lock_notice::message_component(component).compound_get("with")->list()->element_type, TagId::Compound);
  EXPECT_EQ(message_text(component, names_only), "Vault is locked!");
}

TEST(ContainerLockNotice, LineIsCentredNearTheBottom) {
  EXPECT_EQ(lock_notice::line_x(427, 100), 163);
  EXPECT_EQ(lock_notice::line_x(427, 101), 163);
  // Text wider than the screen starts left of it: (10 - 101) / 2 is -45.5, cut toward zero to -45.
  EXPECT_EQ(lock_notice::line_x(10, 101), -45);

  const GuiAssets assets = assets_with({{"container.chest", "Chest"}});
  const LockNotice notice{std::nullopt, 1000, false};
  for (const auto& [now, alpha] : {std::pair<std::uint64_t, std::uint8_t>{1000, 255}, {1041, 242}, {900, 255}}) {
    Canvas canvas(427, 240);
    container_lock_notice(canvas, assets, notice, now);
    // Two empty canvases would compare equal, so the drawing must first be shown to exist.
    EXPECT_FALSE(blank(canvas)) << now;
    EXPECT_EQ(canvas.pixels, expected_canvas(assets, notice, alpha).pixels) << now;
  }
}

TEST(ContainerLockNotice, NothingIsDrawnWithoutALiveNotice) {
  const GuiAssets assets = assets_with({});
  Canvas canvas(427, 240);
  container_lock_notice(canvas, assets, std::nullopt, 10);
  // Tick 1060 is 60 past the start, the first at which the alpha is 0.
  container_lock_notice(canvas, assets, LockNotice{std::nullopt, 1000, false}, 1060);
  // A custom name the resolver rejects leaves the screen alone.
  container_lock_notice(canvas, assets, LockNotice{NbtTag(NbtIntArray{1, 2}), 1000, false}, 1001);
  EXPECT_TRUE(blank(canvas));
}

}  // namespace
}  // namespace loam
