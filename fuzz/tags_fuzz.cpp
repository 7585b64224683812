#include <fmt/format.h>

#include <array>

#include "fuzz/gated_mutator.h"
#include "fuzz/scratch_resources.h"
#include "gamedata/tags/block_tags.h"
#include "gamedata/tags/holder_set.h"
#include "gamedata/tags/mining_tags.h"
#include "gamedata/tags/single_tag.h"
#include "gamedata/tags/tags.h"

// The mutations keep to parts the tag reader takes, where the resolvers start.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::each_part(4, [](std::span<const std::uint8_t> part) {
  return loam::tags::parse_tag_file(part).has_value();
}))

// The input stands as up to four tag files of the data pack ("a" to "d", in the block and the item
// folders, its parts cut at the seed separator), so references between them, cycles and deep chains are
// reached; each is parsed alone, then the block tags are resolved as a world opening resolves them and
// the item tags as a holder set expands them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  static loam::fuzz::ScratchResources scratch;
  static const loam::IdTextSet kBlocks = {"voxelmoor:dirt", "voxelmoor:oak_log", "voxelmoor:stone"};
  static constexpr std::array<std::string_view, 4> kNames = {"a", "b", "c", "d"};
  static constexpr std::array<std::string_view, 4> kPaths = {
      "data/voxelmoor/tags/block/a.json", "data/voxelmoor/tags/block/b.json", "data/voxelmoor/tags/block/c.json",
      "data/voxelmoor/tags/block/d.json"};
  const auto parts = scratch.put_parts(kPaths, loam::fuzz::bytes(data, size));
  loam::TagIdSet roots;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Past the set-up once the tag reader takes one of the files; what the resolvers make of it follows.
    if (loam::tags::parse_tag_file(parts[i])) loam::fuzz::reached_reader();
    scratch.put(fmt::format("data/voxelmoor/tags/item/{}.json", kNames[i]), parts[i]);
    roots.insert(loam::ResourceId::parse(fmt::format("voxelmoor:{}", kNames[i])).value());
  }
  const loam::BlockTagFiles files(scratch.resources());
  if (auto set = loam::block_tags::check_registry_ids(files, kBlocks, roots)) {
    for (const auto& tag : roots) (void)loam::block_tags::contains(*set, tag, "voxelmoor:stone");
  }
  (void)loam::single_tag::resolve(files, kBlocks, "voxelmoor:a", "fuzz");
  (void)loam::mining_tags::resolve(files, kBlocks);
  const std::set<loam::ResourceId> items = {loam::ResourceId::parse("voxelmoor:stick").value(),
                                            loam::ResourceId::parse("voxelmoor:stone").value()};
  loam::HolderTagMemo memo;
  (void)loam::holder_set::parse(scratch.resources(), "item", items, memo, nlohmann::json("#voxelmoor:a"));
  return 0;
}
