#pragma once

#include <string_view>
#include <vector>

#include "core/error.h"
#include "gpu/wgsl/reflection.h"
#include "gpu/wgsl/resolver.h"

namespace loam::wgsl {

// Saturation bounds of WGSL's float-to-integer conversions: the largest f32 values at or below the
// integer ranges' ends.
inline constexpr std::string_view kI32LowF = "-2147483648.0";
inline constexpr std::string_view kI32HighF = "2147483520.0";
inline constexpr std::string_view kU32HighF = "4294967040.0";

// One GLSL text and reflection per entry point, in declaration order. Clip space keeps WGSL's y up
// by negating gl_Position.y in every vertex `main`, so pipelines keep their front faces as written.
Result<std::vector<EntryPoint>> emit_glsl(std::string_view path, const Program& program);

}  // namespace loam::wgsl
