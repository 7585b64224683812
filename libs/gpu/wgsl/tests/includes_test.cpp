/*
 * Tests resolve_includes, which splices parts into a text and records where the resulting lines
 * came from, and locate_message, which uses those records to move a message back to its source.
 * The parts live in an in-memory map behind the reader callback, so no case touches the disk. The
 * last test runs translate between the two, so that a fault found in the joined text is told at
 * the part's own line.
 */
#include "gpu/wgsl/includes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gpu/wgsl/translate.h"

namespace loam::wgsl {
namespace {

struct Parts {
  std::map<std::string, std::string, std::less<>> files;
  // The lambda holds a pointer to this Parts, so the object has to outlive the readers taken from
  // it. A name not in the map becomes an error, not an empty file.
  ReadInclude reader() const {
    return [this](std::string_view name) -> Result<std::string> {
      const auto it = files.find(name);
      if (it == files.end()) return fail("no such file");
      return it->second;
    };
  }
};

std::string error_of(const Parts& parts, std::string_view text) {
  // Success gives an empty string, so an include that is wrongly accepted fails the comparison in
  // the caller.
  const Result<ResolvedText> r = resolve_includes("s.wgsl", text, parts.reader());
  return r ? std::string() : r.error().to_string();
}

TEST(WgslIncludes, ATextWithoutIncludesComesBackByteForByte) {
  const Parts none;
  for (const std::string_view text : {"", "a\n", "a\nb", "\n\n  x\n", "// #include \"not/a/line.wgsl\"\n"}) {
    const Result<ResolvedText> r = resolve_includes("s.wgsl", text, none.reader());
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->text, text);
  }
}

TEST(WgslIncludes, AnIncludeLineStandsForThePartIndentedAsTheLineAndNested) {
  Parts parts;
  parts.files["p/outer.wgsl"] = "if a {\n#include \"p/inner.wgsl\"\n}\n";
  parts.files["p/inner.wgsl"] = "\n  b = 1.0;";  // no newline at its end: the next line stays a line
  const Result<ResolvedText> r =
      resolve_includes("s.wgsl", "fn f() {\n  #include \"p/outer.wgsl\"\n  return;\n}\n", parts.reader());
  ASSERT_TRUE(r) << r.error().to_string();
  // The empty first line of the inner part gets no indentation, while `  b` keeps its own two
  // spaces behind the two added ones.
  EXPECT_EQ(r->text, "fn f() {\n  if a {\n\n    b = 1.0;\n  }\n  return;\n}\n");
  ASSERT_EQ(r->lines.size(), 7u);
  EXPECT_EQ(r->lines[3].path, "p/inner.wgsl");
  EXPECT_EQ(r->lines[3].line, 2u);
  EXPECT_EQ(r->lines[3].indent, 2u);
  EXPECT_EQ(r->lines[5].path, "s.wgsl");
  EXPECT_EQ(r->lines[5].line, 3u);
}

TEST(WgslIncludes, AFaultyIncludeIsRefusedAtItsLine) {
  Parts parts;
  // These two parts include each other: the cycle closes in b.wgsl, so the error is expected there
  // and not in s.wgsl.
  parts.files["a.wgsl"] = "#include \"b.wgsl\"\n";
  parts.files["b.wgsl"] = "  #include \"a.wgsl\"\n";
  struct Case {
    std::string_view text;
    std::string_view error;
  };
  for (const Case& c : {
           Case{"x\n#include \"missing.wgsl\"\n", "s.wgsl:2:1: error: cannot include `missing.wgsl`: no such file"},
           Case{"  #include missing.wgsl\n",
                "s.wgsl:1:3: error: an include names a file in double quotes: #include \"folder/part.wgsl\""},
           Case{"#include \"a.wgsl\" x\n",
                "s.wgsl:1:1: error: an include names a file in double quotes: #include \"folder/part.wgsl\""},
           Case{"#include \"../secret.wgsl\"\n",
                "s.wgsl:1:1: error: `../secret.wgsl` is not a path inside the include root"},
           Case{"#include \"/etc/x.wgsl\"\n", "s.wgsl:1:1: error: `/etc/x.wgsl` is not a path inside the include root"},
           Case{"#include \"a//b.wgsl\"\n", "s.wgsl:1:1: error: `a//b.wgsl` is not a path inside the include root"},
           Case{"#include \"a.wgsl\"\n", "b.wgsl:1:3: error: `a.wgsl` includes itself"},
       }) {
    EXPECT_EQ(error_of(parts, c.text), c.error) << c.text;
  }
}

TEST(WgslIncludes, ATranslationFaultInAPartIsToldAtThePartsLine) {
  Parts parts;
  parts.files["p/remainder.wgsl"] = "// A piece.\nlet r: f32 = v % 2.0;\n";
  const std::string text =
      "@fragment fn fragment(@location(0) v: f32) -> @location(0) vec4<f32> {\n"
      "  #include \"p/remainder.wgsl\"\n"
      "  return vec4<f32>(r);\n"
      "}\n";
  const Result<ResolvedText> r = resolve_includes("s.wgsl", text, parts.reader());
  ASSERT_TRUE(r) << r.error().to_string();
  const auto translated = translate("s.wgsl", r->text);
  ASSERT_FALSE(translated);
  constexpr std::string_view kWhat = "error: `%` on floats is not supported: WGSL truncates where GLSL's mod floors";
  EXPECT_EQ(translated.error().to_string(), fmt::format("s.wgsl:3:18: {}", kWhat));
  EXPECT_EQ(locate_message(*r, "s.wgsl", translated.error().to_string()),
            fmt::format("p/remainder.wgsl:2:16: {}", kWhat));
  // Messages about another file, or of another shape, pass unchanged.
  for (const std::string_view other : {"t.wgsl:3:18: error: x", "s.wgsl:99:1: error: x", "cannot read s.wgsl"}) {
    EXPECT_EQ(locate_message(*r, "s.wgsl", other), other);
  }
}

}  // namespace
}  // namespace loam::wgsl
