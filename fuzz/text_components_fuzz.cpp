#include <array>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gui/menu_assets.h"
#include "gui/text_component.h"
#include "persistence/nbt.h"
#include "persistence/snbt.h"

namespace {

// A language table whose templates take arguments in order, by position, repeatedly and not at all.
const loam::GuiAssets& assets() {
  static const loam::GuiAssets made = [] {
    loam::GuiAssets a;
    a.language_table.emplace("chat.type.text", "<%s> %s");
    a.language_table.emplace("fuzz.swap", "%2$s then %1$s and %%");
    a.language_table.emplace("fuzz.twice", "%1$s%1$s%1$s");
    a.language_table.emplace("fuzz.broken", "50%");
    a.language_table.emplace("fuzz.plain", "\u00a7cred\u00a7r plain");
    return a;
  }();
  return made;
}

void resolve(const loam::NbtTag& component) {
  const loam::TextStyle bold{.bold = true};
  (void)loam::text_component::to_spans(component, loam::TextStyle{}, assets());
  (void)loam::text_component::to_spans(component, bold, assets());
  (void)loam::text_component::to_spans_for_title(component, loam::TextStyle{}, nullptr);
}

}  // namespace

// A text component as a saved world carries it (a chest's or item's custom name, lore, a chat line):
// the input read as binary NBT and as SNBT text, each resolved into styled runs through a language
// table; and the input as a translated template and as text with formatting codes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  const auto input = loam::fuzz::bytes(data, size);
  if (auto root = loam::nbt::read_root(input)) resolve(root->tag);
  const std::string_view text = loam::fuzz::text(data, size);
  if (auto parsed = loam::snbt::parse_root(loam::tarn::from_str(text))) resolve(*parsed);
  (void)loam::text_component::parse_template(text);
  static constexpr std::array<std::string_view, 3> kArgs = {"a", "%s", "%1$s"};
  (void)loam::text_component::format_args(text, kArgs);
  std::vector<loam::TextSpan> spans;
  loam::text_component::push_text(text, loam::TextStyle{}, spans);
  return 0;
}
