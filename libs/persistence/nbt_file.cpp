#include "persistence/nbt_file.h"

#include <fmt/format.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "persistence/nbt.h"

namespace loam::nbt_file {
namespace {

constexpr std::size_t kReadLimit = kMaxDecodedBytes + 1;  // one past the cap, to notice a longer input

std::unexpected<Error> cannot_decompress(Error cause) {
  return std::unexpected(std::move(cause).context("cannot decompress NBT"));
}

std::unexpected<Error> over_limit() {
  return fail(fmt::format("decompressed NBT exceeds the {}-byte limit", kMaxDecodedBytes));
}

// DEFLATE cannot expand its input further than this (a run of the longest match in one-bit codes), so
// the output of a stream of known length is bounded well below the read limit.
constexpr std::size_t kDeflateMaxRatio = 1032;

// The most a single stream of `compressed` bytes can decode to, with room for the wrappers' headers.
std::size_t most_output_of(std::uint64_t compressed) {
  if (compressed >= kReadLimit / kDeflateMaxRatio) return kReadLimit;
  return std::min<std::size_t>(static_cast<std::size_t>(compressed) * kDeflateMaxRatio + 64, kReadLimit);
}

// Feeds the next piece of compressed input; an empty span means the input has ended.
using Source = std::function<Result<std::span<const std::uint8_t>>()>;

// Streams `source` through zlib. Output grows geometrically but never past the read limit; `most_output`
// is what the input can decode to at most, as far as its length tells.
Result<std::vector<std::uint8_t>> inflate_stream(const Source& source, Wrapper wrapper, std::size_t size_hint,
                                                 std::size_t most_output) {
  z_stream z{};
  const int window = wrapper == Wrapper::Gzip ? 16 + MAX_WBITS : MAX_WBITS;
  if (inflateInit2(&z, window) != Z_OK) return cannot_decompress(Error::msg("cannot set up the decoder"));
  const std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);

  // All the input can decode to is reserved at once (the whole limit when its length is not known), so
  // growing never copies and never holds two buffers: a bomb costs the limit at most. Only the pages
  // actually written are backed by memory, but a reservation of the whole limit for a small input still
  // costs its mapping, which for many small documents is most of their read.
  std::vector<std::uint8_t> out;
  out.reserve(std::min(most_output, kReadLimit));
  out.resize(std::clamp<std::size_t>(size_hint, 4096, kReadLimit));
  std::size_t produced = 0;
  bool input_ended = false;
  for (;;) {
    if (z.avail_in == 0 && !input_ended) {
      auto piece = source();
      if (!piece) return cannot_decompress(std::move(piece).error());
      if (piece->empty()) input_ended = true;
      z.next_in = const_cast<Bytef*>(piece->data());
      z.avail_in = static_cast<uInt>(piece->size());
    }
    if (produced == out.size()) {
      if (out.size() == kReadLimit) return over_limit();
      out.resize(std::min(out.size() * 2, kReadLimit));
    }
    z.next_out = out.data() + produced;
    z.avail_out = static_cast<uInt>(out.size() - produced);
    const int rc = inflate(&z, Z_NO_FLUSH);
    produced = out.size() - z.avail_out;
    if (rc == Z_STREAM_END) break;
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && input_ended) {
      return cannot_decompress(Error::msg("unexpected end of compressed data"));
    }
    if (rc != Z_OK && rc != Z_BUF_ERROR) {
      return cannot_decompress(Error::msg(z.msg ? z.msg : fmt::format("zlib error {}", rc)));
    }
  }
  if (produced > kMaxDecodedBytes) return over_limit();
  out.resize(produced);
  return out;
}

Result<std::vector<std::uint8_t>> inflate_span_streaming(std::span<const std::uint8_t> bytes, Wrapper wrapper) {
  std::size_t at = 0;
  const Source source = [&]() -> Result<std::span<const std::uint8_t>> {
    const std::size_t n = std::min(kInputBufferBytes, bytes.size() - at);
    auto piece = bytes.subspan(at, n);
    at += n;
    return piece;
  };
  return inflate_stream(source, wrapper, bytes.size() * 4, most_output_of(bytes.size()));
}

// libdeflate decodes a whole buffer several times faster than zlib, but it reports no reasons and
// checks a little less (the optional gzip header CRC). It serves only where its answer is the same as
// zlib's: a success, or a stream that decodes past the read limit. Anything else is decided by zlib.
std::optional<Result<std::vector<std::uint8_t>>> inflate_fast(std::span<const std::uint8_t> bytes, Wrapper wrapper) {
  constexpr std::uint8_t kGzipHeaderCrcFlag = 0x02;
  // Saved chunks compress about ten to one; a guess too small costs a second decode.
  constexpr std::size_t kZlibSizeGuessRatio = 16;
  std::size_t guess = bytes.size() * kZlibSizeGuessRatio;
  if (wrapper == Wrapper::Gzip) {
    if (bytes.size() < 18 || (bytes[3] & kGzipHeaderCrcFlag)) return std::nullopt;
    const std::size_t isize = std::size_t(bytes[bytes.size() - 4]) | std::size_t(bytes[bytes.size() - 3]) << 8 |
                              std::size_t(bytes[bytes.size() - 2]) << 16 | std::size_t(bytes[bytes.size() - 1]) << 24;
    guess = isize + 1;  // one spare byte, so that a stream of exactly the guess needs no retry
    guess = std::min(guess, bytes.size() * kDeflateMaxRatio + 64);  // a forged size is ignored
  }
  guess = std::clamp<std::size_t>(guess, 4096, kReadLimit);
  const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                       libdeflate_free_decompressor);
  if (!d) return std::nullopt;
  std::vector<std::uint8_t> out;
  for (;;) {
    std::vector<std::uint8_t>().swap(out);  // a retry needs none of the old bytes: free them first
    out.resize(guess);
    std::size_t in_used = 0;
    std::size_t out_used = 0;
    const auto rc = wrapper == Wrapper::Gzip
                        ? libdeflate_gzip_decompress_ex(d.get(), bytes.data(), bytes.size(), out.data(), out.size(),
                                                        &in_used, &out_used)
                        : libdeflate_zlib_decompress_ex(d.get(), bytes.data(), bytes.size(), out.data(), out.size(),
                                                        &in_used, &out_used);
    if (rc == LIBDEFLATE_SUCCESS) {
      if (out_used > kMaxDecodedBytes) return over_limit();
      out.resize(out_used);
      return out;
    }
    if (rc != LIBDEFLATE_INSUFFICIENT_SPACE) return std::nullopt;
    if (guess == kReadLimit) return over_limit();
    guess = std::min(guess * 2, kReadLimit);
  }
}

}  // namespace

Result<std::vector<std::uint8_t>> inflate_bytes(std::span<const std::uint8_t> bytes, Wrapper wrapper) {
  if (auto fast = inflate_fast(bytes, wrapper)) return std::move(*fast);
  return inflate_span_streaming(bytes, wrapper);
}

Result<std::vector<std::uint8_t>> read_capped(InputFile file) {
  std::vector<std::uint8_t> out;
  // Sized from the file's length when it is known, so that the buffer is not copied while growing.
  if (const auto length = file.length())
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*length, kReadLimit)));
  std::array<std::uint8_t, 64 * 1024> buffer;
  for (;;) {
    const std::size_t want = std::min(buffer.size(), kReadLimit - out.size());
    auto n = file.read_some(std::span(buffer).first(want));
    if (!n) return cannot_decompress(std::move(n).error());
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*n));
    if (*n < want || out.size() == kReadLimit) break;
  }
  file.close();
  if (out.size() > kMaxDecodedBytes) return over_limit();
  return out;
}

Result<NbtRoot> read_gzip_file(InputFile file) {
  std::vector<std::uint8_t> buffer(kInputBufferBytes);
  const Source source = [&]() -> Result<std::span<const std::uint8_t>> {
    const std::size_t n = LOAM_TRY(file.read_some(buffer));
    return std::span<const std::uint8_t>(buffer).first(n);
  };
  const auto length = file.length();
  auto decoded = inflate_stream(source, Wrapper::Gzip, 64 * 1024, length ? most_output_of(*length) : kReadLimit);
  file.close();
  if (!decoded) return std::unexpected(std::move(decoded).error());
  return nbt::read_root(*decoded);
}

Result<NbtRoot> read_gzip_bytes(std::span<const std::uint8_t> bytes) {
  const auto decoded = LOAM_TRY(inflate_bytes(bytes, Wrapper::Gzip));
  return nbt::read_root(decoded);
}

}  // namespace loam::nbt_file
