#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace loam::gpu {

// WebGPU's texture formats, in the order of its format table.
enum class TextureFormat : std::uint8_t {
  R8Unorm,
  R8Snorm,
  R8Uint,
  R8Sint,
  R16Unorm,
  R16Snorm,
  R16Uint,
  R16Sint,
  R16Float,
  Rg8Unorm,
  Rg8Snorm,
  Rg8Uint,
  Rg8Sint,
  R32Uint,
  R32Sint,
  R32Float,
  Rg16Unorm,
  Rg16Snorm,
  Rg16Uint,
  Rg16Sint,
  Rg16Float,
  Rgba8Unorm,
  Rgba8UnormSrgb,
  Rgba8Snorm,
  Rgba8Uint,
  Rgba8Sint,
  Bgra8Unorm,
  Bgra8UnormSrgb,
  Rgb9e5Ufloat,
  Rgb10a2Uint,
  Rgb10a2Unorm,
  Rg11b10Ufloat,
  Rg32Uint,
  Rg32Sint,
  Rg32Float,
  Rgba16Unorm,
  Rgba16Snorm,
  Rgba16Uint,
  Rgba16Sint,
  Rgba16Float,
  Rgba32Uint,
  Rgba32Sint,
  Rgba32Float,
  Stencil8,
  Depth16Unorm,
  Depth24Plus,
  Depth24PlusStencil8,
  Depth32Float,
  Depth32FloatStencil8,
  Bc1RgbaUnorm,
  Bc1RgbaUnormSrgb,
  Bc2RgbaUnorm,
  Bc2RgbaUnormSrgb,
  Bc3RgbaUnorm,
  Bc3RgbaUnormSrgb,
  Bc4RUnorm,
  Bc4RSnorm,
  Bc5RgUnorm,
  Bc5RgSnorm,
  Bc6hRgbUfloat,
  Bc6hRgbFloat,
  Bc7RgbaUnorm,
  Bc7RgbaUnormSrgb,
  Etc2Rgb8Unorm,
  Etc2Rgb8UnormSrgb,
  Etc2Rgb8a1Unorm,
  Etc2Rgb8a1UnormSrgb,
  Etc2Rgba8Unorm,
  Etc2Rgba8UnormSrgb,
  EacR11Unorm,
  EacR11Snorm,
  EacRg11Unorm,
  EacRg11Snorm,
  Astc4x4Unorm,
  Astc4x4UnormSrgb,
  Astc5x4Unorm,
  Astc5x4UnormSrgb,
  Astc5x5Unorm,
  Astc5x5UnormSrgb,
  Astc6x5Unorm,
  Astc6x5UnormSrgb,
  Astc6x6Unorm,
  Astc6x6UnormSrgb,
  Astc8x5Unorm,
  Astc8x5UnormSrgb,
  Astc8x6Unorm,
  Astc8x6UnormSrgb,
  Astc8x8Unorm,
  Astc8x8UnormSrgb,
  Astc10x5Unorm,
  Astc10x5UnormSrgb,
  Astc10x6Unorm,
  Astc10x6UnormSrgb,
  Astc10x8Unorm,
  Astc10x8UnormSrgb,
  Astc10x10Unorm,
  Astc10x10UnormSrgb,
  Astc12x10Unorm,
  Astc12x10UnormSrgb,
  Astc12x12Unorm,
  Astc12x12UnormSrgb,
};

inline constexpr std::size_t kTextureFormatCount = static_cast<std::size_t>(TextureFormat::Astc12x12UnormSrgb) + 1;

// What a shader reads from a texture of a format.
enum class TextureSampleType : std::uint8_t { Float, UnfilterableFloat, Uint, Sint, Depth };

// The canonical WebGPU name ("bgra8unorm-srgb").
std::string_view texture_format_name(TextureFormat format);
std::optional<TextureFormat> texture_format_from_name(std::string_view name);

// True exactly for the sRGB-encoded formats; depth and stencil formats are not.
bool texture_format_is_srgb(TextureFormat format);
// The format with the sRGB encoding toggled, when the pair exists (rgba8unorm <-> rgba8unorm-srgb).
std::optional<TextureFormat> texture_format_srgb_pair(TextureFormat format);

bool texture_format_has_depth(TextureFormat format);
bool texture_format_has_stencil(TextureFormat format);
bool texture_format_is_compressed(TextureFormat format);
// Usable as a colour attachment without optional features.
bool texture_format_is_color_renderable(TextureFormat format);
bool texture_format_is_blendable(TextureFormat format);
TextureSampleType texture_format_sample_type(TextureFormat format);

// Bytes of one texel block and its size in texels (1 x 1 for uncompressed formats). Depth formats
// whose bytes the GPU keeps to itself (depth24plus and its stencil form) report 0.
struct TexelBlock {
  std::uint32_t bytes = 0;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};
TexelBlock texture_format_block(TextureFormat format);

std::string_view sample_type_name(TextureSampleType type);

}  // namespace loam::gpu
