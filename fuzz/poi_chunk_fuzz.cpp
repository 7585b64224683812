/*
 * Parses the input as NBT and moves the tree into the POI chunk decoder, so only input that parses
 * gets that far.
 */
#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/nbt.h"
#include "persistence/poi_chunk.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_nbt)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  auto root = loam::nbt::read_root(loam::fuzz::bytes(data, size));
  if (!root) return 0;
  loam::fuzz::reached_reader();
  (void)loam::poi_chunk::decode(std::move(*root), 0, 0);
  return 0;
}
