// wgslc: translates one WGSL file at build time into a GLSL text per entry point (for glslc) and
// the C++ source that embeds the WGSL text, the SPIR-V glslc makes and the reflection.
//
//   wgslc <input.wgsl> <name> <output folder> [include root]
//
// Include lines name files under the include root; the translation reads the text they make, the
// embedded text is the file as written (the GPU layer finds a shader by it). Writes <name>_wgsl.h, <name>_wgsl.cpp,
// <name>.<entry>.vert|frag and <name>.glslc, the list of glslc runs ("stage|glsl file|spirv include"). The first fault
// is printed as "path:line:col: error: what" and ends the run with status 1.

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "gpu/wgsl/includes.h"
#include "gpu/wgsl/translate.h"
#include "tools/wgslc/embed.h"

namespace {

loam::Result<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return loam::fail(fmt::format("cannot read {}", path.string()));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

loam::Result<void> write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return loam::fail(fmt::format("cannot write {}", path.string()));
  return {};
}

loam::Result<void> run(const std::filesystem::path& input, const std::string& name, const std::filesystem::path& out,
                       const std::optional<std::filesystem::path>& include_root) {
  const std::string text = LOAM_TRY(read_file(input));
  const loam::wgsl::ReadInclude read = [&](std::string_view part) -> loam::Result<std::string> {
    if (!include_root) return loam::fail("no include root was given");
    return read_file(*include_root / std::filesystem::path(part));
  };
  const loam::wgsl::ResolvedText resolved = LOAM_TRY(loam::wgsl::resolve_includes(input.string(), text, read));
  loam::Result<std::vector<loam::wgsl::EntryPoint>> translated = loam::wgsl::translate(input.string(), resolved.text);
  if (!translated) {
    return loam::fail(loam::wgsl::locate_message(resolved, input.string(), translated.error().to_string()));
  }
  const std::vector<loam::wgsl::EntryPoint> entries = std::move(*translated);
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) return loam::fail(fmt::format("cannot create {}: {}", out.string(), ec.message()));
  std::string jobs;
  for (const loam::wgsl::EntryPoint& e : entries) {
    const std::string glsl =
        fmt::format("{}.{}.{}", name, e.name, e.stage == loam::wgsl::Stage::Vertex ? "vert" : "frag");
    LOAM_TRY(write_file(out / glsl, e.glsl));
    jobs += fmt::format("{}|{}|{}\n", e.stage == loam::wgsl::Stage::Vertex ? "vert" : "frag",
                        (out / glsl).generic_string(), (out / wgslc::spirv_include(name, e.name)).generic_string());
  }
  LOAM_TRY(write_file(out / fmt::format("{}.glslc", name), jobs));
  LOAM_TRY(write_file(out / fmt::format("{}_wgsl.h", name), wgslc::accessor_header(name)));
  LOAM_TRY(write_file(out / fmt::format("{}_wgsl.cpp", name),
                      wgslc::accessor_source(name, input.filename().string(), text, entries)));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fputs("usage: wgslc <input.wgsl> <name> <output folder> [include root]\n", stderr);
    return 2;
  }
  std::optional<std::filesystem::path> include_root;
  if (argc == 5) include_root = argv[4];
  const loam::Result<void> result = run(argv[1], argv[2], argv[3], include_root);
  if (!result) {
    std::fprintf(stderr, "%s\n", result.error().to_string().c_str());
    return 1;
  }
  return 0;
}
