#include "fuzz/fuzz_support.h"
#include "persistence/snbt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)loam::snbt::parse_root(loam::tarn::from_str(loam::fuzz::text(data, size)));
  return 0;
}
