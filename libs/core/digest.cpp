/*
 * Computes SHA-1, SHA-256 and MD5 digests through OpenSSL and handles their hexadecimal text. The
 * constructor sets up a context, the updates feed it and finish closes it; the one-shot helpers
 * run that same sequence. A failing OpenSSL call ends in fatal, so callers get no error to handle.
 */
#include "core/digest.h"

#include <openssl/evp.h>

#include "core/ascii.h"
#include "core/error.h"

namespace loam {

struct Digest::Context {
  EVP_MD_CTX* ctx = nullptr;
  ~Context() { EVP_MD_CTX_free(ctx); }
};

namespace {

const EVP_MD* md_of(DigestAlgorithm algorithm) {
  switch (algorithm) {
    case DigestAlgorithm::Sha1: return EVP_sha1();
    case DigestAlgorithm::Sha256: return EVP_sha256();
    case DigestAlgorithm::Md5: return EVP_md5();
  }
  fatal("unknown digest algorithm");
}

// Gives -1 for a character that is no hex digit, which is_sha1_hex relies on.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Digest::Digest(DigestAlgorithm algorithm) : context_(std::make_unique<Context>()) {
  context_->ctx = EVP_MD_CTX_new();
  if (context_->ctx == nullptr || EVP_DigestInit_ex(context_->ctx, md_of(algorithm), nullptr) != 1) {
    fatal("cannot initialise message digest");
  }
}

// Defaulted here because unique_ptr needs the complete Context to delete it.
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;
Digest::~Digest() = default;

void Digest::update(std::span<const std::uint8_t> bytes) {
  // An empty span may carry a null pointer and adds nothing to the digest, so it is skipped.
  if (!bytes.empty() && EVP_DigestUpdate(context_->ctx, bytes.data(), bytes.size()) != 1) {
    fatal("message digest update failed");
  }
}

void Digest::update(std::string_view text) {
  update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::vector<std::uint8_t> Digest::finish() {
  // Room for the longest digest, cut afterwards to the length written, such as 20 bytes for SHA-1.
  std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(context_->ctx, out.data(), &length) != 1) fatal("message digest final failed");
  out.resize(length);
  return out;
}

std::vector<std::uint8_t> digest_of(DigestAlgorithm algorithm, std::span<const std::uint8_t> bytes) {
  Digest d(algorithm);
  d.update(bytes);
  return d.finish();
}

std::vector<std::uint8_t> sha1(std::span<const std::uint8_t> bytes) { return digest_of(DigestAlgorithm::Sha1, bytes); }
std::vector<std::uint8_t> sha256(std::span<const std::uint8_t> bytes) {
  return digest_of(DigestAlgorithm::Sha256, bytes);
}
std::vector<std::uint8_t> md5(std::span<const std::uint8_t> bytes) { return digest_of(DigestAlgorithm::Md5, bytes); }

std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    // High half first: 0x2f becomes "2" and then "f".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

bool is_sha1_hex(std::string_view text) {
  if (text.size() != 40) return false;
  for (char c : text) {
    if (hex_value(c) < 0) return false;
  }
  return true;
}

bool sha1_hex_equal(std::string_view a, std::string_view b) {
  // Both texts are checked, so two equal texts that are no digests, such as two empty ones, do not
  // match.
  return is_sha1_hex(a) && is_sha1_hex(b) && equal_ignoring_ascii_case(a, b);
}

}  // namespace loam
