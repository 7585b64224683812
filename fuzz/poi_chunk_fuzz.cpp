#include "fuzz/fuzz_support.h"
#include "persistence/nbt.h"
#include "persistence/poi_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  loam::fuzz::reached_reader();
  (void)loam::poi_chunk::decode(std::move(*root), 0, 0);
  return 0;
}
