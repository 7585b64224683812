#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace loam {

enum class DigestAlgorithm : std::uint8_t { Sha1, Sha256, Md5 };

// A streamed message digest: feed it with `update`, read it once with `finish`.
class Digest {
 public:
  explicit Digest(DigestAlgorithm algorithm);
  Digest(Digest&&) noexcept;
  Digest& operator=(Digest&&) noexcept;
  ~Digest();

  void update(std::span<const std::uint8_t> bytes);
  void update(std::string_view text);
  std::vector<std::uint8_t> finish();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

std::vector<std::uint8_t> digest_of(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> sha1(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> md5(std::span<const std::uint8_t> bytes);

// Lower-case hexadecimal.
std::string to_hex(std::span<const std::uint8_t> bytes);

// True when `text` is 40 hexadecimal digits in either case.
bool is_sha1_hex(std::string_view text);
// Two SHA-1 texts name the same digest when they are both 40 hex digits and equal ignoring case.
bool sha1_hex_equal(std::string_view a, std::string_view b);

}  // namespace loam
