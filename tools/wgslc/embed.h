#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gpu/wgsl/reflection.h"

namespace wgslc {

// The file glslc writes an entry point's SPIR-V into, as comma-separated words.
std::string spirv_include(std::string_view name, std::string_view entry);

// `std::string_view <name>_wgsl();` in namespace loam::shaders.
std::string accessor_header(std::string_view name);

// The accessor's definition: the text as bytes, each entry point's SPIR-V included from glslc's
// output, and registration of text and reflection with the GPU layer on the first call.
std::string accessor_source(std::string_view name, std::string_view file_name, std::string_view text,
                            const std::vector<loam::wgsl::EntryPoint>& entries);

}  // namespace wgslc
