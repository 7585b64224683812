#include <utility>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/entity_chunk.h"
#include "persistence/nbt.h"
#include "session/entities/saved_entities.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

// The input is one entity chunk of a world's "entities" region, read as residency reads it when the
// chunk comes into play: the entity list, the checks that no entity could stand in the way of a block
// and that every type's collision is known, and each entity as a dropped item, an experience orb and a
// falling block, whichever it claims to be.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static const loam::saved_entities::CollisionRegistry kTypes = {{"voxelmoor:item", true},
                                                                 {"voxelmoor:experience_orb", true},
                                                                 {"voxelmoor:falling_block", true},
                                                                 {"voxelmoor:boat", false}};
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  loam::fuzz::reached_reader();
  auto chunk = loam::entity_chunk::decode(std::move(*root), 0, 0);
  if (!chunk) return 0;
  namespace se = loam::saved_entities;
  (void)se::find_obstructing(*chunk);
  auto entities = se::read_entities_tag(*chunk);
  if (!entities) return 0;
  (void)se::validate_collision_types(*entities, kTypes);
  for (const loam::NbtTag& entity : *entities) {
    (void)se::read_item_entity(entity);
    (void)se::read_experience_orb(entity);
    (void)se::read_falling_block(entity);
    (void)se::read_fall_distance(entity);
  }
  return 0;
}
