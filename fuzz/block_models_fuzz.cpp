#include <array>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "models/block_model.h"
#include "models/blockstates.h"
#include "models/resolved_model.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::json_parts(3))

// The input's parts (cut at the seed separator) stand as three block models of the resource pack, "a"
// whose parent chain may run through "b" and "c"; "a" is resolved as the item and block bakers resolve
// a model, its display read, and the merged document baked plain and under every turn of a variant.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch;
  static constexpr std::array<std::string_view, 3> kPaths = {"assets/voxelmoor/models/block/a.json",
                                                             "assets/voxelmoor/models/block/b.json",
                                                             "assets/voxelmoor/models/block/c.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  const loam::ModelReader reader = loam::resolved_model::asset_reader(scratch.resources());
  auto model = loam::resolved_model::resolve_model(reader, "voxelmoor:block/a");
  if (!model) return 0;
  loam::fuzz::reached_reader();
  (void)loam::ModelDisplay::read(*model);
  (void)loam::BlockModel::parse(model->document);
  for (const std::uint16_t turn : {std::uint16_t{90}, std::uint16_t{270}}) {
    loam::BlockstateVariant variant;
    variant.model = loam::ResourceId::parse("voxelmoor:block/a").value();
    variant.x = turn;
    variant.y = static_cast<std::uint16_t>(360 - turn);
    variant.uvlock = turn == 90;
    (void)loam::BlockModel::load_rotated(model->document, variant);
  }
  return 0;
}
