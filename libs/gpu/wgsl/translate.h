#pragma once

#include <string_view>
#include <vector>

#include "core/error.h"
#include "gpu/wgsl/reflection.h"

namespace loam::wgsl {

// Translates one WGSL text of the project's subset: an entry per `@vertex` or `@fragment`
// function, or the first fault as "path:line:col: error: what".
Result<std::vector<EntryPoint>> translate(std::string_view path, std::string_view text);

}  // namespace loam::wgsl
