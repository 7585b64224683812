/*
 * Sorts block states into random-tick classes and condenses a section into lists of the cells such
 * ticks can change. Classification works per state and scanning per section: the scan looks each
 * cell's id up in a class vector filled beforehand, so it reads no properties cell by cell.
 * Malformed snow, farmland or crop properties give the class that does nothing.
 */
#include "session/blocks/records/random_tick_index.h"

#include "session/residency/probe_records.h"

namespace loam::random_ticks {

std::optional<std::uint8_t> single_digit(const BlockState& state, const char* key, char max) {
  const auto it = state.properties.find(key);
  if (it == state.properties.end() || it->second.size() != 1 || it->second[0] < '0' || it->second[0] > max)
    return std::nullopt;
  return static_cast<std::uint8_t>(it->second[0] - '0');
}

std::optional<std::uint8_t> crop_max_age(NamedBlock kind) {
  if (kind == NamedBlock::Beetroots) return 3;
  if (kind == NamedBlock::Wheat || kind == NamedBlock::Carrots || kind == NamedBlock::Potatoes) return 7;
  return std::nullopt;
}

RandomTickClass classify(const BlockState& state, const BlockTraits& traits) {
  const auto only = [&](const char* key) { return state.properties.size() == 1 && state.properties.contains(key); };
  // An ore with other properties is not settled here but passes on to the tests below.
  if (traits.is(BlockGroup::RedstoneOre) && only("lit"))
    return state.properties.at("lit") == "true" ? RandomTickClass::LitRedstoneOre : RandomTickClass::None;
  if (traits.is(NamedBlock::Snow)) return only("layers") ? RandomTickClass::SnowLayer : RandomTickClass::None;
  if (traits.is(NamedBlock::Farmland)) {
    const std::optional<std::uint8_t> moisture = single_digit(state, "moisture", '7');
    if (!moisture) return RandomTickClass::None;
    return *moisture < 7 ? RandomTickClass::DryFarmland : RandomTickClass::WetFarmland;
  }
  if (const std::optional<LeavesProperties> leaves = probe_records::leaves_properties(state))
    return leaves->persistent ? RandomTickClass::None : RandomTickClass::DecayingLeaves;
  if (const std::optional<std::uint8_t> max = crop_max_age(traits.kind)) {
    // The digit is read up to 7 for each crop and then held against the crop's own limit:
    // beetroots at age 2 still grow, at 3 or 5 they do not.
    const std::optional<std::uint8_t> age = single_digit(state, "age", '7');
    return age && *age < *max ? RandomTickClass::GrowingCrop : RandomTickClass::None;
  }
  return RandomTickClass::None;
}

SectionTickIndex index_section(const SharedArray<BlockStateId, kSectionBlocks>& states,
                               const std::vector<RandomTickClass>& classes) {
  SectionTickIndex index;
  index.storage = states.weak();
  const auto& cells = *states;
  for (std::size_t i = 0; i < kSectionBlocks; ++i) {
    const BlockStateId id = cells[i];
    // An id past the end of the class vector counts as inert instead of reading out of bounds.
    const RandomTickClass cls = id < classes.size() ? classes[id] : RandomTickClass::None;
    const auto cell = static_cast<std::uint16_t>(i);
    switch (cls) {
      // Ore is counted without its cell; the count alone keeps the section from being idle.
      case RandomTickClass::LitRedstoneOre: ++index.ore_count; break;
      case RandomTickClass::SnowLayer: index.snow.push_back(cell); break;
      case RandomTickClass::DryFarmland:
      case RandomTickClass::WetFarmland: index.farmland.push_back(cell); break;
      case RandomTickClass::DecayingLeaves: index.leaves.push_back(cell); break;
      case RandomTickClass::GrowingCrop:
        index.crops.push_back(cell);
        ++index.crop_count;
        break;
      case RandomTickClass::None: break;
    }
  }
  return index;
}

}  // namespace loam::random_ticks
