#include "fuzz/fuzz_support.h"
#include "persistence/region.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  const auto path = loam::fuzz::scratch() / "r.0.0.tda";
  loam::fuzz::write_file(path, loam::fuzz::bytes(data, size));
  auto region = loam::RegionFile::open(path, 0, 0);
  if (!region) return 0;
  for (std::int32_t z = 0; z < 32; ++z) {
    for (std::int32_t x = 0; x < 32; ++x) (void)region->read_chunk_nbt(x, z);
  }
  return 0;
}
