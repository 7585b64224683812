/*
 * Checks digests against known values, fed whole or in pieces, and the comparison of SHA-1 texts.
 */
#include "core/digest.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Digest, KnownValues) {
  EXPECT_EQ(to_hex(sha1(bytes_of("abc"))), "a9d6c8324dd7c13bf798e82164c14c0bfe27f39f");
  EXPECT_EQ(to_hex(sha256(bytes_of("abc"))), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(to_hex(md5(bytes_of(""))), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Digest, StreamingEqualsOneShot) {
  Digest d(DigestAlgorithm::Sha1);
  // Splitting "abc" across two updates must give the one-shot digest, so state has to carry over
  // between calls.
  d.update(std::string_view("a"));
  d.update(std::string_view("bc"));
  EXPECT_EQ(to_hex(d.finish()), "a9d6c8324dd7c13bf798e82164c14c0bfe27f39f");
}

TEST(Digest, Sha1TextsCompareIgnoringCase) {
  EXPECT_TRUE(sha1_hex_equal("A9993E364706816ABA3E25717850C26C9CD0D89D", "a9d6c8324dd7c13bf798e82164c14c0bfe27f39f"));
  EXPECT_FALSE(sha1_hex_equal("a9d6c8324dd7c13bf798e82164c14c0bfe27f39f", "a9f2e74a245d0fc0f6f19df24dc2f98a60a6d226"));
  // Identical texts still compare unequal here, because six characters are not a full 40-digit
  // SHA-1. The next text has the right length but starts with a non-hex letter.
  EXPECT_FALSE(sha1_hex_equal("a9993e", "a9993e"));
  EXPECT_FALSE(is_sha1_hex("g9993e364706816aba3e25717850c26c9cd0d89d"));
}

}  // namespace
}  // namespace loam
