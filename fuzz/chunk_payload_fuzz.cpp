#include "fuzz/fuzz_support.h"
#include "persistence/region.h"

// The first byte is the compression byte, so one harness reaches every decompressor.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  if (size == 0) return 0;
  (void)loam::decompress_chunk_payload(data[0], loam::fuzz::bytes(data + 1, size - 1));
  return 0;
}
