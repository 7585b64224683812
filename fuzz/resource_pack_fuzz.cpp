#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/memory_zip.h"
#include "gui/resource_pack.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_json)

// The input stands as a resource pack's "pack.tdmeta", in a folder pack and in a ZIP pack (stored and
// deflated), and the whole input as a ZIP pack's bytes; each is checked as the menu checks a pack before
// it builds an asset set with it. The folder and the ZIP packs hold the same metadata, so one is accepted
// exactly when the other is.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path root = loam::fuzz::scratch() / "resource_packs";
  static const std::filesystem::path folder = root / "folder";
  static const std::array<std::filesystem::path, 3> kZips = {root / "stored.zip", root / "deflated.zip",
                                                             root / "raw.ZIP"};
  loam::fuzz::begin_input();
  const auto input = loam::fuzz::bytes(data, size);
  loam::fuzz::write_file(folder / "pack.tdmeta", input);
  loam::fuzz::MemoryZip stored;
  stored.add("pack.tdmeta", input);
  loam::fuzz::write_file(kZips[0], stored.bytes());
  loam::fuzz::MemoryZip deflated;
  deflated.add_deflated("pack.tdmeta", input);
  loam::fuzz::write_file(kZips[1], deflated.bytes());
  loam::fuzz::write_file(kZips[2], input);

  const auto from_folder = loam::resource_pack::validate(folder);
  if (from_folder || from_folder.error().to_string() == "Resource pack metadata has no pack section") {
    loam::fuzz::reached_reader();
  }
  for (std::size_t i = 0; i < 2; ++i) {
    if (!loam::resource_pack::is_candidate(kZips[i])) std::abort();
    const auto from_zip = loam::resource_pack::validate(kZips[i]);
    if (static_cast<bool>(from_zip) != static_cast<bool>(from_folder)) std::abort();
  }
  if (!loam::resource_pack::is_candidate(folder)) std::abort();
  (void)loam::resource_pack::validate(kZips[2]);
  return 0;
}
