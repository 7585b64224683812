/*
 * Runs the transaction path helpers on one input string and discards their results, so no answer
 * is compared with an expected one. Splitting and normalising take the raw text; the later calls
 * take only the normalised form.
 */
#include "fuzz/fuzz_support.h"
#include "persistence/manifest_validation.h"
#include "persistence/transaction_manifest.h"
#include "persistence/transaction_paths.h"

// One relative path as a manifest names it: split, normalised, classified, and walked below a real
// world folder that holds a region folder and nothing else.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  namespace recovery = loam::recovery;
  const std::string_view path = loam::fuzz::text(data, size);
  // Built on the first input and shared by all later ones in the process. The folders are created
  // before canonical, which fails on a path that does not exist.
  static const std::filesystem::path world = [] {
    const auto folder = loam::fuzz::scratch() / "world";
    std::filesystem::create_directories(folder / "region");
    return std::filesystem::canonical(folder);
  }();
  loam::fuzz::reached_reader();
  (void)recovery::split_transaction_path(path);
  auto normalized = recovery::normalize_transaction_path(path);
  // A refused path ends the run here, as every call below dereferences the result.
  if (!normalized) return 0;
  (void)recovery::path_identity(*normalized);
  (void)recovery::is_dimension_region_path(*normalized, "region");
  (void)recovery::external_chunk_region(*normalized);
  (void)recovery::is_player_data_path(*normalized);
  (void)recovery::is_weather_path(*normalized);
  (void)recovery::created_file_allowed(*normalized, recovery::kMaxTransactionVersion);
  (void)recovery::absent_directory_allowed(*normalized, recovery::kMaxTransactionVersion);
  (void)recovery::resolve_transaction_path(world, *normalized, true, true);
  (void)recovery::resolve_absent_directory(world, recovery::join_transaction_path(world, *normalized));
  return 0;
}
