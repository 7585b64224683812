#include <nlohmann/json.hpp>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gui/unifont.h"

// The first byte picks the form: unihex text, a ZIP of ".hex" entries, or one size override of
// "unifont.json". Text and archives are read with one override in force.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  if (size == 0) return 0;
  loam::fuzz::reached_reader();
  const std::vector<loam::SizeOverride> overrides = {{0x3040, 0x309F, 1, 14}};
  const auto rest = loam::fuzz::bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0: (void)loam::parse_unihex(loam::fuzz::text(data + 1, size - 1), overrides); break;
    case 1: (void)loam::read_unihex_archive(rest, overrides); break;
    default: {
      const auto element = nlohmann::json::parse(rest.begin(), rest.end(), nullptr, false);
      if (!element.is_discarded()) (void)loam::parse_size_override(element);
    }
  }
  return 0;
}
