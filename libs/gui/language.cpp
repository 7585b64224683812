#include "gui/language.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <nlohmann/json.hpp>

#include "gamedata/client/pack_languages.h"
#include "gui/asset_documents.h"
#include "resources/json_record.h"

namespace loam {

using asset_documents::member;
using nlohmann::json;

bool is_usable_language_code(std::string_view code) {
  if (code.empty()) return false;
  const bool allowed = std::ranges::all_of(code, [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.' || ch == '/' || ch == '_';
  });
  if (!allowed) return false;
  for (std::size_t start = 0;;) {
    const std::size_t slash = code.find('/', start);
    const std::string_view part = code.substr(start, slash == std::string_view::npos ? code.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

void read_language_definitions(LanguageList& languages, std::span<const std::uint8_t> document) {
  const auto root = json_record::parse_value(document);
  if (!root) return;
  const json* section = member(*root, "language");
  if (section == nullptr || !section->is_object()) return;
  auto found = pack_languages::read_section(*section);
  if (!found) return;
  for (auto& language : *found) {
    // A code that the language choice would refuse could never be selected; offering it would only
    // put a dead row on the language screen.
    if (!is_usable_language_code(language.code)) continue;
    languages.try_emplace(
        std::move(language.code),
        LanguageDefinition{std::move(language.name), std::move(language.region), language.bidirectional});
  }
}

std::string game_options_language(std::string_view options_text, const LanguageList& languages) {
  while (true) {
    const std::size_t end = options_text.find('\n');
    std::string_view line = options_text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("lang:")) {
      const std::string_view value = line.substr(5);
      if (!is_usable_language_code(value)) break;
      if (value == kDefaultLanguage || languages.contains(std::string(value))) return std::string(value);
      break;
    }
    if (end == std::string_view::npos) break;
    options_text.remove_prefix(end + 1);
  }
  return std::string(kDefaultLanguage);
}

namespace {

const RE2& placeholder_pattern() {
  static const RE2 pattern(R"(%([0-9]+\$)?[0-9.]*[df])");
  return pattern;
}

// Reads one language file as a flat object, keeping the source text of numbers. Nested values and
// null make the whole layer unusable, as does anything that is not a JSON object.
class LanguageLayerReader final : public nlohmann::json_sax<json> {
 public:
  std::vector<std::pair<std::string, std::string>> entries;

  bool null() override { return false; }
  bool boolean(bool value) override { return value_text(value ? "true" : "false"); }
  bool number_integer(number_integer_t value) override { return value_text(std::to_string(value)); }
  bool number_unsigned(number_unsigned_t value) override { return value_text(std::to_string(value)); }
  bool number_float(number_float_t, const string_t& text) override { return value_text(text); }
  bool string(string_t& value) override { return value_text(std::move(value)); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override {
    if (depth_ != 0) return false;
    ++depth_;
    return true;
  }
  bool key(string_t& key) override {
    key_ = std::move(key);
    return true;
  }
  bool end_object() override {
    --depth_;
    complete_ = true;
    return true;
  }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  bool complete() const { return complete_; }

 private:
  bool value_text(std::string text) {
    if (depth_ != 1) return false;
    entries.emplace_back(std::move(key_), std::move(text));
    return true;
  }

  int depth_ = 0;
  bool complete_ = false;
  std::string key_;
};

}  // namespace

std::string rewrite_placeholders(std::string text) {
  if (text.find('%') == std::string::npos) return text;
  RE2::GlobalReplace(&text, placeholder_pattern(), R"(%\1s)");
  return text;
}

bool apply_language_layer(LanguageTable& table, std::span<const std::uint8_t> bytes) {
  LanguageLayerReader reader;
  const auto parsed = json_record::sax_parse(bytes, reader);
  if (!parsed || !*parsed || !reader.complete()) return false;
  // Later duplicates in one file replace earlier ones, as they do across layers.
  for (auto& [key, text] : reader.entries)
    table.insert_or_assign(std::move(key), rewrite_placeholders(std::move(text)));
  return true;
}

Result<LanguageTable> load_language_table(const GameResources& resources, const NamespaceSet& namespaces,
                                          std::string_view code, const AssetIndex& index, const GameFolder& folder) {
  std::vector<std::string_view> codes{kDefaultLanguage};
  if (code != kDefaultLanguage) codes.push_back(code);
  LanguageTable table;
  for (const std::string_view language : codes) {
    for (const std::string& ns : namespaces) {
      const std::string name = fmt::format("{}/lang/{}.json", ns, language);
      std::vector<Bytes> layers = LOAM_TRY(resources.read_asset_layers(fmt::format("assets/{}", name)));
      if (ns == kDefaultNamespace) {
        if (auto object = index.read_object(folder, name)) apply_language_layer(table, *object);
      }
      for (const Bytes& layer : layers) apply_language_layer(table, layer);
    }
  }
  return table;
}

}  // namespace loam
