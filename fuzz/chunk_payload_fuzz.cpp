#include <algorithm>
#include <cstdlib>

#include "fuzz/fuzz_support.h"
#include "persistence/region.h"

// The first byte is the compression byte, so one harness reaches every decompressor. A chunk read
// decompresses into a buffer of its own thread where it can, falling back to the full decompression; the
// bytes it hands on must be those the full decompression gives. (A failure is the full decompression's
// own, so the two fail alike.)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  if (size == 0) return 0;
  loam::fuzz::reached_reader();
  const auto payload = loam::fuzz::bytes(data + 1, size - 1);
  if ((data[0] & 0x80) != 0) {
    // A stored chunk's type never carries the external flag.
    (void)loam::decompress_chunk_payload(data[0], payload);
    return 0;
  }
  const loam::StoredChunk stored{{payload.begin(), payload.end()}, "r.0.0.tda", 0, 0, data[0]};
  (void)loam::with_decompressed(stored, [&](std::span<const std::uint8_t> bytes) -> loam::Result<void> {
    const auto full = loam::decompress_chunk_payload(data[0], payload);
    if (!full || !std::ranges::equal(bytes, *full)) std::abort();
    return {};
  });
  return 0;
}
