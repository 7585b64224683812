#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "core/random.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/enchantments/disk_predicate.h"
#include "gamedata/enchantments/enchantment_location.h"
#include "gamedata/enchantments/location_predicate.h"
#include "gamedata/environment/moon_phase.h"

namespace {

// The data pack's block and fluid tags that the seeds' predicates name.
loam::fuzz::ScratchResources make_scratch() {
  loam::fuzz::ScratchResources scratch;
  scratch.put("data/voxelmoor/tags/block/ice.json", R"({"values":["voxelmoor:ice","voxelmoor:packed_ice"]})");
  scratch.put("data/voxelmoor/tags/block/logs.json", R"({"values":["voxelmoor:oak_log","#voxelmoor:stems"]})");
  scratch.put("data/voxelmoor/tags/block/stems.json", R"({"values":["voxelmoor:crimson_stem"]})");
  scratch.put("data/voxelmoor/tags/block/broken.json", R"({"values":["#voxelmoor:absent"]})");
  scratch.put("data/voxelmoor/tags/fluid/water.json", R"({"values":["voxelmoor:water","voxelmoor:flowing_water"]})");
  return scratch;
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_json)

// The input is one JSON value, read as each of the predicates of enchantment and environment documents:
// a location requirement (its block tags expanded from the data pack as a world opening expands them,
// then evaluated against a few entity states), a replace-disk block predicate and its offset, and a
// moon phase. Evaluating a requirement twice from the same random state gives the same answer and draws
// the same; a moon phase read back from its own name is the same phase.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static loam::fuzz::ScratchResources scratch = make_scratch();
  loam::fuzz::begin_input();
  const auto value = nlohmann::json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  loam::fuzz::reached_reader();
  const auto& resources = scratch.resources();

  if (const auto predicate = loam::location_predicate::parse(value, 0)) {
    std::set<loam::ResourceId> tags;
    loam::location_predicate::collect_tags(*predicate, tags);
    const auto block_tags = loam::enchantment_json::expand_requirement_tags(resources, tags);
    loam::LocationContext context;
    context.block = "voxelmoor:ice";
    const std::array<loam::LocationContext, 3> contexts = {
        context,
        loam::LocationContext{"voxelmoor:oak_log", 0.3, -0.4, 3, 40, true, true, false, true},
        loam::LocationContext{"voxelmoor:air", 1e9, 0, 255, -7, false, false, true, false},
    };
    for (const loam::LocationContext& state : contexts) {
      loam::Lcg48Random first(7);
      loam::Lcg48Random second(7);
      const loam::BlockTagMap* map = block_tags ? &*block_tags : nullptr;
      const auto a = loam::location_predicate::evaluate(*predicate, state, map, first);
      const auto b = loam::location_predicate::evaluate(*predicate, state, map, second);
      if (static_cast<bool>(a) != static_cast<bool>(b) || (a && *a != *b) || first.state() != second.state()) {
        std::abort();
      }
      (void)loam::location_predicate::evaluate(*predicate, state, nullptr, first);
    }
  }

  (void)loam::disk_predicate::parse(resources, value, 0);
  (void)loam::disk_predicate::parse(resources, value, loam::DiskPredicate::kMaxDepth);
  (void)loam::disk_predicate::parse_offset(&value);

  (void)loam::moon_phase::parse_name(value);
  if (const auto phase = loam::moon_phase::parse_value(value)) {
    const auto again = loam::moon_phase::parse_name(nlohmann::json(std::string(loam::moon_phase::name_of(*phase))));
    if (!again || *again != *phase) std::abort();
  }
  return 0;
}
