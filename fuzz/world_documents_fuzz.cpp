#include <array>
#include <cstdlib>
#include <utility>

#include "fuzz/scratch_world.h"
#include "persistence/data_documents.h"
#include "persistence/random_sequences.h"
#include "persistence/world.h"
#include "persistence/world_clocks.h"
#include "persistence/world_gen.h"

// The input stands as every data document of one world at once, and each is read through the opened
// world the way play start reads it, the world generation settings included. The world is opened once:
// a document is read from its file at every read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto& folder = loam::fuzz::scratch_world();
  static const loam::WorldHandle world = [&] {
    auto opened = loam::WorldHandle::open(folder, loam::DimensionId::parse("voxelmoor:overworld").value(), false);
    if (!opened) std::abort();
    return std::move(*opened);
  }();
  loam::fuzz::reached_reader();
  namespace doc = loam::data_document;
  static constexpr std::array<std::string_view, 5> kPaths = {doc::kGameRulesPath, doc::kRandomSequencesPath,
                                                             doc::kWeatherPath, doc::kWorldClocksPath,
                                                             doc::kWorldGenSettingsPath};
  const auto input = loam::fuzz::bytes(data, size);
  for (std::string_view path : kPaths) loam::fuzz::write_file(folder / path, input);
  loam::fuzz::write_file(loam::world_border::document_path(world), input);
  (void)loam::world_border::read_document(world);
  (void)loam::game_rules::read_document(world);
  (void)loam::weather::read_document(world);
  (void)loam::world_clocks::read_document(world);
  (void)loam::random_sequences::read_document(world);
  (void)loam::world_gen::read_seed(world);
  (void)loam::world_gen::read_dimension_types(world);
  (void)loam::world_gen::read_dimension_generators(world);
  return 0;
}
