#include <array>
#include <map>
#include <string>
#include <vector>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gui/equipment_models.h"
#include "testing/png.h"

namespace {

constexpr std::string_view kTrims = "assets/voxelmoor/textures/trims/entity/";
constexpr std::string_view kPalettes = "assets/voxelmoor/textures/palettes/";

std::map<std::string, std::string> client_entries() {
  const std::string trim = loam::fuzz::text_of(loam::testing::encode_png(2, 1, {10, 20, 30, 255, 1, 1, 1, 255}));
  return {
      {"assets/voxelmoor/textures/entity/equipment/humanoid/plain.png",
       loam::fuzz::text_of(loam::testing::solid_png(4, 2, {255, 255, 255, 255}))},
      {"assets/voxelmoor/textures/entity/equipment/humanoid_leggings/plain.png",
       loam::fuzz::text_of(loam::testing::solid_png(4, 2, {200, 200, 200, 255}))},
      {std::string(kTrims) + "humanoid/fuzz.png", trim},
      {std::string(kTrims) + "humanoid_leggings/fuzz.png", trim},
      {std::string(kPalettes) + "trim_palette.png",
       loam::fuzz::text_of(loam::testing::solid_png(1, 1, {10, 20, 30, 255}))},
      {std::string(kPalettes) + "gold.png", loam::fuzz::text_of(loam::testing::solid_png(1, 1, {200, 100, 50, 128}))},
      {std::string(kPalettes) + "wide.png", loam::fuzz::text_of(loam::testing::solid_png(2, 1, {1, 2, 3, 255}))}};
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("jjjj-"))

// The input's parts (cut at the seed separator) stand as an equipment model of the resource pack, a trim
// material and a trim pattern of the data pack, the trim texture's sidecar and a layer texture. The
// trims are read as the GUI asset loader reads them, and the model's layers loaded for armour and for
// leggings, undyed and dyed, with the trim the definitions give or a fixed one when they give none.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch(client_entries());
  static constexpr std::array<std::string_view, 5> kPaths = {
      "assets/voxelmoor/equipment/fuzz.json", "data/voxelmoor/trim_material/fuzz.json",
      "data/voxelmoor/trim_pattern/fuzz.json", "assets/voxelmoor/textures/trims/entity/humanoid/fuzz.png.tdmeta",
      "assets/voxelmoor/textures/entity/equipment/humanoid/fuzz.png"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  const auto& resources = scratch.resources();
  loam::EquipmentTrim trim{"voxelmoor:fuzz", "voxelmoor:fuzz", "voxelmoor:fuzz", "voxelmoor:gold", false};
  if (auto registry = loam::load_trim_definitions(resources)) {
    if (auto material = registry->materials.find("voxelmoor:fuzz"); material != registry->materials.end())
      trim.palette = material->second;
    if (auto pattern = registry->patterns.find("voxelmoor:fuzz"); pattern != registry->patterns.end()) {
      trim.texture = pattern->second.asset_id;
      trim.decal = pattern->second.decal;
    }
  }
  const loam::EquipmentRequest plain{.asset = "voxelmoor:fuzz"};
  const loam::EquipmentRequest dressed{
      .asset = "voxelmoor:fuzz", .trim = trim, .dyed = true, .dye_color = 0x336699, .leggings = true};
  const loam::EquipmentRequest trimmed{.asset = "voxelmoor:fuzz", .trim = trim};
  // Past the set-up once the documents are JSON: the loader reads what they say, taking or refusing it.
  if (loam::load_equipment_models(resources, plain) || loam::fuzz::parts_as("jjjj-")(loam::fuzz::bytes(data, size))) {
    loam::fuzz::reached_reader();
  }
  for (const auto& request : {dressed, trimmed}) (void)loam::load_equipment_models(resources, request);
  (void)loam::read_equipment_texture(resources, kPaths[4]);
  return 0;
}
