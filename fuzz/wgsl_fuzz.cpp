#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "gpu/wgsl/includes.h"
#include "gpu/wgsl/lexer.h"
#include "gpu/wgsl/parser.h"
#include "gpu/wgsl/translate.h"

namespace {

using namespace loam::wgsl;

constexpr std::size_t kMaxParts = 9;

std::optional<std::uint64_t> int_attribute(const std::vector<Attribute>& attributes, std::string_view name) {
  for (const Attribute& a : attributes) {
    if (a.name == name && a.args.size() == 1 && a.args[0].kind == TokenKind::Int) return a.args[0].int_value;
  }
  return std::nullopt;
}

void collect_locations(const std::vector<Attribute>& attributes, std::set<std::uint64_t>& out) {
  if (const auto location = int_attribute(attributes, "location")) out.insert(*location);
}

bool kind_matches(const GlobalVar& var, BindingKind kind) {
  switch (kind) {
    case BindingKind::Uniform: return var.uniform;
    case BindingKind::Texture: return !var.uniform && var.type.name.starts_with("texture");
    case BindingKind::Sampler: return !var.uniform && var.type.name.starts_with("sampler");
  }
  return false;
}

// The pipelines are checked against the reflection, never against the source: every entry point,
// binding and location it reports must be one the source declares, in the form it declares it, and
// must appear in the GLSL the entry point runs as.
void check_reflection(const Module& module, const std::vector<EntryPoint>& entries) {
  std::vector<std::pair<std::string, Stage>> declared;
  for (const FunctionDecl& f : module.functions) {
    if (f.stage != Stage::None) declared.emplace_back(f.name, f.stage);
  }
  std::vector<std::pair<std::string, Stage>> reflected;
  for (const EntryPoint& e : entries) reflected.emplace_back(e.name, e.stage);
  std::sort(declared.begin(), declared.end());
  std::sort(reflected.begin(), reflected.end());
  if (declared != reflected) std::abort();

  std::set<std::uint64_t> locations;
  for (const FunctionDecl& f : module.functions) {
    for (const Param& p : f.params) collect_locations(p.attributes, locations);
    collect_locations(f.result_attributes, locations);
  }
  for (const StructDecl& s : module.structs) {
    for (const StructMember& m : s.members) collect_locations(m.attributes, locations);
  }

  for (const EntryPoint& e : entries) {
    for (std::size_t i = 0; i < e.bindings.size(); ++i) {
      const ReflectedBinding& b = e.bindings[i];
      if (i > 0 && std::pair(e.bindings[i - 1].group, e.bindings[i - 1].binding) >= std::pair(b.group, b.binding)) {
        std::abort();
      }
      std::size_t declaring = 0;
      for (const GlobalVar& g : module.globals) {
        if (int_attribute(g.attributes, "group") == b.group && int_attribute(g.attributes, "binding") == b.binding) {
          if (!kind_matches(g, b.kind)) std::abort();
          ++declaring;
        }
      }
      if (declaring != 1) std::abort();
      if (b.kind != BindingKind::Uniform && b.uniform_size != 0) std::abort();
      if (e.glsl.find(fmt::format("layout(set = {}, binding = {}", b.group, b.binding)) == std::string::npos) {
        std::abort();
      }
    }
    if (e.stage == Stage::Vertex && !e.fragment_outputs.empty()) std::abort();
    if (e.stage == Stage::Fragment && !e.vertex_inputs.empty()) std::abort();
    for (const auto* values : {&e.vertex_inputs, &e.fragment_outputs}) {
      std::set<std::uint32_t> seen;
      for (const ReflectedValue& v : *values) {
        if (!locations.contains(v.location) || !seen.insert(v.location).second) std::abort();
        if (v.components < 1 || v.components > 4) std::abort();
        if (e.glsl.find(fmt::format("layout(location = {}) ", v.location)) == std::string::npos) std::abort();
      }
    }
  }
}

constexpr std::string_view kPath = "fuzz.wgsl";

// The shader of an input, its includes resolved from the parts after the first (each a name line, then
// the file).
loam::Result<ResolvedText> resolved_shader(std::span<const std::uint8_t> input) {
  const auto parts = loam::fuzz::split(input, loam::fuzz::kPartSeparator, kMaxParts);
  std::map<std::string, std::string, std::less<>> files;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::string part = loam::fuzz::text_of(parts[i]);
    const std::size_t end = part.find('\n');
    if (end != std::string::npos) files.emplace(part.substr(0, end), part.substr(end + 1));
  }
  const ReadInclude read = [&](std::string_view name) -> loam::Result<std::string> {
    const auto found = files.find(name);
    if (found == files.end()) return loam::fail(fmt::format("cannot read {}", name));
    return found->second;
  };
  return resolve_includes(kPath, loam::fuzz::text_of(parts[0]), read);
}

// Most edits of a shader's text leave a token no lexer takes: the mutations keep to shaders that
// resolve and tokenize, where the translator and the parser start.
bool tokenizes(std::span<const std::uint8_t> input) {
  const auto resolved = resolved_shader(input);
  return resolved && tokenize(kPath, resolved->text).has_value();
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(tokenizes)

// A shader as the shader build takes it: the input's first part (cut at the seed separator) is the
// shader's text, each later part a file it may include, its first line the name it is included by.
// The include step resolves the text, and the translator translates it as the build and the back ends
// do; a translated shader's reflection is then held against its source.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto resolved = resolved_shader(loam::fuzz::bytes(data, size));
  if (!resolved) return 0;
  if (tokenize(kPath, resolved->text)) loam::fuzz::reached_reader();
  const auto translated = translate(kPath, resolved->text);
  if (!translated) {
    (void)locate_message(*resolved, kPath, translated.error().to_string());
    return 0;
  }
  const auto module = parse(kPath, resolved->text);
  if (!module) std::abort();
  check_reflection(*module, *translated);
  return 0;
}
