#include "fuzz/fuzz_support.h"
#include "gpu/wgsl/translate.h"

// A shader's source, translated as the shader build and the back ends translate it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::reached_reader();
  (void)loam::wgsl::translate("fuzz.wgsl", loam::fuzz::text(data, size));
  return 0;
}
