#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "persistence/nbt.h"
#include "persistence/snbt.h"

// SNBT has no writer of its own; what it reads is kept as NBT, so the tree it gives must be written
// as NBT and read back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  auto tag = loam::snbt::parse_root(loam::tarn::from_str(loam::fuzz::text(data, size)));
  if (!tag) return 0;
  auto written = loam::nbt::write_root(loam::TarnString(), *tag);
  if (!written) return 0;
  auto back = loam::nbt::read_root(*written);
  if (!back || !(back->tag == *tag)) std::abort();
  return 0;
}
