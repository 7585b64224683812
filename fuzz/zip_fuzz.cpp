#include "fuzz/fuzz_support.h"
#include "resources/client_archive.h"
#include "resources/pack_fs.h"
#include "resources/zip_archive.h"

// An archive as a pack or the client archive is read: opened, listed, every entry read under a limit
// (the pack read and a raw one), the data listing built from its names.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto path = loam::fuzz::scratch() / "archive.zip";
  loam::fuzz::write_file(path, loam::fuzz::bytes(data, size));
  // The archive's own reader is the one fuzzed here: every input reaches it, and an archive it refuses
  // is one of its cases.
  loam::fuzz::reached_reader();
  auto archive = loam::ZipArchive::open(path);
  if (!archive) return 0;
  const auto& names = archive->entry_names();
  for (std::uint64_t i = 0; i < names.size(); ++i) {
    (void)archive->declared_size(i);
    (void)archive->read(i, 1 << 20);
    (void)archive->locate(names[i]);
    (void)loam::ClientArchive::read_entry(*archive, names[i]);
    (void)loam::pack_fs::check_entry_path(names[i], "assets/");
  }
  loam::pack_fs::IdSet ids;
  (void)loam::pack_fs::list_data_in_archive(*archive, "", "recipe", ids);
  (void)loam::pack_fs::list_data_in_archive(*archive, "overlay", "tags/block", ids);
  return 0;
}
