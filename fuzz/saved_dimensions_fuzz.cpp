#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "fuzz/scratch_world.h"
#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/dimensions/inline_dimension.h"
#include "gamedata/dimensions/weather_topology.h"
#include "persistence/data_documents.h"
#include "persistence/world.h"
#include "persistence/world_gen.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input stands as a world's saved world generation settings. Each saved dimension's type is resolved
// as play start resolves it (the data packs define no dimension, so the saved definitions decide), an
// inline type is read as the dimension type it stands for, and the weather topology is built over all of
// them. An inline type's document is compact JSON with its keys in order: read and written again, it is
// the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::fuzz::ScratchResources scratch;
  static const loam::WorldHandle world = [] {
    auto opened = loam::WorldHandle::open(loam::fuzz::scratch_world(),
                                          loam::DimensionId::parse("voxelmoor:overworld").value(), false);
    if (!opened) loam::fatal("saved dimensions: " + opened.error().to_string());
    return std::move(*opened);
  }();
  loam::fuzz::begin_input();
  loam::fuzz::write_file(world.path / loam::data_document::kWorldGenSettingsPath, loam::fuzz::bytes(data, size));
  const auto saved = loam::world_gen::read_dimension_types(world);
  if (!saved || !*saved) return 0;
  const auto& resources = scratch.resources();
  for (const auto& [dimension, type] : **saved) {
    if (const auto* tag = std::get_if<loam::NbtTag>(&type)) {
      loam::fuzz::reached_reader();
      std::uint64_t nodes = 0;
      (void)loam::inline_dimension::to_json(*tag, false, 0, nodes);
    }
    const auto source = loam::dimension_preset::inline_dimension_type(resources, dimension, &**saved);
    if (!source) continue;
    if (const auto* document = std::get_if<loam::InlineDocument>(&*source)) {
      const loam::Bytes& bytes = *document->bytes;
      const auto parsed = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
      if (parsed.is_discarded() || loam::json_write_value(parsed) != std::string(bytes.begin(), bytes.end())) {
        std::abort();
      }
      (void)loam::dimension_type::parse(bytes);
      (void)loam::dimension_type::parse_default_clock(parsed);
    }
    (void)loam::dimension_type::from_source(resources, *source, dimension);
    (void)loam::weather_topology::load(resources, dimension, &**saved);
  }
  return 0;
}
