/*
 * Translates small WGSL modules to DXBC and takes the resulting containers apart by hand, so the
 * encoder is checked against the binary format and not against its own reader. The helpers build
 * on each other: `word_at` reads one word, `chunk` finds a part of the container, `signature` and
 * `instructions` split that part into records, and `with_opcode` filters them. Most tests get
 * their containers from `translated`; the checksum test uses two embedded ones made by another
 * compiler. The tests share no mutable state. Words are read in host order, so the helpers need a
 * little-endian machine.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "gpu/wgsl/dxbc_container.h"
#include "gpu/wgsl/translate.h"

namespace loam::wgsl {
namespace {

// Two digits make a byte: "4458" gives 0x44, 0x58. A lone last digit is dropped by the loop
// condition, and a pair that doesn't start with a hex digit makes `std::stoi` throw.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Copying avoids a misaligned or wrongly typed read. Nothing checks the range, so the caller must
// make sure that `at + 4` lies within the bytes.
std::uint32_t word_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

// Two vertex shaders compiled by Wine's d3dcompiler_47 (vs_5_0): their sizes past the checksum field
// leave 12 and 56 bytes for the last block, the two ways the length is stored.
constexpr std::string_view kCompiledShort =
    "44584243418680aa604272b77a5b49d2d5122f9c010000006001000004000000300000006400000098000000000100004953474e2c000000"
    "010000000800000020000000000000000000000003000000000000000f0f0000504f534954494f4e00ababab4f53474e2c00000001000000"
    "0800000020000000000000000100000003000000000000000f00000053565f506f736974696f6e005244454660000000000000003c000000"
    "000000003c0000000005feff000000003c000000524431313c000000180000002000000028000000240000000c00000000000000766b6433"
    "642d73686164657220312e362028676974203165616637333134376364332900534844525800000050000100160000005f000003f2101000"
    "0000000067000004f22010000000000001000000680000020100000036000005f200100000000000461e10000000000036000005f2201000"
    "00000000460e1000000000003e000001";
// With 56 bytes in a 64-byte block only 8 are left, too few for both a padding byte and the
// length, so the padding spills into one more block. The 12 bytes of the short container leave
// room for both.
constexpr std::string_view kCompiledLong =
    "445842432dbfeb44eb48daf8a24c93886dd7251d010000008c010000040000003000000090000000c40000002c0100004953474e58000000"
    "010000000800000020000000000000000000000003000000000000000f0f0000535353535353535353535353535353535353535353535353"
    "535353535353535353535353535353535353535353535353535353535300abab4f53474e2c00000001000000080000002000000000000000"
    "0100000003000000000000000f00000053565f506f736974696f6e005244454660000000000000003c000000000000003c0000000005feff"
    "000000003c000000524431313c000000180000002000000028000000240000000c00000000000000766b6433642d73686164657220312e36"
    "2028676974203165616637333134376364332900534844525800000050000100160000005f000003f21010000000000067000004f2201000"
    "0000000001000000680000020100000036000005f200100000000000461e10000000000036000005f220100000000000460e100000000000"
    "3e000001";

TEST(DxbcChecksum, MatchesTheRuntimesOnCompiledContainers) {
  for (const std::string_view hex : {kCompiledShort, kCompiledLong}) {
    const std::vector<std::uint8_t> blob = from_hex(hex);
    // The blob still holds its stored checksum in bytes 4 to 19, so the sums can agree only if
    // that field is left out of the calculation.
    const std::array<std::uint32_t, 4> sum = dxbc::checksum(blob);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(sum[i], word_at(blob, 4 + 4 * i)) << blob.size() << " bytes, word " << i;
    // The container's own bytes are all covered: one bit changed past the checksum changes it.
    std::vector<std::uint8_t> changed = blob;
    // The last byte is the furthest from the header, so a sum that ignored the final, partly
    // filled block would be caught.
    changed.back() ^= 1;
    EXPECT_NE(dxbc::checksum(changed), sum);
  }
}

// One row of a signature chunk. The tests fill it by position, so {"SV_VertexID", 0, 6, 1, 30,
// 0x1} means semantic index 0, system value 6, component type 1, register 30 and the x component.
struct Element {
  std::string semantic;
  std::uint32_t index = 0;
  std::uint32_t system_value = 0;
  std::uint32_t component_type = 0;
  std::uint32_t reg = 0;
  std::uint32_t mask = 0;
  bool operator==(const Element&) const = default;
};

// Finds the first chunk with a four-character code. The count is at byte 28 and a table of offsets
// follows from byte 32. The returned span leaves out the chunk's code and size and points into
// `dxbc`, so the vector must outlive it.
std::span<const std::uint8_t> chunk(const std::vector<std::uint8_t>& dxbc, std::string_view code) {
  const std::uint32_t count = word_at(dxbc, 28);
  for (std::uint32_t i = 0; i < count; ++i) {
    // Offsets count from the start of the container: the entry for the third chunk is at byte 40,
    // and its value is used without any base.
    const std::uint32_t at = word_at(dxbc, 32 + 4 * i);
    if (std::string_view(reinterpret_cast<const char*>(dxbc.data() + at), 4) == code)
      return std::span(dxbc).subspan(at + 8, word_at(dxbc, at + 4));
  }
  ADD_FAILURE() << "no chunk " << code;
  return {};
}

std::vector<Element> signature(const std::vector<std::uint8_t>& dxbc, std::string_view code) {
  const std::span<const std::uint8_t> c = chunk(dxbc, code);
  std::vector<Element> out;
  for (std::uint32_t i = 0; i < word_at(c, 0); ++i) {
    // The rows follow an 8-byte header and take 24 bytes each, so row 1 starts at byte 32.
    const std::size_t e = 8 + 24 * i;
    // The first word of a row is the offset of a null-terminated name, counted from the start of
    // the payload and not from the row. Only the low byte of the last word is the component mask;
    // the byte above it holds a second mask, which is cut off.
    out.push_back(Element{reinterpret_cast<const char*>(c.data() + word_at(c, e)), word_at(c, e + 4), word_at(c, e + 8),
                          word_at(c, e + 12), word_at(c, e + 16), word_at(c, e + 20) & 0xFF});
  }
  return out;
}

// The instructions of the shader chunk, as (opcode, words); their lengths must walk to its end.
std::vector<std::vector<std::uint32_t>> instructions(const std::vector<std::uint8_t>& dxbc) {
  const std::span<const std::uint8_t> shex = chunk(dxbc, "SHEX");
  std::vector<std::uint32_t> words(shex.size() / 4);
  std::memcpy(words.data(), shex.data(), words.size() * 4);
  // Word 0 is the version and word 1 the length in words, both included, which is why the walk
  // starts at word 2.
  EXPECT_EQ(words.at(1), words.size());
  std::vector<std::vector<std::uint32_t>> out;
  std::size_t at = 2;
  while (at < words.size()) {
    const std::uint32_t op = words[at] & 0x7FF;
    // An ordinary token keeps its length in seven bits, at most 127 words. Opcode 53, a custom
    // data block, can be longer and stores its full length in the next word.
    const std::size_t length = op == 53 ? words[at + 1] : (words[at] >> 24) & 0x7F;
    // A zero length would keep the loop on the same word for ever, and one that is too long would
    // build a range past the end of the vector.
    if (length == 0 || at + length > words.size()) {
      ADD_FAILURE() << "instruction " << op << " at word " << at << " runs past the chunk";
      break;
    }
    out.emplace_back(words.begin() + static_cast<std::ptrdiff_t>(at),
                     words.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  }
  return out;
}

// After `ret` or `break` only the end of a block may come: SPIR-V, which the runtime translates to,
// takes no instruction after a block's terminator.
void expect_blocks_end_at_terminators(const std::vector<std::vector<std::uint32_t>>& code) {
  for (std::size_t i = 1; i < code.size(); ++i) {
    // The low 11 bits are the opcode: 62 is `ret` and 2 is `break`. The opcodes accepted after
    // them are 18 `else`, 21 `endif` and 22 `endloop`; code with a `switch` would need its own
    // closing opcodes added.
    const std::uint32_t before = code[i - 1][0] & 0x7FF;
    const std::uint32_t op = code[i][0] & 0x7FF;
    if (before == 62 || before == 2) {
      EXPECT_TRUE(op == 18 || op == 21 || op == 22) << "opcode " << op << " at " << i;
    }
  }
  ASSERT_FALSE(code.empty());
  // The program itself must finish with `ret`, not just with a closed block.
  EXPECT_EQ(code.back()[0] & 0x7FF, 62u);
}

// Returns whole instructions in program order, so index 0 of a result is still the opcode token
// and the operands keep their positions.
std::vector<std::vector<std::uint32_t>> with_opcode(const std::vector<std::vector<std::uint32_t>>& list,
                                                    std::uint32_t op) {
  std::vector<std::vector<std::uint32_t>> out;
  for (const auto& i : list) {
    if ((i[0] & 0x7FF) == op) out.push_back(i);
  }
  return out;
}

std::vector<EntryPoint> translated(std::string_view text) {
  auto result = translate("t.wgsl", text);
  // The message is evaluated only on failure, when the result does hold an error. The caller then
  // gets an empty list, which is why the tests assert the size before they index it.
  EXPECT_TRUE(result) << result.error().to_string();
  return result ? std::move(*result) : std::vector<EntryPoint>{};
}

// The vertex parameters are declared with location 1 before location 0, and `Between` skips
// location 1, so the signature test can tell registers derived from locations from registers dealt
// out in declaration order.
constexpr std::string_view kStages = R"(
struct Between {
  @builtin(position) position: vec4<f32>,
  @location(0) uv: vec2<f32>,
  @location(2) @interpolate(flat) layer: u32,
}
@vertex
fn vertex(@location(1) p: vec3<f32>, @location(0) light: u32, @builtin(vertex_index) index: u32) -> Between {
  var out: Between;
  out.position = vec4<f32>(p, f32(index));
  out.uv = p.xy;
  out.layer = light;
  return out;
}
@fragment
fn fragment(in: Between) -> @location(1) vec4<f32> {
  return vec4<f32>(in.uv, in.position.z, f32(in.layer));
}
)";

TEST(DxbcSignatures, NameEveryStageValueByTheBindingRules) {
  const std::vector<EntryPoint> entries = translated(kStages);
  ASSERT_EQ(entries.size(), 2u);
  const std::vector<std::uint8_t>& vs = entries[0].dxbc;
  const std::vector<std::uint8_t>& ps = entries[1].dxbc;
  // The vertex inputs use their location as register, so `light` comes first in register 0
  // although it is declared second. Component type 1 is an unsigned integer and 3 a float; mask
  // 0x7 covers the three components of `p`.
  EXPECT_EQ(signature(vs, "ISGN"),
            (std::vector<Element>{
                {"TEXCOORD", 0, 0, 1, 0, 0x1}, {"TEXCOORD", 1, 0, 3, 1, 0x7}, {"SV_VertexID", 0, 6, 1, 30, 0x1}}));
  // Position takes register 0 and each location moves up by one: location 0 is in register 1 and
  // location 2 in register 3, with register 2 left free. Both stages are held to the same rows
  // because values pass between them by register.
  const std::vector<Element> between = {
      {"SV_Position", 0, 1, 3, 0, 0xF}, {"TEXCOORD", 0, 0, 3, 1, 0x3}, {"TEXCOORD", 2, 0, 1, 3, 0x1}};
  EXPECT_EQ(signature(vs, "OSGN"), between);
  EXPECT_EQ(signature(ps, "ISGN"), between);
  // The output's location gives both the semantic index and the register, so location 1 alone
  // yields target 1 and not target 0.
  EXPECT_EQ(signature(ps, "OSGN"), (std::vector<Element>{{"SV_Target", 1, 0, 3, 1, 0xF}}));
  // Version tokens: vs_5_1 and ps_5_1.
  EXPECT_EQ(word_at(chunk(vs, "SHEX"), 0), 0x00010051u);
  EXPECT_EQ(word_at(chunk(ps, "SHEX"), 0), 0x00000051u);
  // The flat integer is read without interpolation (constant), the rest linearly.
  std::vector<std::uint32_t> modes;
  // Opcode 98 declares a plain pixel input, with the interpolation mode in the bits from 11 up.
  // The position has a declaration of another kind, so only `uv` and `layer` show up.
  for (const auto& i : with_opcode(instructions(ps), 98)) modes.push_back((i[0] >> 11) & 0xF);
  EXPECT_EQ(modes, (std::vector<std::uint32_t>{2, 1}));
  for (const EntryPoint& e : entries) {
    expect_blocks_end_at_terminators(instructions(e.dxbc));
    // The word at byte 24 is the total size of the container.
    EXPECT_EQ(word_at(e.dxbc, 24), e.dxbc.size()) << e.name;
    const std::array<std::uint32_t, 4> sum = dxbc::checksum(e.dxbc);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(sum[i], word_at(e.dxbc, 4 + 4 * i)) << e.name;
  }
}

TEST(DxbcDeclarations, PlaceEachResourceInItsGroupsSpaceAtItsBinding) {
  const std::vector<EntryPoint> entries = translated(R"(
struct Light { colour: vec3<f32>, strength: f32, }
@group(0) @binding(3) var<uniform> lights: array<vec4<f32>, 8>;
@group(2) @binding(1) var atlas: texture_2d<f32>;
@group(2) @binding(4) var atlas_sampler: sampler;
@group(1) @binding(0) var sky: texture_cube<f32>;
@group(1) @binding(5) var<uniform> light: Light;
@group(3) @binding(0) var ids: texture_2d<u32>;
@fragment
fn fragment(@location(0) uv: vec2<f32>, @location(1) @interpolate(flat) i: u32) -> @location(0) vec4<f32> {
  let id: vec4<u32> = textureLoad(ids, vec2<i32>(0, 0), 0);
  let base: vec4<f32> = textureSample(atlas, atlas_sampler, uv) + textureSampleLevel(sky, atlas_sampler, vec3<f32>(uv, 1.0), 0.0);
  return base * lights[i] * light.strength + vec4<f32>(light.colour, f32(id.x));
}
)");
  ASSERT_EQ(entries.size(), 1u);
  const EntryPoint& e = entries[0];
  // The register number is the binding and the space is the group, so group 2 binding 4 becomes
  // sampler register 4 in space 2. The rows are ordered by group and then binding, not as the WGSL
  // declares them.
  std::vector<D3dBinding> expected = {
      {0, 3, RegisterClass::B, 3, 0, BindingKind::Uniform}, {1, 0, RegisterClass::T, 0, 1, BindingKind::Texture},
      {1, 5, RegisterClass::B, 5, 1, BindingKind::Uniform}, {2, 1, RegisterClass::T, 1, 2, BindingKind::Texture},
      {2, 4, RegisterClass::S, 4, 2, BindingKind::Sampler}, {3, 0, RegisterClass::T, 0, 3, BindingKind::Texture}};
  EXPECT_EQ(e.d3d_bindings, expected);
  const auto code = instructions(e.dxbc);
  // dcl_constantbuffer CBn[b:b][rows], space=g: range ID, lower and upper bound, size, space.
  struct Range {
    std::uint32_t lower, upper, extra, space;
    bool operator==(const Range&) const = default;
  };
  std::vector<Range> buffers;
  // Sizes count 16-byte rows: the array of eight vectors takes 8, while `Light` needs 1 because
  // `strength` fits behind the three floats of `colour`.
  for (const auto& i : with_opcode(code, 89)) buffers.push_back({i[3], i[4], i[5], i[6]});
  EXPECT_EQ(buffers, (std::vector<Range>{{3, 3, 8, 0}, {5, 5, 1, 1}}));
  // dcl_resource: dimension (3 2D, 6 cube) in the opcode, return type per component (5 float, 4 uint).
  std::vector<Range> textures;
  // The struct is reused with other meanings: `upper` holds the dimension and `extra` the return
  // type of the first component.
  for (const auto& i : with_opcode(code, 88)) textures.push_back({i[3], (i[0] >> 11) & 0x1F, i[5] & 0xF, i[6]});
  // Each texture sits in a space of its own, so sorting by space gives one definite order and the
  // test doesn't depend on the order of declaration.
  std::sort(textures.begin(), textures.end(), [](auto& a, auto& b) { return a.space < b.space; });
  EXPECT_EQ(textures, (std::vector<Range>{{0, 6, 5, 1}, {1, 3, 5, 2}, {0, 3, 4, 3}}));
  const auto samplers = with_opcode(code, 90);
  // Two texture calls share the sampler, yet it is declared once.
  ASSERT_EQ(samplers.size(), 1u);
  EXPECT_EQ(samplers[0][3], 4u);
  // A sampler declaration has no size or type word, so its space is at index 5 and not at 6 as for
  // the other two classes.
  EXPECT_EQ(samplers[0][5], 2u);
  // Range IDs are distinct within each class.
  std::set<std::uint32_t> ids;
  for (const auto& i : with_opcode(code, 88)) EXPECT_TRUE(ids.insert(i[2]).second);
}

TEST(DxbcArrays, ConstantTablesGoToTheImmediateBufferAndLocalOnesToIndexableTemps) {
  const std::vector<EntryPoint> entries = translated(R"(
const CORNERS: array<vec2<f32>, 3> = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
@vertex
fn vertex(@builtin(vertex_index) index: u32) -> @builtin(position) vec4<f32> {
  var depths = array<f32, 2>(0.25, 0.75);
  return vec4<f32>(CORNERS[index], depths[index], 1.0);
}
)");
  ASSERT_EQ(entries.size(), 1u);
  const auto code = instructions(entries[0].dxbc);
  const auto icb = with_opcode(code, 53);
  ASSERT_EQ(icb.size(), 1u);
  // Its class (immediate constant buffer), then one four-word row per element.
  EXPECT_EQ((icb[0][0] >> 11), 3u);
  // Two header words and three rows of four; each `vec2` is padded to a full row.
  ASSERT_EQ(icb[0].size(), 2u + 12u);
  // Skips the two header words and the four of the first row, which lands on the x of the second
  // corner.
  const float second_x = std::bit_cast<float>(icb[0][2 + 4]);
  EXPECT_EQ(second_x, 3.0f);
  const auto indexable = with_opcode(code, 105);
  ASSERT_EQ(indexable.size(), 1u);
  EXPECT_EQ(indexable[0][2], 2u);  // rows
}

TEST(DxbcControlFlow, InlinedEarlyReturnsLeaveNoCodeAfterABlocksEnd) {
  const std::vector<EntryPoint> entries = translated(R"(
fn decode(c: f32) -> f32 {
  if c <= 0.04045 {
    return c / 12.92;
  }
  return c * 2.0;
}
fn first_above(limit: f32) -> f32 {
  for (var i: i32 = 0; i < 8; i++) {
    if f32(i) > limit {
      return f32(i);
    }
  }
  return -1.0;
}
@fragment
fn fragment(@location(0) v: vec4<f32>) -> @location(0) vec4<f32> {
  if v.x > 0.5 {
    return vec4<f32>(decode(v.y));
  }
  return vec4<f32>(decode(v.x), first_above(v.z), 0.0, 1.0);
}
)");
  ASSERT_EQ(entries.size(), 1u);
  const auto code = instructions(entries[0].dxbc);
  expect_blocks_end_at_terminators(code);
  // Each inlined body with an early return runs once inside a loop it breaks out of.
  EXPECT_EQ(with_opcode(code, 48).size(), 4u);
  // Four loops open and four close: `decode` is inlined twice and `first_above` once, each in a
  // wrapper loop, and the fourth is the `for` loop inside `first_above`.
  EXPECT_EQ(with_opcode(code, 22).size(), 4u);
}

TEST(DxbcRefusal, AnUnsupportedConstructNamesItsPlace) {
  // Calls `translate` directly, because `translated` would record the expected refusal as a
  // failure. The target is indexed by a value known only at run time.
  const auto result = translate("t.wgsl", R"(
@fragment
fn fragment(@location(0) @interpolate(flat) i: u32) -> @location(0) vec4<f32> {
  var values = array<f32, 2>(0.25, 0.75);
  values[i] = 1.0;
  return vec4<f32>(values[0]);
}
)");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "t.wgsl:5:3: error: Direct3D: this assignment target is not supported");
}

}  // namespace
}  // namespace loam::wgsl
