#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/shell/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "gui/chat_options.h"
#include "gui/settings.h"
#include "platform/env.h"

namespace {

// A value as the settings file writes it: a number JSON text cannot hold (from a literal beyond the
// range of a double) is written as null.
bool written_as(const nlohmann::json& value, const nlohmann::json& written) {
  if (value.is_number_float() && !std::isfinite(value.get<double>())) return written.is_null();
  if (value.is_array() && written.is_array()) {
    if (value.size() != written.size()) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!written_as(value[i], written[i])) return false;
    }
    return true;
  }
  if (value.is_object() && written.is_object()) {
    if (value.size() != written.size()) return false;
    for (const auto& [key, member] : value.items()) {
      const auto found = written.find(key);
      if (found == written.end() || !written_as(member, *found)) return false;
    }
    return true;
  }
  return value == written;
}

// What the saved file holds where the update had nothing to say: the value it held before. A value the
// update gives replaces it, and an object both give is merged the same way one level down.
bool kept(const nlohmann::json& before, const nlohmann::json& update, const nlohmann::json& saved) {
  if (!before.is_object() || !saved.is_object()) return false;
  for (const auto& [key, value] : before.items()) {
    const auto now = saved.find(key);
    if (now == saved.end()) return false;
    const auto given = update.find(key);
    if (given == update.end()) {
      if (!written_as(value, *now)) return false;
    } else if (value.is_object() && given->is_object()) {
      if (!kept(value, *given, *now)) return false;
    }
  }
  return true;
}

// The chat options as "options.txt" lines, each value in its shortest exact form.
std::string options_text(const loam::ChatOptions& options) {
  return fmt::format(
      "chatOpacity:{}\ntextBackgroundOpacity:{}\nchatScale:{}\nchatWidth:{}\nchatLineSpacing:{}\n"
      "chatHeightUnfocused:{}\nchatHeightFocused:{}\nchatVisibility:{}\n",
      options.text_opacity, options.background_opacity, options.scale, options.width, options.line_spacing,
      options.height_unfocused, options.height_focused, options.visible ? 0 : 2);
}

bool fraction(double value) { return std::isfinite(value) && value >= 0.0 && value <= 1.0; }

// Past the set-up to a reader: the chat options take a line of the text, or the settings file reads.
bool reaches_a_reader(std::span<const std::uint8_t> input) {
  const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
  return options_text(loam::chat_options_from_options_txt(text)) != options_text(loam::ChatOptions{}) ||
         loam::read_settings_document(input).has_value();
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(reaches_a_reader)

// The input stands as the settings file on disk and as the game's "options.txt". The settings are loaded
// as the program starts, saved back whole into the file (merged into what it holds) and loaded again:
// they come back the same, and every key of the file the save had no value for keeps its value. The chat
// options read from "options.txt" are fractions from 0 to 1, and written as its lines they read back the
// same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = [] {
    const std::filesystem::path appdata = loam::fuzz::scratch() / "appdata";
    if (!loam::platform::set_env_var("APPDATA", appdata.string())) loam::fatal("options files: cannot set APPDATA");
    const auto path = loam::settings_path();
    if (!path) loam::fatal("options files: no settings path");
    return *path;
  }();
  loam::fuzz::begin_input();
  const auto input = loam::fuzz::bytes(data, size);

  const loam::ChatOptions chat = loam::chat_options_from_options_txt(loam::fuzz::text(data, size));
  for (const double value : {chat.text_opacity, chat.background_opacity, chat.scale, chat.width, chat.line_spacing,
                             chat.height_unfocused, chat.height_focused}) {
    if (!fraction(value)) std::abort();
  }
  const loam::ChatOptions chat_again = loam::chat_options_from_options_txt(options_text(chat));
  if (options_text(chat_again) != options_text(chat)) std::abort();
  if (options_text(chat) != options_text(loam::ChatOptions{})) loam::fuzz::reached_reader();

  loam::fuzz::write_file(file, input);
  const auto before = loam::read_settings_document(input);
  if (before) loam::fuzz::reached_reader();
  const loam::Settings loaded = loam::load_settings();
  const auto update = loaded.to_json();
  if (!update || !loam::save_all_settings(loaded)) return 0;
  if (loam::load_settings() != loaded) std::abort();
  if (before) {
    std::FILE* in = loam::platform::open_stdio(file, "rb");
    if (in == nullptr) std::abort();
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
    std::fclose(in);
    const auto saved = nlohmann::json::parse(text, nullptr, false);
    if (saved.is_discarded() || !kept(*before, *update, saved)) std::abort();
  }
  return 0;
}
