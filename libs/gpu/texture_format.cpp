/*
 * Answers questions about texture formats from one constant table indexed by the enumeration's
 * value. Most queries go through info() to reach a row, and the yes-or-no ones through has() to
 * test a flag bit; the name lookup walks the table the other way, from row back to enumerator.
 * Everything therefore rests on the rows standing in exactly the enumeration's order, and the sRGB
 * pairing also on each sRGB row coming right after its linear one. The code keeps no mutable
 * state, so the functions can be called from several threads at once.
 */
#include "gpu/texture_format.h"

#include <array>

namespace loam::gpu {
namespace {

// The flags are separate bits of one byte, combined with |: Bgra8UnormSrgb has 1 + 2 + 4 = 7. This
// one covers colour attachments only, so depth and stencil rows don't carry it.
constexpr std::uint8_t kRenderable = 1;
// In the table this comes only together with kRenderable. Integer formats and the 32-bit float
// ones are renderable but not blendable.
constexpr std::uint8_t kBlendable = 2;
// Marks the second row of a linear and sRGB pair; texture_format_srgb_pair relies on it to tell
// which way to step.
constexpr std::uint8_t kSrgb = 4;
// A combined depth and stencil row sets both this and kStencil, 8 + 16 = 24.
constexpr std::uint8_t kDepth = 8;
constexpr std::uint8_t kStencil = 16;
// Set on exactly those rows whose block is larger than one texel.
constexpr std::uint8_t kCompressed = 32;

// One table row. The table's length is fixed by kTextureFormatCount: a row too many does not
// compile, but a missing one leaves a zeroed row at the end and, if it was left out of the middle,
// shifts the later formats onto the wrong data.
struct FormatInfo {
  // The lower-case, hyphenated WebGPU spelling, not the enumerator's; it has to be unique, as the
  // lookup by name returns the first match.
  std::string_view name;
  // Bytes in one block, which is one texel for uncompressed formats. It is 0 for Depth24Plus and
  // the two combined depth and stencil formats, which have no single fixed size to copy by, so a
  // row pitch computed from it would also be 0.
  std::uint32_t block_bytes;
  // Block size in texels, 1 x 1 unless compressed. Width and height can differ, as in ASTC 10x5.
  std::uint32_t block_width;
  std::uint32_t block_height;
  // One type for the whole format: the combined depth and stencil rows say Depth, and Stencil8
  // alone says Uint.
  TextureSampleType sample_type;
  std::uint8_t flags;
};

// One row per format, in enumeration order. Renderable and blendable mean "without optional
// features": the device never enables any.
constexpr std::array<FormatInfo, kTextureFormatCount> kFormats{{
    {"r8unorm", 1, 1, 1, TextureSampleType::Float, kRenderable | kBlendable},                  // R8Unorm
    {"r8snorm", 1, 1, 1, TextureSampleType::Float, 0},                                         // R8Snorm
    {"r8uint", 1, 1, 1, TextureSampleType::Uint, kRenderable},                                 // R8Uint
    {"r8sint", 1, 1, 1, TextureSampleType::Sint, kRenderable},                                 // R8Sint
    {"r16unorm", 2, 1, 1, TextureSampleType::Float, 0},                                        // R16Unorm
    {"r16snorm", 2, 1, 1, TextureSampleType::Float, 0},                                        // R16Snorm
    {"r16uint", 2, 1, 1, TextureSampleType::Uint, kRenderable},                                // R16Uint
    {"r16sint", 2, 1, 1, TextureSampleType::Sint, kRenderable},                                // R16Sint
    {"r16float", 2, 1, 1, TextureSampleType::Float, kRenderable | kBlendable},                 // R16Float
    {"rg8unorm", 2, 1, 1, TextureSampleType::Float, kRenderable | kBlendable},                 // Rg8Unorm
    {"rg8snorm", 2, 1, 1, TextureSampleType::Float, 0},                                        // Rg8Snorm
    {"rg8uint", 2, 1, 1, TextureSampleType::Uint, kRenderable},                                // Rg8Uint
    {"rg8sint", 2, 1, 1, TextureSampleType::Sint, kRenderable},                                // Rg8Sint
    {"r32uint", 4, 1, 1, TextureSampleType::Uint, kRenderable},                                // R32Uint
    {"r32sint", 4, 1, 1, TextureSampleType::Sint, kRenderable},                                // R32Sint
    {"r32float", 4, 1, 1, TextureSampleType::UnfilterableFloat, kRenderable},                  // R32Float
    {"rg16unorm", 4, 1, 1, TextureSampleType::Float, 0},                                       // Rg16Unorm
    {"rg16snorm", 4, 1, 1, TextureSampleType::Float, 0},                                       // Rg16Snorm
    {"rg16uint", 4, 1, 1, TextureSampleType::Uint, kRenderable},                               // Rg16Uint
    {"rg16sint", 4, 1, 1, TextureSampleType::Sint, kRenderable},                               // Rg16Sint
    {"rg16float", 4, 1, 1, TextureSampleType::Float, kRenderable | kBlendable},                // Rg16Float
    {"rgba8unorm", 4, 1, 1, TextureSampleType::Float, kRenderable | kBlendable},               // Rgba8Unorm
    {"rgba8unorm-srgb", 4, 1, 1, TextureSampleType::Float, kRenderable | kBlendable | kSrgb},  // Rgba8UnormSrgb
    {"rgba8snorm", 4, 1, 1, TextureSampleType::Float, 0},                                      // Rgba8Snorm
    {"rgba8uint", 4, 1, 1, TextureSampleType::Uint, kRenderable},                              // Rgba8Uint
    {"rgba8sint", 4, 1, 1, TextureSampleType::Sint, kRenderable},                              // Rgba8Sint
    {"bgra8unorm", 4, 1, 1, TextureSampleType::Float, kRenderable | kBlendable},               // Bgra8Unorm
    {"bgra8unorm-srgb", 4, 1, 1, TextureSampleType::Float, kRenderable | kBlendable | kSrgb},  // Bgra8UnormSrgb
    {"rgb9e5ufloat", 4, 1, 1, TextureSampleType::Float, 0},                                    // Rgb9e5Ufloat
    {"rgb10a2uint", 4, 1, 1, TextureSampleType::Uint, kRenderable},                            // Rgb10a2Uint
    {"rgb10a2unorm", 4, 1, 1, TextureSampleType::Float, kRenderable | kBlendable},             // Rgb10a2Unorm
    {"rg11b10ufloat", 4, 1, 1, TextureSampleType::Float, 0},                                   // Rg11b10Ufloat
    {"rg32uint", 8, 1, 1, TextureSampleType::Uint, kRenderable},                               // Rg32Uint
    {"rg32sint", 8, 1, 1, TextureSampleType::Sint, kRenderable},                               // Rg32Sint
    {"rg32float", 8, 1, 1, TextureSampleType::UnfilterableFloat, kRenderable},                 // Rg32Float
    {"rgba16unorm", 8, 1, 1, TextureSampleType::Float, 0},                                     // Rgba16Unorm
    {"rgba16snorm", 8, 1, 1, TextureSampleType::Float, 0},                                     // Rgba16Snorm
    {"rgba16uint", 8, 1, 1, TextureSampleType::Uint, kRenderable},                             // Rgba16Uint
    {"rgba16sint", 8, 1, 1, TextureSampleType::Sint, kRenderable},                             // Rgba16Sint
    {"rgba16float", 8, 1, 1, TextureSampleType::Float, kRenderable | kBlendable},              // Rgba16Float
    {"rgba32uint", 16, 1, 1, TextureSampleType::Uint, kRenderable},                            // Rgba32Uint
    {"rgba32sint", 16, 1, 1, TextureSampleType::Sint, kRenderable},                            // Rgba32Sint
    {"rgba32float", 16, 1, 1, TextureSampleType::UnfilterableFloat, kRenderable},              // Rgba32Float
    {"stencil8", 1, 1, 1, TextureSampleType::Uint, kStencil},                                  // Stencil8
    {"depth16unorm", 2, 1, 1, TextureSampleType::Depth, kDepth},                               // Depth16Unorm
    {"depth24plus", 0, 1, 1, TextureSampleType::Depth, kDepth},                                // Depth24Plus
    {"depth24plus-stencil8", 0, 1, 1, TextureSampleType::Depth, kDepth | kStencil},            // Depth24PlusStencil8
    {"depth32float", 4, 1, 1, TextureSampleType::Depth, kDepth},                               // Depth32Float
    {"depth32float-stencil8", 0, 1, 1, TextureSampleType::Depth, kDepth | kStencil},           // Depth32FloatStencil8
    {"bc1-rgba-unorm", 8, 4, 4, TextureSampleType::Float, kCompressed},                        // Bc1RgbaUnorm
    {"bc1-rgba-unorm-srgb", 8, 4, 4, TextureSampleType::Float, kCompressed | kSrgb},           // Bc1RgbaUnormSrgb
    {"bc2-rgba-unorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                       // Bc2RgbaUnorm
    {"bc2-rgba-unorm-srgb", 16, 4, 4, TextureSampleType::Float, kCompressed | kSrgb},          // Bc2RgbaUnormSrgb
    {"bc3-rgba-unorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                       // Bc3RgbaUnorm
    {"bc3-rgba-unorm-srgb", 16, 4, 4, TextureSampleType::Float, kCompressed | kSrgb},          // Bc3RgbaUnormSrgb
    {"bc4-r-unorm", 8, 4, 4, TextureSampleType::Float, kCompressed},                           // Bc4RUnorm
    {"bc4-r-snorm", 8, 4, 4, TextureSampleType::Float, kCompressed},                           // Bc4RSnorm
    {"bc5-rg-unorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                         // Bc5RgUnorm
    {"bc5-rg-snorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                         // Bc5RgSnorm
    {"bc6h-rgb-ufloat", 16, 4, 4, TextureSampleType::Float, kCompressed},                      // Bc6hRgbUfloat
    {"bc6h-rgb-float", 16, 4, 4, TextureSampleType::Float, kCompressed},                       // Bc6hRgbFloat
    {"bc7-rgba-unorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                       // Bc7RgbaUnorm
    {"bc7-rgba-unorm-srgb", 16, 4, 4, TextureSampleType::Float, kCompressed | kSrgb},          // Bc7RgbaUnormSrgb
    {"etc2-rgb8unorm", 8, 4, 4, TextureSampleType::Float, kCompressed},                        // Etc2Rgb8Unorm
    {"etc2-rgb8unorm-srgb", 8, 4, 4, TextureSampleType::Float, kCompressed | kSrgb},           // Etc2Rgb8UnormSrgb
    {"etc2-rgb8a1unorm", 8, 4, 4, TextureSampleType::Float, kCompressed},                      // Etc2Rgb8a1Unorm
    {"etc2-rgb8a1unorm-srgb", 8, 4, 4, TextureSampleType::Float, kCompressed | kSrgb},         // Etc2Rgb8a1UnormSrgb
    {"etc2-rgba8unorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                      // Etc2Rgba8Unorm
    {"etc2-rgba8unorm-srgb", 16, 4, 4, TextureSampleType::Float, kCompressed | kSrgb},         // Etc2Rgba8UnormSrgb
    {"eac-r11unorm", 8, 4, 4, TextureSampleType::Float, kCompressed},                          // EacR11Unorm
    {"eac-r11snorm", 8, 4, 4, TextureSampleType::Float, kCompressed},                          // EacR11Snorm
    {"eac-rg11unorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                        // EacRg11Unorm
    {"eac-rg11snorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                        // EacRg11Snorm
    {"astc-4x4-unorm", 16, 4, 4, TextureSampleType::Float, kCompressed},                       // Astc4x4Unorm
    {"astc-4x4-unorm-srgb", 16, 4, 4, TextureSampleType::Float, kCompressed | kSrgb},          // Astc4x4UnormSrgb
    {"astc-5x4-unorm", 16, 5, 4, TextureSampleType::Float, kCompressed},                       // Astc5x4Unorm
    {"astc-5x4-unorm-srgb", 16, 5, 4, TextureSampleType::Float, kCompressed | kSrgb},          // Astc5x4UnormSrgb
    {"astc-5x5-unorm", 16, 5, 5, TextureSampleType::Float, kCompressed},                       // Astc5x5Unorm
    {"astc-5x5-unorm-srgb", 16, 5, 5, TextureSampleType::Float, kCompressed | kSrgb},          // Astc5x5UnormSrgb
    {"astc-6x5-unorm", 16, 6, 5, TextureSampleType::Float, kCompressed},                       // Astc6x5Unorm
    {"astc-6x5-unorm-srgb", 16, 6, 5, TextureSampleType::Float, kCompressed | kSrgb},          // Astc6x5UnormSrgb
    {"astc-6x6-unorm", 16, 6, 6, TextureSampleType::Float, kCompressed},                       // Astc6x6Unorm
    {"astc-6x6-unorm-srgb", 16, 6, 6, TextureSampleType::Float, kCompressed | kSrgb},          // Astc6x6UnormSrgb
    {"astc-8x5-unorm", 16, 8, 5, TextureSampleType::Float, kCompressed},                       // Astc8x5Unorm
    {"astc-8x5-unorm-srgb", 16, 8, 5, TextureSampleType::Float, kCompressed | kSrgb},          // Astc8x5UnormSrgb
    {"astc-8x6-unorm", 16, 8, 6, TextureSampleType::Float, kCompressed},                       // Astc8x6Unorm
    {"astc-8x6-unorm-srgb", 16, 8, 6, TextureSampleType::Float, kCompressed | kSrgb},          // Astc8x6UnormSrgb
    {"astc-8x8-unorm", 16, 8, 8, TextureSampleType::Float, kCompressed},                       // Astc8x8Unorm
    {"astc-8x8-unorm-srgb", 16, 8, 8, TextureSampleType::Float, kCompressed | kSrgb},          // Astc8x8UnormSrgb
    {"astc-10x5-unorm", 16, 10, 5, TextureSampleType::Float, kCompressed},                     // Astc10x5Unorm
    {"astc-10x5-unorm-srgb", 16, 10, 5, TextureSampleType::Float, kCompressed | kSrgb},        // Astc10x5UnormSrgb
    {"astc-10x6-unorm", 16, 10, 6, TextureSampleType::Float, kCompressed},                     // Astc10x6Unorm
    {"astc-10x6-unorm-srgb", 16, 10, 6, TextureSampleType::Float, kCompressed | kSrgb},        // Astc10x6UnormSrgb
    {"astc-10x8-unorm", 16, 10, 8, TextureSampleType::Float, kCompressed},                     // Astc10x8Unorm
    {"astc-10x8-unorm-srgb", 16, 10, 8, TextureSampleType::Float, kCompressed | kSrgb},        // Astc10x8UnormSrgb
    {"astc-10x10-unorm", 16, 10, 10, TextureSampleType::Float, kCompressed},                   // Astc10x10Unorm
    {"astc-10x10-unorm-srgb", 16, 10, 10, TextureSampleType::Float, kCompressed | kSrgb},      // Astc10x10UnormSrgb
    {"astc-12x10-unorm", 16, 12, 10, TextureSampleType::Float, kCompressed},                   // Astc12x10Unorm
    {"astc-12x10-unorm-srgb", 16, 12, 10, TextureSampleType::Float, kCompressed | kSrgb},      // Astc12x10UnormSrgb
    {"astc-12x12-unorm", 16, 12, 12, TextureSampleType::Float, kCompressed},                   // Astc12x12Unorm
    {"astc-12x12-unorm-srgb", 16, 12, 12, TextureSampleType::Float, kCompressed | kSrgb},      // Astc12x12UnormSrgb
}};

// The index is not checked, so the value has to be a real enumerator below kTextureFormatCount.
// The reference points into the constant table and stays valid for the whole run.
const FormatInfo& info(TextureFormat format) { return kFormats[static_cast<std::size_t>(format)]; }
// Meant for one flag at a time: with several bits in the mask, any one of them set would give
// true.
bool has(TextureFormat format, std::uint8_t flag) { return (info(format).flags & flag) != 0; }

}  // namespace

// The view refers to a string literal, so it can be kept without copying. Passing it to
// texture_format_from_name gives the same format back.
std::string_view texture_format_name(TextureFormat format) { return info(format).name; }

// The inverse of texture_format_name, by a linear search over about a hundred rows. The match is
// exact and case-sensitive: "rgba8unorm" is found, "Rgba8Unorm" is not.
std::optional<TextureFormat> texture_format_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kFormats.size(); ++i) {
    // The row number is the enumerator's value, so a cast is all that is needed.
    if (kFormats[i].name == name) return static_cast<TextureFormat>(i);
  }
  // An unknown name is an ordinary outcome that the caller has to handle.
  return std::nullopt;
}

// Covers compressed sRGB formats as well, such as Bc1RgbaUnormSrgb with 32 + 4 = 36.
bool texture_format_is_srgb(TextureFormat format) { return has(format, kSrgb); }

// Gives the other half of a linear and sRGB pair, in either direction, or nothing for a format
// without one. Applying it twice returns to the starting format. A row placed between the two
// halves would break the pairing.
std::optional<TextureFormat> texture_format_srgb_pair(TextureFormat format) {
  // Every sRGB format directly follows its linear twin in the table.
  const auto index = static_cast<std::size_t>(format);
  // Rgba8UnormSrgb is row 22, so this gives row 21, Rgba8Unorm. The first row is not sRGB, so the
  // subtraction cannot wrap below zero.
  if (has(format, kSrgb)) return static_cast<TextureFormat>(index - 1);
  // The bound is tested first, so a format in the last row never reads past the table. From
  // Rgba8Unorm, row 21, the next row has the flag and is the pair; from R8Snorm, row 1, the next
  // is R8Uint without it, so there is none.
  if (index + 1 < kFormats.size() && (kFormats[index + 1].flags & kSrgb) != 0) {
    return static_cast<TextureFormat>(index + 1);
  }
  return std::nullopt;
}

// True for the combined formats too, which also answer true for stencil.
bool texture_format_has_depth(TextureFormat format) { return has(format, kDepth); }
// Stencil8 is the one format with stencil and no depth.
bool texture_format_has_stencil(TextureFormat format) { return has(format, kStencil); }
// When true, sizes have to be counted in the blocks of texture_format_block, not in texels.
bool texture_format_is_compressed(TextureFormat format) { return has(format, kCompressed); }
// False for depth and stencil formats, which attach to a pass in another way, and for the snorm
// and 16-bit unorm ones.
bool texture_format_is_color_renderable(TextureFormat format) { return has(format, kRenderable); }
// True implies colour-renderable, but not the reverse: R32Float can be drawn to without blending.
bool texture_format_is_blendable(TextureFormat format) { return has(format, kBlendable); }
// Separates Float from UnfilterableFloat, so R32Float is not reported as something a linear
// sampler may filter.
TextureSampleType texture_format_sample_type(TextureFormat format) { return info(format).sample_type; }

// Gives what is needed to size an upload. For Bc1RgbaUnorm, 8 bytes per 4 x 4 block, a row of
// blocks 256 texels wide is 256 / 4 * 8 = 512 bytes and covers four texel rows.
TexelBlock texture_format_block(TextureFormat format) {
  const FormatInfo& f = info(format);
  // The byte count is passed on as it stands, including the 0 of the formats without a fixed size.
  return {f.block_bytes, f.block_width, f.block_height};
}

// Gives WebGPU's spelling of a sample type. The switch has no default, which lets a compiler warn
// when a new enumerator lacks a case.
std::string_view sample_type_name(TextureSampleType type) {
  switch (type) {
    case TextureSampleType::Float: return "float";
    case TextureSampleType::UnfilterableFloat: return "unfilterable-float";
    case TextureSampleType::Uint: return "uint";
    case TextureSampleType::Sint: return "sint";
    case TextureSampleType::Depth: return "depth";
  }
  // Reached only by a value that no case above names; it keeps the function returning a printable
  // string.
  return "?";
}

}  // namespace loam::gpu
