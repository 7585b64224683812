#include "fuzz/fuzz_support.h"
#include "resources/pack_filters.h"
#include "resources/pack_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  auto metadata = loam::parse_pack_metadata_bytes(loam::fuzz::bytes(data, size));
  // The filters a pack declares run over the names of the packs beneath it.
  if (metadata) (void)loam::pack_filters::hides(metadata->filters, "voxelmoor", "recipe/stick.json");
  return 0;
}
