/*
 * Chains parse, resolve and emit_glsl, each working on the result of the one before, then passes
 * every GLSL entry to emit_dxbc; the first failing stage ends the translation.
 */
#include "gpu/wgsl/translate.h"

#include "gpu/wgsl/dxbc_emitter.h"
#include "gpu/wgsl/glsl_emitter.h"
#include "gpu/wgsl/parser.h"
#include "gpu/wgsl/resolver.h"

namespace loam::wgsl {

Result<std::vector<EntryPoint>> translate(std::string_view path, std::string_view text) {
  Module module = LOAM_TRY(parse(path, text));
  const Program program = LOAM_TRY(resolve(path, std::move(module)));
  std::vector<EntryPoint> entries = LOAM_TRY(emit_glsl(path, program));
  // Entries come in declaration order, one per staged function.
  std::size_t next = 0;
  // With functions helper, v and f, indices 1 and 2 belong to entries 0 and 1, so `next` moves on
  // staged functions only.
  for (std::size_t i = 0; i < program.module.functions.size(); ++i) {
    if (program.module.functions[i].stage == Stage::None) continue;
    LOAM_TRY(emit_dxbc(path, program, static_cast<int>(i), entries[next++]));
  }
  return entries;
}

}  // namespace loam::wgsl
