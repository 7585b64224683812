#include <array>

#include "fuzz/scratch_world.h"
#include "persistence/data_documents.h"
#include "persistence/random_sequences.h"
#include "persistence/world.h"
#include "persistence/world_clocks.h"
#include "persistence/world_gen.h"

// The input stands as every data document of one world at once, and each is read through the opened
// world the way play start reads it, the world generation settings included.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  const auto& folder = loam::fuzz::scratch_world();
  const auto overworld = loam::DimensionId::parse("voxelmoor:overworld").value();
  auto world = loam::WorldHandle::open(folder, overworld, false);
  if (!world) return 0;
  namespace doc = loam::data_document;
  static constexpr std::array<std::string_view, 5> kPaths = {doc::kGameRulesPath, doc::kRandomSequencesPath,
                                                             doc::kWeatherPath, doc::kWorldClocksPath,
                                                             doc::kWorldGenSettingsPath};
  const auto input = loam::fuzz::bytes(data, size);
  for (std::string_view path : kPaths) loam::fuzz::write_file(folder / path, input);
  loam::fuzz::write_file(loam::world_border::document_path(*world), input);
  (void)loam::world_border::read_document(*world);
  (void)loam::game_rules::read_document(*world);
  (void)loam::weather::read_document(*world);
  (void)loam::world_clocks::read_document(*world);
  (void)loam::random_sequences::read_document(*world);
  (void)loam::world_gen::read_seed(*world);
  (void)loam::world_gen::read_dimension_types(*world);
  (void)loam::world_gen::read_dimension_generators(*world);
  return 0;
}
