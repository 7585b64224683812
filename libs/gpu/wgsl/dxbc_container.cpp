#include "gpu/wgsl/dxbc_container.h"

#include <algorithm>
#include <cstring>

namespace loam::wgsl::dxbc {
namespace {

constexpr std::size_t kChecksumEnd = 20;  // "DXBC" and the checksum itself stay out of it

constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr std::array<std::uint32_t, 16> kShift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

std::uint32_t rotl(std::uint32_t x, std::uint32_t n) { return (x << n) | (x >> (32 - n)); }

void transform(std::array<std::uint32_t, 4>& state, const std::uint8_t* block) {
  std::array<std::uint32_t, 16> m{};
  for (std::size_t i = 0; i < 16; ++i) {
    m[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 16 | static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (std::uint32_t i = 0; i < 64; ++i) {
    std::uint32_t f = 0;
    std::uint32_t g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (d & b) | (~d & c);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const std::uint32_t next = b + rotl(a + f + kSine[i] + m[g], kShift[(i / 16) * 4 + i % 4]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void put32(std::uint8_t* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  put32(out.data() + at, v);
}

}  // namespace

std::array<std::uint32_t, 4> checksum(std::span<const std::uint8_t> container) {
  std::array<std::uint32_t, 4> state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  const std::span<const std::uint8_t> data = container.subspan(std::min(container.size(), kChecksumEnd));
  const std::size_t full = data.size() & ~std::size_t{63};
  for (std::size_t at = 0; at < full; at += 64) transform(state, data.data() + at);
  const std::size_t rest = data.size() - full;
  const auto bits = static_cast<std::uint32_t>(data.size() * 8);
  std::array<std::uint8_t, 64> block{};
  if (rest >= 56) {
    std::memcpy(block.data(), data.data() + full, rest);
    block[rest] = 0x80;
    transform(state, block.data());
    block.fill(0);
    put32(block.data(), bits);
    put32(block.data() + 60, (bits >> 2) | 1);
    transform(state, block.data());
  } else {
    // The bit count leads the last block here, before the data that is left.
    put32(block.data(), bits);
    if (rest > 0) std::memcpy(block.data() + 4, data.data() + full, rest);
    block[4 + rest] = 0x80;
    put32(block.data() + 60, (bits >> 2) | 1);
    transform(state, block.data());
  }
  return state;
}

std::vector<std::uint8_t> container(const std::vector<Chunk>& chunks) {
  std::vector<std::uint8_t> out = {'D', 'X', 'B', 'C'};
  out.resize(kChecksumEnd, 0);
  append32(out, 1);
  const std::size_t size_at = out.size();
  append32(out, 0);
  append32(out, static_cast<std::uint32_t>(chunks.size()));
  std::size_t offset = out.size() + 4 * chunks.size();
  for (const Chunk& c : chunks) {
    append32(out, static_cast<std::uint32_t>(offset));
    offset += 8 + c.bytes.size();
  }
  for (const Chunk& c : chunks) {
    out.insert(out.end(), c.code.begin(), c.code.end());
    append32(out, static_cast<std::uint32_t>(c.bytes.size()));
    out.insert(out.end(), c.bytes.begin(), c.bytes.end());
  }
  put32(out.data() + size_at, static_cast<std::uint32_t>(out.size()));
  const std::array<std::uint32_t, 4> sum = checksum(out);
  for (std::size_t i = 0; i < 4; ++i) put32(out.data() + 4 + 4 * i, sum[i]);
  return out;
}

Chunk signature(std::array<char, 4> code, const std::vector<SignatureElement>& elements, bool output) {
  Chunk chunk{.code = code};
  std::vector<std::uint8_t>& out = chunk.bytes;
  append32(out, static_cast<std::uint32_t>(elements.size()));
  append32(out, 8);
  std::size_t names = 8 + 24 * elements.size();
  std::vector<std::uint8_t> strings;
  for (const SignatureElement& e : elements) {
    append32(out, static_cast<std::uint32_t>(names + strings.size()));
    strings.insert(strings.end(), e.semantic.begin(), e.semantic.end());
    strings.push_back(0);
    append32(out, e.semantic_index);
    append32(out, static_cast<std::uint32_t>(e.system_value));
    append32(out, static_cast<std::uint32_t>(e.component_type));
    append32(out, e.reg);
    // The second mask byte: components read, for inputs; components never written, for outputs.
    const std::uint8_t second = output ? 0 : e.mask;
    append32(out, static_cast<std::uint32_t>(e.mask) | static_cast<std::uint32_t>(second) << 8);
  }
  out.insert(out.end(), strings.begin(), strings.end());
  while (out.size() % 4 != 0) out.push_back(0xAB);
  return chunk;
}

}  // namespace loam::wgsl::dxbc
