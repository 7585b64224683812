/*
 * Keeps one process-wide map from the XXH3 hash of a WGSL text to its shared record, filled by
 * registration and read by lookup under the same mutex. Both compare the whole text once the hash
 * matches. A collision therefore stops registration and makes a lookup come back empty.
 */
#include "gpu/shader_registry.h"

#include <xxhash.h>

#include <map>
#include <mutex>

#include "core/error.h"

namespace loam::gpu {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<XXH64_hash_t, Shared<RegisteredShader>> shaders;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

XXH64_hash_t text_hash(std::string_view wgsl) { return XXH3_64bits(wgsl.data(), wgsl.size()); }

}  // namespace

const ShaderEntryPoint* ShaderReflection::find(std::string_view name) const {
  for (const ShaderEntryPoint& entry : entry_points) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void register_shader(std::string_view wgsl, ShaderReflection reflection) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // try_emplace leaves an existing entry alone, so the empty handle is filled only on first
  // insertion and a repeated text discards its new reflection.
  auto [it, inserted] = r.shaders.try_emplace(text_hash(wgsl));
  if (inserted) {
    it->second = Shared<RegisteredShader>::make(RegisteredShader{wgsl, std::move(reflection)});
  } else if (it->second->wgsl != wgsl) {
    fatal("two embedded shader texts share one hash");
  }
}

Shared<RegisteredShader> find_shader(std::string_view wgsl) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto it = r.shaders.find(text_hash(wgsl));
  // A caller's text that merely collides with a registered one is not that shader.
  if (it == r.shaders.end() || it->second->wgsl != wgsl) return {};
  return it->second;
}

}  // namespace loam::gpu
