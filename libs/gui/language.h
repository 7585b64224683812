#pragma once

// Languages: the translation table of the chosen language over its fallbacks, the list of
// available languages, and the language the installed game's options name.

#include <cstddef>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/error.h"
#include "resources/asset_index.h"
#include "resources/game_resources.h"

namespace loam {

// Hashes keys and views alike, so that a lookup by `std::string_view` allocates nothing.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Translation key to display text, numeric placeholders already rewritten to '%s'.
using LanguageTable = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

struct LanguageDefinition {
  std::string name;
  std::string region;
  bool bidirectional = false;
};

using LanguageList = std::map<std::string, LanguageDefinition>;

inline constexpr std::string_view kDefaultLanguage = "en_us";
inline constexpr std::size_t kMaxLanguageCodeChars = 16;

// A code the game's options would accept: a to z, 0 to 9, "-", ".", "/", "_", no empty, "." or ".." part.
bool is_usable_language_code(std::string_view code);
// Adds the "language" section of one pack metadata document; a document with one bad entry adds nothing.
void read_language_definitions(LanguageList& languages, std::span<const std::uint8_t> document);
// The code named by the first "lang:" line, when usable and available; "en_us" otherwise.
std::string game_options_language(std::string_view options_text, const LanguageList& languages);
// "%d", "%.2f", "%2$d" become "%s", "%s", "%2$s"; texts without a percent sign come back unchanged.
std::string rewrite_placeholders(std::string text);
// Inserts one language file's entries; a file that is not an object of strings, numbers and booleans
// adds nothing. Returns whether the layer was applied.
bool apply_language_layer(LanguageTable& table, std::span<const std::uint8_t> bytes);
Result<LanguageTable> load_language_table(const GameResources& resources, const NamespaceSet& namespaces,
                                          std::string_view code, const AssetIndex& index, const GameFolder& folder);

}  // namespace loam
