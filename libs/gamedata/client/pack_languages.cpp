/*
 * Validates the language section of a pack's metadata and turns it into records. Every check that
 * fails returns an empty optional at once, dropping the records gathered so far, while an empty
 * section succeeds with an empty list.
 */
#include "gamedata/client/pack_languages.h"

#include "gamedata/documents/data_document.h"

namespace loam::pack_languages {
namespace {

// A missing member, a value of another type and an empty string all count as absent.
std::optional<std::string> non_empty_string(const nlohmann::json& entry, std::string_view name) {
  const nlohmann::json* value = data_document::member(entry, name);
  if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) return std::nullopt;
  return value->get<std::string>();
}

}  // namespace

std::size_t utf16_length(std::string_view text) {
  // The bytes C3 A9 add 1 in total, while F0 9F 98 80 adds 2: continuation bytes count nothing.
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A lead byte starts a character; a four-byte lead starts one that needs a surrogate pair.
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::optional<std::vector<PackLanguage>> read_section(const nlohmann::json& section) {
  if (!section.is_object()) return std::nullopt;
  std::vector<PackLanguage> languages;
  for (const auto& [code, entry] : section.items()) {
    // The limit applies to UTF-16 units, so eight four-byte characters fill it although they take
    // 32 bytes.
    const std::size_t length = utf16_length(code);
    if (length == 0 || length > kMaxCodeUnits) return std::nullopt;
    std::optional<std::string> name = non_empty_string(entry, "name");
    if (!name) return std::nullopt;
    std::optional<std::string> region = non_empty_string(entry, "region");
    if (!region) return std::nullopt;
    bool bidirectional = false;
    // The flag may be left out and is then false, but a value that isn't a boolean rejects the
    // whole section.
    if (const nlohmann::json* flag = data_document::member(entry, "bidirectional")) {
      if (!flag->is_boolean()) return std::nullopt;
      bidirectional = flag->get<bool>();
    }
    languages.push_back({code, std::move(*name), std::move(*region), bidirectional});
  }
  return languages;
}

}  // namespace loam::pack_languages
