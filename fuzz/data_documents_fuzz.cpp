#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "persistence/data_documents.h"
#include "persistence/nbt_file.h"
#include "persistence/random_sequences.h"
#include "persistence/world_clocks.h"
#include "persistence/world_gen.h"

namespace {

// A document as the file holds it: plain NBT, or gzip-compressed NBT.
bool is_document(std::span<const std::uint8_t> input) {
  const bool gzip = input.size() >= 2 && input[0] == 0x1F && input[1] == 0x8B;
  return gzip ? loam::nbt_file::read_gzip_bytes(input).has_value() : loam::fuzz::is_nbt(input);
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(is_document)

// The input is a data document file, gzip or plain; every document reader decodes what it holds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto file = loam::fuzz::scratch() / "document.dat";
  loam::fuzz::write_file(file, loam::fuzz::bytes(data, size));
  auto root = loam::data_document::read(file);
  if (!root || !*root) return 0;
  loam::fuzz::reached_reader();
  (void)loam::data_document::check_data_version(**root, file, "game rules");
  (void)loam::world_border::decode(**root, file);
  (void)loam::game_rules::decode(**root, file);
  (void)loam::weather::decode(**root);
  if (auto clocks = loam::world_clocks::decode(**root)) (void)loam::world_clocks::apply_states(**root, *clocks);
  (void)loam::RandomSequences::decode(**root);
  (void)loam::world_gen::decode_seed(**root);
  return 0;
}
