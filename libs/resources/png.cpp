/*
 * Decodes and encodes 8-bit RGBA images through libspng. Both decoding functions go through one
 * header check that enforces the size limits, and only then does `decode_rgba` allocate pixels.
 * Each call owns its own codec context, freed on every return path, and library error codes become
 * failed results.
 */
#include "resources/png.h"

#include <fmt/format.h>
#include <spng.h>

#include <cstdlib>
#include <memory>

#include "resources/client_archive.h"

namespace loam {

RgbaImage RgbaImage::blank(std::uint32_t width, std::uint32_t height) {
  // Zeroed bytes give transparent black. Widening `width` first keeps the product out of 32-bit
  // arithmetic, where 65536 x 65536 would wrap to 0.
  return RgbaImage{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0)};
}

namespace png {
namespace {

using Context = std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)>;

}  // namespace

namespace {

// Reads the header into `ctx` and checks the limits; the decoded RGBA size is the answer.
Result<std::size_t> open_checked(spng_ctx* ctx, std::span<const std::uint8_t> bytes, std::uint32_t max_side,
                                 std::uint64_t max_bytes, spng_ihdr& header) {
  // The second argument covers ancillary chunks, so a checksum mismatch there also fails the image
  // instead of dropping the chunk.
  spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_ERROR);
  spng_set_chunk_limits(ctx, kMaxResourceBytes, kMaxResourceBytes);
  // The context reads from `bytes` without copying, so the span must stay alive until decoding is
  // done. libspng returns 0 for success, hence the `if (int error = ...)` form.
  if (int error = spng_set_png_buffer(ctx, bytes.data(), bytes.size())) return fail(spng_strerror(error));
  if (int error = spng_get_ihdr(ctx, &header)) return fail(spng_strerror(error));
  if (header.width > max_side || header.height > max_side) {
    return fail(
        fmt::format("image of {}x{} pixels is larger than {} pixels a side", header.width, header.height, max_side));
  }
  std::size_t size = 0;
  if (int error = spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size)) return fail(spng_strerror(error));
  // At four bytes a pixel, 1024 x 1024 gives 4194304 bytes, so an image may pass the side limit
  // and still fail here.
  if (size > max_bytes) {
    return fail(fmt::format("image of {}x{} pixels exceeds {} decoded bytes", header.width, header.height, max_bytes));
  }
  return size;
}

}  // namespace

Result<RgbaImage> decode_rgba(std::span<const std::uint8_t> bytes, std::uint32_t max_side, std::uint64_t max_bytes) {
  Context ctx(spng_ctx_new(0), &spng_ctx_free);
  if (!ctx) return fail("cannot create PNG decoder");
  spng_ihdr header{};
  const std::size_t size = LOAM_TRY(open_checked(ctx.get(), bytes, max_side, max_bytes, header));
  RgbaImage image{header.width, header.height, std::vector<std::uint8_t>(size)};
  // `SPNG_DECODE_TRNS` applies the transparency chunk; without it, pixels made transparent that
  // way would come out opaque.
  if (int error = spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS)) {
    return fail(spng_strerror(error));
  }
  return image;
}

Result<ImageSize> decode_size(std::span<const std::uint8_t> bytes, std::uint32_t max_side, std::uint64_t max_bytes) {
  Context ctx(spng_ctx_new(0), &spng_ctx_free);
  if (!ctx) return fail("cannot create PNG decoder");
  spng_ihdr header{};
  LOAM_TRY(open_checked(ctx.get(), bytes, max_side, max_bytes, header));
  return ImageSize{header.width, header.height};
}

Result<std::vector<std::uint8_t>> encode_rgba(std::uint32_t width, std::uint32_t height,
                                              std::span<const std::uint8_t> rgba, EncodeOptions options) {
  // The encoder reads `rgba` by the header's dimensions, so the length must match exactly: 16 x 16
  // needs 1024 bytes.
  if (rgba.size() != std::size_t{width} * height * 4) return fail("PNG pixels do not match the image size");
  Context ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
  if (!ctx) return fail("cannot create PNG encoder");
  // Must be set before encoding starts, so that the output collects in memory for
  // `spng_get_png_buffer`.
  spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (options.fast_compression) spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
  if (options.adaptive_filters) spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_ALL);
  spng_ihdr header{};
  header.width = width;
  header.height = height;
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  if (int error = spng_set_ihdr(ctx.get(), &header)) return fail(spng_strerror(error));
  // `SPNG_FMT_PNG` means the pixels already have the layout the header declares, here 8-bit RGBA.
  // Finalizing writes the end chunk, which completes the file.
  if (int error = spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE)) {
    return fail(spng_strerror(error));
  }
  std::size_t size = 0;
  int error = 0;
  // Ownership of the buffer passes to the caller, and it comes from the C allocator, so
  // `std::free` releases it after the copy below.
  std::unique_ptr<void, decltype(&std::free)> buffer(spng_get_png_buffer(ctx.get(), &size, &error), &std::free);
  if (buffer == nullptr) return fail(spng_strerror(error));
  const auto* begin = static_cast<const std::uint8_t*>(buffer.get());
  return std::vector<std::uint8_t>(begin, begin + size);
}

}  // namespace png
}  // namespace loam
