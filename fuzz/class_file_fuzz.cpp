#include "fuzz/fuzz_support.h"
#include "resources/class_file.h"
#include "resources/item_registry.h"

// One class file through both parsers and the reference-table readers that walk its initializer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  const auto input = loam::fuzz::bytes(data, size);
  (void)loam::class_file::parse_with_signature(input, true);
  auto file = loam::class_file::parse_for_registry(input);
  if (!file) return 0;
  (void)loam::item_registry::item_reference_fields(*file);
  (void)loam::item_registry::block_item_reference_fields(*file);
  (void)loam::item_registry::block_key_fields(*file);
  return 0;
}
