#include "fuzz/fuzz_support.h"
#include "gui/gui_image.h"

// Every GUI image goes through this decoder with its default bounds.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)loam::decode_png_rgba(loam::fuzz::bytes(data, size));
  return 0;
}
