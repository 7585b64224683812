/*
 * Parses the input as manifest text and validates only what parsed, so the validator is never
 * handed a refused document.
 */
#include "fuzz/fuzz_support.h"
#include "persistence/manifest_validation.h"
#include "persistence/transaction_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  loam::fuzz::reached_reader();
  auto manifest = loam::recovery::parse_manifest(loam::fuzz::text(data, size));
  if (manifest) (void)loam::recovery::validate_manifest(*manifest);
  return 0;
}
