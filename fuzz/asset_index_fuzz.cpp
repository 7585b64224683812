#include <fmt/format.h>

#include "core/digest.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "resources/asset_index.h"
#include "resources/client_archive.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_json)

// The input is the asset index document. The version document is rewritten for each input so that
// its checksum matches and the index itself is read; one object ("{}") is on disk for entries to find.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const loam::GameFolder folder{loam::fuzz::scratch() / "game"};
  static const bool object_written = [&] {
    const std::string_view object = "{}";
    const auto object_bytes = loam::fuzz::bytes(reinterpret_cast<const std::uint8_t*>(object.data()), object.size());
    const std::string hash = loam::to_hex(loam::sha1(object_bytes));
    loam::fuzz::write_file(folder.path / "assets/objects" / hash.substr(0, 2) / hash, object_bytes);
    return true;
  }();
  (void)object_written;
  const auto index = loam::fuzz::bytes(data, size);
  loam::fuzz::write_file(folder.path / "assets/indexes/26.json", index);
  const std::string version =
      fmt::format(R"({{"id":"26.3","assetIndex":{{"id":"26","sha1":"{}"}}}})", loam::to_hex(loam::sha1(index)));
  loam::fuzz::write_file(folder.version_document(),
                         loam::fuzz::bytes(reinterpret_cast<const std::uint8_t*>(version.data()), version.size()));
  auto loaded = loam::AssetIndex::load(folder);
  // Past the set-up once the index is JSON: its checksum matches, and the load reads what it says.
  if (loaded || loam::fuzz::is_json(index)) loam::fuzz::reached_reader();
  if (!loaded) return 0;
  for (const auto& [name, entry] : loaded->objects()) (void)loaded->read_object(folder, name);
  return 0;
}
