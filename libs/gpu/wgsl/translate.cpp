#include "gpu/wgsl/translate.h"

#include "gpu/wgsl/glsl_emitter.h"
#include "gpu/wgsl/parser.h"
#include "gpu/wgsl/resolver.h"

namespace loam::wgsl {

Result<std::vector<EntryPoint>> translate(std::string_view path, std::string_view text) {
  Module module = LOAM_TRY(parse(path, text));
  const Program program = LOAM_TRY(resolve(path, std::move(module)));
  return emit_glsl(path, program);
}

}  // namespace loam::wgsl
