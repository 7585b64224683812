#pragma once

#include <string_view>

#include "core/error.h"
#include "gpu/wgsl/reflection.h"
#include "gpu/wgsl/resolver.h"

namespace loam::wgsl {

// Shader model 5.1 bytecode for the entry point `function`, in its container with the input and
// output signatures: fills `entry.dxbc` and `entry.d3d_bindings`. Every call is inlined; constant
// arrays live in the immediate constant buffer. Resources follow the binding rules in reflection.h.
Result<void> emit_dxbc(std::string_view path, const Program& program, int function, EntryPoint& entry);

}  // namespace loam::wgsl
