#include "fuzz/fuzz_support.h"
#include "resources/pack_fs.h"
#include "resources/resource_id.h"

// One entry name of a pack, through every check and listing filter that takes a name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  const std::string_view name = loam::fuzz::text(data, size);
  (void)loam::pack_fs::check_entry_path(name, "assets/");
  (void)loam::pack_fs::check_entry_path(name, "data/");
  (void)loam::pack_fs::is_listable_namespace(name);
  (void)loam::ResourceId::parse(name);
  loam::pack_fs::IdSet ids;
  (void)loam::pack_fs::add_texture_entry(name, "textures", ids);
  (void)loam::pack_fs::data_entry_to_id(name, "recipe", ids);
  (void)loam::pack_fs::data_entry_to_id(name, "tags/block", ids);
  return 0;
}
