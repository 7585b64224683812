#include "fuzz/fuzz_support.h"
#include "gui/language.h"
#include "gui/menu_assets.h"

// The same bytes as a language file, as a pack metadata document's language section and as the game's
// options text: the three readers of a language choice.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  const auto input = loam::fuzz::bytes(data, size);
  loam::LanguageTable table;
  if (loam::apply_language_layer(table, input)) {
    for (auto& [key, value] : table) (void)loam::rewrite_placeholders(value);
  }
  loam::LanguageList languages;
  loam::read_language_definitions(languages, input);
  (void)loam::game_options_language(loam::fuzz::text(data, size), languages);
  (void)loam::options_left_handed(loam::fuzz::text(data, size));
  return 0;
}
