#include <array>
#include <map>
#include <string>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "models/item_model_loader.h"
#include "render/items/item_model_loading.h"
#include "testing/png.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("jj-j"))

// The input's parts (cut at the seed separator) stand as an item's model definition, the item model it
// names, that model's texture and the items atlas's source list of the resource pack; the item-model
// loader builds the item's model for keys of every kind, with a loader of its own each time so no
// cache carries one input into the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch(std::map<std::string, std::string>{
      {"assets/voxelmoor/models/block/cube.json",
       R"({"textures":{"all":"block/stone"},"elements":[{"from":[0,0,0],"to":[16,16,16],)"
       R"("faces":{"up":{"texture":"#all"},"north":{"texture":"#all","tintindex":0}}}]})"},
      {"assets/voxelmoor/textures/block/stone.png",
       loam::fuzz::text_of(loam::testing::solid_png(16, 16, {100, 100, 100, 255}))},
      {"assets/voxelmoor/textures/item/stick.png",
       loam::fuzz::text_of(loam::testing::solid_png(16, 16, {10, 200, 50, 255}))},
      {"assets/voxelmoor/textures/entity/banner/banner_base.png",
       loam::fuzz::text_of(loam::testing::solid_png(64, 64, {200, 200, 200, 255}))},
      {"assets/voxelmoor/textures/entity/banner/base.png",
       loam::fuzz::text_of(loam::testing::solid_png(64, 64, {255, 255, 255, 90}))}});
  static constexpr std::array<std::string_view, 4> kPaths = {
      "assets/voxelmoor/items/fuzz.json", "assets/voxelmoor/models/item/fuzz.json",
      "assets/voxelmoor/textures/item/fuzz.png", "assets/voxelmoor/atlases/items.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  auto loader = loam::ItemModelLoader::create(scratch.open_fresh());
  loam::ItemModelKey plain;
  plain.item = "voxelmoor:fuzz";
  loam::ItemModelKey dressed = plain;
  dressed.trim_material = "quartz";
  dressed.banner_patterns = std::nullopt;
  dressed.dyed = 0x123456;
  dressed.potion = 0xFF00FF;
  dressed.property = 0.75f;
  dressed.glint = true;
  dressed.lodestone = true;
  // Past the set-up once the documents are JSON: the loader reads what they say, taking or refusing it.
  if (loam::load_item_models(loader, plain) || loam::fuzz::parts_as("jj-j")(loam::fuzz::bytes(data, size))) {
    loam::fuzz::reached_reader();
  }
  (void)loam::load_item_models(loader, dressed);
  return 0;
}
