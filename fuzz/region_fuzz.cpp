#include <system_error>

#include "fuzz/chunk_sections.h"
#include "fuzz/fuzz_support.h"
#include "persistence/region.h"

// The input's first part (cut at the seed separator) is a region file, its second the external chunk
// file "c.0.0.tdc" beside it. Every chunk the location table names is read as stored, parsed, and its
// sections decoded as play decodes them, which must agree with the tree reader's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto folder = loam::fuzz::scratch() / "region";
  const auto path = folder / "r.0.0.tda";
  const auto external = folder / "c.0.0.tdc";
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, 2);
  loam::fuzz::write_file(path, parts[0]);
  if (parts.size() > 1) {
    loam::fuzz::write_file(external, parts[1]);
  } else {
    std::error_code ignored;
    std::filesystem::remove(external, ignored);
  }
  auto region = loam::RegionFile::open(path, 0, 0);
  if (!region) return 0;
  loam::fuzz::reached_reader();
  (void)region->read_chunk_nbt(0, 0);
  const auto table = parts[0];
  for (std::int32_t z = 0; z < 32; ++z) {
    for (std::int32_t x = 0; x < 32; ++x) {
      // An empty location is a read that finds nothing, which chunk (0, 0) above has made if it is one:
      // an input costs the chunks it holds rather than the whole table.
      const std::size_t at = 4 * static_cast<std::size_t>(x + 32 * z);
      if (table[at] == 0 && table[at + 1] == 0 && table[at + 2] == 0 && table[at + 3] == 0) continue;
      if (auto stored = region->read_stored(x, z); stored && *stored) loam::fuzz::check_sections_match_tree(**stored);
    }
  }
  return 0;
}
