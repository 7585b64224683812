/*
 * Tests translate from WGSL text to its results: the error for a refused text, or the GLSL and
 * reflection data of its entry points. The refusal tests compare whole messages with their
 * positions, while the semantic tests search the GLSL for short pieces, so they depend on the
 * emitter's exact spelling, such as the `w_` put before WGSL names. The usual path is entries_of,
 * then entry to pick one function by name, then contains on its GLSL. A failed translation is
 * recorded and leaves an empty list, so the checks after it fail too without a crash.
 */
#include "gpu/wgsl/translate.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "gpu/wgsl/glsl_emitter.h"
#include "gpu/wgsl/parser.h"

namespace loam::wgsl {
namespace {

// The error a text gives, or "" when it translates.
std::string error_of(std::string_view text) {
  const auto result = translate("t.wgsl", text);
  return result ? std::string() : result.error().to_string();
}

std::vector<EntryPoint> entries_of(std::string_view text) {
  auto result = translate("t.wgsl", text);
  // EXPECT is used because the fatal ASSERT macros need a function that returns void. After a
  // failure the caller gets an empty vector, so it has to look entries up through entry() or check
  // the size before indexing.
  EXPECT_TRUE(result) << result.error().to_string();
  return result ? std::move(*result) : std::vector<EntryPoint>{};
}

// The result refers into the vector passed in, so that vector has to stay alive while the entry is
// used; a temporary argument would leave it dangling.
const EntryPoint& entry(const std::vector<EntryPoint>& entries, std::string_view name) {
  for (const EntryPoint& e : entries) {
    if (e.name == name) return e;
  }
  // Static, because a reference to it is returned. Its GLSL is empty, so later searches for text
  // fail in an ordinary way.
  static const EntryPoint none{};
  ADD_FAILURE() << "no entry point " << name;
  return none;
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Leaves the function body open: a user of this head appends the statements and the closing brace.
// The body starts on a new line, and its parameter `v` appears in the GLSL as `w_v`.
constexpr std::string_view kFragmentHead = "@fragment fn f(@location(0) v: vec4<f32>) -> @location(0) vec4<f32> {";

TEST(WgslRefusal, EveryRefusedSnippetGivesItsMessageAtItsPlace) {
  struct Case {
    std::string text;
    std::string message;
  };
  // Lines and columns count from 1 and point at the part that causes the fault. In `fn f(a: f32)
  // -> f32 { return a % 2.0; }` the `%` is the 32nd character, so the message is at 1:32. A
  // uniform with a differing layout is told at its type, column 39, and a binding used twice at
  // the `var` of the second declaration. As translate gives just the first fault, a snippet with
  // two faults would test only one of them.
  const std::vector<Case> cases = {
      {"@group(0) @binding(0) var<storage> b: vec4<f32>;", "1:27: error: storage buffers are not supported"},
      {"@group(0) @binding(0) var t: texture_storage_2d<rgba8unorm, write>;",
       "1:30: error: storage textures are not supported"},
      {"struct S { a: atomic<u32>, }", "1:15: error: atomics are not supported"},
      {"@compute @workgroup_size(1) fn main() {}", "1:1: error: compute shaders are not supported"},
      {"fn f(p: ptr<function, f32>) {}", "1:9: error: pointers are not supported"},
      {"override scale: f32 = 1.0;", "1:1: error: `override` declarations are not supported"},
      {"fn f() -> f32 {\n  return dpdx(1.0);\n}", "2:10: error: derivatives are not supported"},
      {"@group(0) @binding(0) var s: sampler_comparison;", "1:30: error: comparison samplers are not supported"},
      {"fn f() {\n  switch 1 { default {} }\n}", "2:3: error: `switch` is not supported"},
      {"fn f() { loop { } }", "1:10: error: `loop` is not supported"},
      {"fn f() { while true { } }", "1:10: error: `while` is not supported"},
      {"fn f() -> u32 { return bitcast<u32>(1.0); }", "1:24: error: bitcasts are not supported"},
      {"fn f() -> u32 { return pack4x8unorm(vec4<f32>(0.0)); }", "1:24: error: packing is not supported"},
      {"fn f(a: f32) -> f32 { return a % 2.0; }",
       "1:32: error: `%` on floats is not supported: WGSL truncates where GLSL's mod floors"},
      {"fn f(a: i32) -> i32 { return a / 2; }", "1:32: error: integer `/` is not supported"},
      {"fn f(a: u32) -> u32 { return a % 2u; }", "1:32: error: integer `%` is not supported"},
      {"fn f(a: f32, b: u32) -> f32 { return a + b; }",
       "1:40: error: '+' cannot combine f32 and u32: WGSL has no implicit conversion between concrete types"},
      {"fn f(b: u32) -> f32 { let a: f32 = b; return a; }", "1:36: error: expected f32, found u32"},
      {"fn f(b: f32) -> f32 { let a = b * 2.0; return a; }",
       "1:23: error: `let` needs an explicit type: its value is not a literal or a typed constructor"},
      {"struct V { @builtin(position) p: vec4<f32>, @location(0) layer: u32, }\n@vertex fn v() -> V { return V(); }",
       "1:58: error: integer values between stages need `@interpolate(flat)`"},
      {"fn a() -> f32 { return b(); } fn b() -> f32 { return a(); }", "1:54: error: `a` is called recursively"},
      {"@group(0) @binding(0) var t: texture_2d<f32>;\n@group(0) @binding(1) var s: sampler;\n"
       "@vertex fn v() -> @builtin(position) vec4<f32> {\n  return textureSample(t, s, vec2<f32>(0.0));\n}",
       "4:10: error: `textureSample` is only allowed in fragment shaders; use `textureSampleLevel`"},
      {"@vertex fn v() -> @builtin(position) vec4<f32> {\n  discard;\n  return vec4<f32>();\n}",
       "2:3: error: `discard` is only allowed in fragment shaders"},
      {"struct S { @builtin(frag_depth) d: f32, }", "1:12: error: built-in `frag_depth` is not supported"},
      {"fn f() { for (var i: i32 = 0; i < 2; i++) { break; } }", "1:45: error: `break` is not supported"},
      {"fn f(a: bool, b: bool) -> bool { return a && b || a; }", "1:48: error: mixing `&&` and `||` needs parentheses"},
      {"fn f(a: u32) -> u32 { return a & 1u; }", "1:32: error: bitwise operator '&' is not supported"},
      {"fn f() -> f32 { return 0x1p4; }", "1:24: error: hexadecimal float literals are not supported"},
      {"fn f() -> f32 { let a: f32 = 1.0; a = 2.0; return a; }", "1:35: error: cannot assign to `a`: it is a `let`"},
      {"fn f(a: f32) -> f32 { if a > 0.0 { return a; } }",
       "1:1: error: function `f` can reach its end without returning a value"},
      {"fn f() -> f32 { let a: f32 = 1e39; return a; }", "1:30: error: 1e+39 cannot be represented as f32"},
      {"fn f() -> u32 { let a: u32 = -1; return a; }", "1:30: error: -1 cannot be represented as u32"},
      {"const A = array<f32, 2>(1.0, 2.0);\nfn f() -> f32 { return A[2]; }",
       "2:26: error: index 2 is out of bounds for array<f32, 2>"},
      {"struct S { a: vec2<f32>, }\n@group(0) @binding(0) var<uniform> u: S;",
       "2:39: error: `u` is laid out differently by WGSL and std140: it is 8 bytes in WGSL but 16 in std140"},
      {"struct I { x: f32, }\nstruct S { a: f32, i: I, }\n@group(0) @binding(0) var<uniform> u: S;",
       "3:39: error: `u` is laid out differently by WGSL and std140: `i.x` is at byte 4 in WGSL but 16 in std140"},
      {"struct S { a: array<f32, 4>, }\n@group(0) @binding(0) var<uniform> u: S;",
       "2:39: error: `u` is laid out differently by WGSL and std140: `a[1]` is at byte 4 in WGSL but 16 in std140"},
      {"@group(0) @binding(0) var<uniform> u: f32;",
       "1:39: error: a uniform must be a struct, a vector or an array of vec4<f32>"},
      {"@group(0) @binding(0) var t: texture_2d<f32>;\n@group(0) @binding(0) var s: sampler;",
       "2:23: error: group 0 binding 0 is already used by `t`"},
      {"fn f() {}\n/* open /* nested */", "2:1: error: unterminated block comment"},
      {"fn f() -> mat3x3<f32> { return mat3x3<f32>(); }", "1:11: error: only mat4x4<f32> matrices are supported"},
      {"fn f() { let if: f32 = 1.0; }", "1:14: error: `if` is a keyword, not a name"},
  };
  for (const Case& c : cases) {
    // The prefix has to match the path that error_of passes on. A snippet that translates gives an
    // empty string and so fails here.
    EXPECT_EQ(error_of(c.text), "t.wgsl:" + c.message) << c.text;
  }
}

TEST(WgslRefusal, NestingBeyondTheLimitIsRefusedNotRecursedInto) {
  // The limit is read from the parser's constant, so the message follows a change to it. The
  // inputs have fixed depths, the smallest 200, and have to stay deeper than the limit.
  const std::string expected_end = fmt::format("nesting is deeper than {} levels", kMaxNesting);
  const std::string parens = "fn f() -> f32 { return " + std::string(200, '(') + "1.0" + std::string(200, ')') + "; }";
  // No brackets are needed to nest deeply: `a + b + c` groups as `(a + b) + c`, so each further
  // `+` puts one more level above the first operand. The chain of `.x` below grows in the same
  // way, each access wrapping the one before.
  std::string chain = "fn f() -> f32 { return 1.0";
  for (int i = 0; i < 5000; ++i) chain += " + 1.0";
  chain += "; }";
  std::string blocks = "fn f() { " + std::string(300, '{') + std::string(300, '}') + " }";
  std::string members = "fn f(v: vec4<f32>) -> f32 { return v";
  for (int i = 0; i < 5000; ++i) members += ".x";
  members += "; }";
  for (const std::string& text : {parens, chain, blocks, members}) {
    const std::string error = error_of(text);
    // The texts are a single line, so the line is known; the column where the limit is met is left
    // open.
    EXPECT_TRUE(error.starts_with("t.wgsl:1:")) << error;
    EXPECT_TRUE(error.ends_with(expected_end)) << error;
  }
}

TEST(WgslSemantics, FloatToIntegerConversionsSaturateAndIntegerOnesKeepTheirBits) {
  const auto entries =
      entries_of(std::string(kFragmentHead) +
                 "\n  let i: i32 = i32(v.x);\n  let u: vec2<u32> = vec2<u32>(v.xy);\n"
                 "  let back: u32 = u32(i);\n  return vec4<f32>(f32(i), f32(u.x), f32(back), 1.0);\n}");
  const std::string& glsl = entry(entries, "f").glsl;
  // The clamp has to stand inside the conversion: once an out-of-range float has become an
  // integer, its value can no longer be corrected. For unsigned targets the lower bound is plain
  // 0.0, so -3.5 becomes 0.
  EXPECT_TRUE(contains(glsl, fmt::format("int(clamp(w_v.x, {}, {}))", kI32LowF, kI32HighF))) << glsl;
  EXPECT_TRUE(contains(glsl, fmt::format("uvec2(clamp(w_v.xy, 0.0, {}))", kU32HighF))) << glsl;
  // No clamp between integer types: an i32 of -1 has to become 4294967295, the same bits read as
  // unsigned.
  EXPECT_TRUE(contains(glsl, "uint w_back = uint(w_i);")) << glsl;
}

TEST(WgslSemantics, VertexEntriesFlipYAndFragmentEntriesReadTheFramebufferPosition) {
  const auto entries = entries_of(
      "struct Out { @builtin(position) p: vec4<f32>, @location(0) @interpolate(flat) layer: u32, }\n"
      "@vertex fn v(@builtin(vertex_index) i: u32) -> Out { return Out(vec4<f32>(f32(i)), i); }\n"
      "@fragment fn f(@builtin(position) p: vec4<f32>, @location(0) @interpolate(flat) layer: u32) -> @location(0) "
      "vec4<f32> { return p * f32(layer); }");
  const EntryPoint& v = entry(entries, "v");
  const EntryPoint& f = entry(entries, "f");
  // One string covers three statements because their order matters. The flip changes gl_Position
  // in place, so it has to come after the copy from the result; placed earlier, it would be
  // overwritten.
  EXPECT_TRUE(
      contains(v.glsl, "gl_Position = result.w_p;\n  out_0 = result.w_layer;\n  gl_Position.y = -gl_Position.y;"))
      << v.glsl;
  // gl_VertexIndex is a signed int in GLSL while the WGSL parameter is u32, hence the conversion.
  EXPECT_TRUE(contains(v.glsl, "uint(gl_VertexIndex)")) << v.glsl;
  EXPECT_TRUE(contains(v.glsl, "layout(location = 0) flat out uint out_0;")) << v.glsl;
  EXPECT_FALSE(contains(f.glsl, "gl_Position")) << f.glsl;
  EXPECT_TRUE(contains(f.glsl, "w_f(gl_FragCoord, in_0)")) << f.glsl;
  EXPECT_TRUE(contains(f.glsl, "layout(location = 0) flat in uint in_0;")) << f.glsl;
  EXPECT_FALSE(contains(f.glsl, "origin_upper_left")) << "Vulkan's fragment origin is already the top left";
}

TEST(WgslSemantics, SamplerlessFunctionsAndDemoteAreEnabledOnlyWhereReached) {
  // `load` reaches texture `t` only through the helper `loaded`, so the test also shows that
  // reachability follows calls. The clamp expected below limits a coordinate to the last texel: in
  // a texture 4 texels wide, 9 becomes 3.
  const auto entries = entries_of(
      "@group(0) @binding(0) var t: texture_2d<u32>;\n@group(0) @binding(1) var c: texture_2d<f32>;\n"
      "@group(0) @binding(2) var s: sampler;\n"
      "fn loaded(p: vec2<u32>) -> vec4<u32> { return textureLoad(t, p, 0); }\n"
      "@fragment fn load(@builtin(position) p: vec4<f32>) -> @location(0) vec4<u32> {\n"
      "  if p.x < 1.0 { discard; }\n  return loaded(vec2<u32>(p.xy)) + vec4<u32>(textureDimensions(t), 0u, 0u);\n}\n"
      "@fragment fn sample(@builtin(position) p: vec4<f32>) -> @location(0) vec4<f32> {\n"
      "  return textureSample(c, s, p.xy);\n}");
  const EntryPoint& load = entry(entries, "load");
  const EntryPoint& sample = entry(entries, "sample");
  EXPECT_TRUE(contains(load.glsl, "#extension GL_EXT_samplerless_texture_functions : require")) << load.glsl;
  EXPECT_TRUE(contains(load.glsl, "#extension GL_EXT_demote_to_helper_invocation : require")) << load.glsl;
  EXPECT_TRUE(contains(load.glsl, "demote;")) << load.glsl;
  // Loads stay inside the texture, as WGSL promises for any coordinate.
  EXPECT_TRUE(contains(load.glsl, "texelFetch(w_t, clamp(ivec2(w_p), ivec2(0), textureSize(w_t, 0) - ivec2(1)), 0)"))
      << load.glsl;
  // The semicolon makes the search hit a declaration ending in that name, not a use of the name
  // within an expression.
  EXPECT_FALSE(contains(load.glsl, "w_c;")) << "the sampled texture is not reached from `load`";
  EXPECT_FALSE(contains(sample.glsl, "samplerless")) << sample.glsl;
  EXPECT_FALSE(contains(sample.glsl, "demote")) << sample.glsl;
  EXPECT_TRUE(contains(sample.glsl, "texture(sampler2D(w_c, w_s), w_p.xy)")) << sample.glsl;
  EXPECT_FALSE(contains(sample.glsl, "w_t;")) << sample.glsl;

  // Reflection follows the same reachability as the GLSL: of the three declared bindings `load`
  // lists only `t`, and `sample` lists `c` and then `s`.
  ASSERT_EQ(load.bindings.size(), 1u);
  EXPECT_EQ(load.bindings[0],
            (ReflectedBinding{.group = 0, .binding = 0, .kind = BindingKind::Texture, .sample_type = Scalar::U32}));
  // The one output is at location 0 and holds four u32 components, from the return type vec4<u32>.
  EXPECT_EQ(load.fragment_outputs, (std::vector<ReflectedValue>{{0, Scalar::U32, 4}}));
  ASSERT_EQ(sample.bindings.size(), 2u);
  EXPECT_EQ(sample.bindings[1].kind, BindingKind::Sampler);
}

TEST(WgslSemantics, OperationsKeepWgslMeaningWhereGlslDiffers) {
  const auto entries =
      entries_of(std::string(kFragmentHead) +
                 "\n  let lo: vec4<f32> = clamp(v, vec4<f32>(1.0), vec4<f32>(0.0));\n"
                 "  let lt: vec4<bool> = v < lo;\n  let eq: vec4<bool> = v == lo;\n"
                 "  let a: array<f32, 3> = array<f32, 3>(1.0, 2.0, 3.0);\n"
                 "  let i: i32 = i32(v.w);\n"
                 "  let material: f32 = v.x;\n  let textured: bool = material < 1.0 && i > 0;\n"
                 "  return select(v, lo, lt) + select(v, lo, eq) + vec4<f32>(a[i]) + vec4<f32>(f32(abs(7u))) +\n"
                 "         vec4<f32>(f32(textured));\n}");
  const std::string& glsl = entry(entries, "f").glsl;
  // The order of min and max decides the result for crossed bounds. With low 1.0 and high 0.0, an
  // input of 0.5 is raised to 1.0 and then lowered to 0.0, so the high bound wins.
  EXPECT_TRUE(contains(glsl, "min(max(w_v, vec4(1.0)), vec4(0.0))")) << "GLSL's clamp is undefined for crossed bounds";
  // GLSL's `<` takes scalars only, and its `==` on vectors gives a single bool, so results per
  // component need lessThan and equal.
  EXPECT_TRUE(contains(glsl, "lessThan(w_v, w_lo)")) << glsl;
  EXPECT_TRUE(contains(glsl, "equal(w_v, w_lo)")) << glsl;
  // With a boolean selector, mix takes its second argument where the selector is true, the same
  // argument order as WGSL's select.
  EXPECT_TRUE(contains(glsl, "mix(w_v, w_lo, w_lt)")) << glsl;
  // The cast to uint comes before min, so one comparison covers both ends: -1 turns into
  // 4294967295 and is cut to 2, the last index of the three elements.
  EXPECT_TRUE(contains(glsl, "w_a[min(uint(w_i), 2u)]")) << "a runtime index stays in bounds";
  EXPECT_TRUE(contains(glsl, "float(7u)")) << glsl;
  EXPECT_TRUE(contains(glsl, "((w_material < 1.0) && (w_i > 0))")) << "names before '<' are compared, not templated";
}

TEST(WgslSemantics, ZeroValuesAndLiteralsAreExact) {
  const auto entries = entries_of(std::string(kFragmentHead) +
                                  "\n  var m: mat4x4<f32>;\n  var a: array<vec2<i32>, 2>;\n"
                                  "  let big: u32 = 0xFFFFFFFFu;\n  let least: i32 = -2147483648;\n"
                                  "  let tiny: f32 = 1e-7;\n  let third: f32 = 1.0 / 3.0;\n"
                                  "  return m[0] + vec4<f32>(f32(a[1].x), f32(big), f32(least), tiny + third);\n}");
  const std::string& glsl = entry(entries, "f").glsl;
  // Both variables are declared without a value, which WGSL defines as zero; GLSL would leave them
  // undefined, so the zeros have to be written out, element by element for the array.
  EXPECT_TRUE(contains(glsl, "mat4 w_m = mat4(0.0);")) << glsl;
  EXPECT_TRUE(contains(glsl, "ivec2 w_a[2] = ivec2[2](ivec2(0), ivec2(0));")) << glsl;
  EXPECT_TRUE(contains(glsl, "uint w_big = 4294967295u;")) << glsl;
  // GLSL reads a minus sign as an operator on a positive literal, and 2147483648 does not fit an
  // int, so the least value is built by a subtraction.
  EXPECT_TRUE(contains(glsl, "int w_least = (-2147483647 - 1);")) << glsl;
  EXPECT_TRUE(contains(glsl, "float w_tiny = 1e-07;")) << glsl;
  // Abstract arithmetic folds before the value becomes f32, as WGSL evaluates it.
  EXPECT_TRUE(contains(glsl, "float w_third = 0.33333334;")) << glsl;
}

TEST(WgslLayout, UniformSizesFollowWgslAndAgreeWithStd140) {
  const auto entries = entries_of(
      "struct A { v: vec3<f32>, f: f32, }\nstruct B { a: A, m: mat4x4<f32>, tail: vec2<f32>, pad: vec2<f32>, }\n"
      "@group(0) @binding(0) var<uniform> a: A;\n@group(0) @binding(1) var<uniform> b: B;\n"
      "@group(0) @binding(2) var<uniform> c: array<vec4<f32>, 3>;\n@group(0) @binding(3) var<uniform> d: vec3<f32>;\n"
      "@fragment fn f() -> @location(0) vec4<f32> { return vec4<f32>(a.f + b.a.f + c[0].x + d.x); }");
  const EntryPoint& f = entry(entries, "f");
  ASSERT_EQ(f.bindings.size(), 4u);
  // A holds a vec3 of 12 bytes, and `f` fits right behind it at byte 12, which makes 16. B places
  // A at 0, the matrix at 16, `tail` at 80 and `pad` at 88, and so ends at 96. The array is 3
  // times 16 bytes.
  EXPECT_EQ(f.bindings[0].uniform_size, 16u);
  EXPECT_EQ(f.bindings[1].uniform_size, 96u);
  EXPECT_EQ(f.bindings[2].uniform_size, 48u);
  // A bare vec3 keeps its size of 12, although its alignment is 16: a size is rounded up for
  // structs and not for vectors.
  EXPECT_EQ(f.bindings[3].uniform_size, 12u);
}

}  // namespace
}  // namespace loam::wgsl
