#include <cstdlib>
#include <string>

#include "app/shell/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "gui/settings.h"

namespace {

loam::Result<loam::Settings> read_text(const std::string& text) {
  return loam::Settings::from_json(loam::fuzz::bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A record may give its fields as an array, and such a file reads, but a save merges by name: it refuses a
// file whose top level, or whose video or sound group, is an array, and leaves the file as it was.
bool takes_a_merge(const nlohmann::json& document) {
  if (!document.is_object()) return false;
  for (const char* group : {"video", "sound"}) {
    const auto found = document.find(group);
    if (found != document.end() && !found->is_object()) return false;
  }
  return true;
}

// The settings written as a save writes them, merged into the document they were read from, must read
// back as the same settings, as must the settings alone.
void check_written(const loam::Settings& settings, const nlohmann::json& document) {
  auto json = settings.to_json();
  // Only a path JSON cannot hold stops the write, and the save then says so.
  if (!json) return;
  auto alone = read_text(loam::write_settings_json(*json));
  if (!alone || !(*alone == settings)) std::abort();
  nlohmann::json merged = document;
  const bool took = static_cast<bool>(loam::merge_settings_json(merged, *json));
  if (took != takes_a_merge(document)) std::abort();
  if (!took) return;
  auto back = read_text(loam::write_settings_json(merged));
  if (!back || !(*back == settings)) std::abort();
}

}  // namespace

// The settings file, read and, when it reads, written back the way a save merges into it: as read, and
// with its values out of range reset.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  const auto input = loam::fuzz::bytes(data, size);
  auto settings = loam::Settings::from_json(input);
  if (!settings) return 0;
  const auto document = loam::read_settings_document(input);
  if (!document) std::abort();
  check_written(*settings, *document);
  settings->reset_out_of_range();
  check_written(*settings, *document);
  return 0;
}
