/*
 * Parses the input as an NBT tree, decodes that as an entity chunk, and runs every entry of its
 * compound entities through two field readers.
 */
#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/entity_chunk.h"
#include "persistence/nbt.h"

// Same `read_root` as below, so a mutant passing the gate also passes the first return.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  // Counted before `decode`, so trees refused as chunks still count.
  loam::fuzz::reached_reader();
  auto chunk = loam::entity_chunk::decode(std::move(*root), 0, 0);
  if (!chunk) return 0;
  // The entity code reads each entity's fields through these two.
  for (const loam::NbtTag& entity : loam::entity_chunk::entities_list(*chunk)) {
    const loam::NbtCompound* fields = entity.compound();
    if (fields == nullptr) continue;
    for (const loam::NbtEntry& entry : fields->entries) {
      (void)loam::entity_chunk::integer_sequence(entry.value, "invalid numbers");
      (void)loam::entity_chunk::is_compound_list(entry.value);
    }
  }
  return 0;
}
