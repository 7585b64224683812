#include <cstdlib>

#include "app/settings_store.h"
#include "fuzz/fuzz_support.h"
#include "gui/settings.h"

// The settings file, read and, when it reads, written back the way a save merges into it. What is
// written must read back as the settings it was written from.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  auto settings = loam::Settings::from_json(loam::fuzz::bytes(data, size));
  if (!settings) return 0;
  if (auto first = settings->to_json()) {
    const std::string text = loam::write_settings_json(*first);
    auto back =
        loam::Settings::from_json(loam::fuzz::bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    if (!back || !(*back == *settings)) std::abort();
  }
  settings->reset_out_of_range();
  auto json = settings->to_json();
  if (!json) return 0;
  (void)loam::write_settings_json(*json);
  nlohmann::json existing = nlohmann::json::parse(data, data + size, nullptr, false);
  if (!existing.is_discarded()) (void)loam::merge_settings_json(existing, *json);
  return 0;
}
