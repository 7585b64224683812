/*
 * Opens the game's client JAR and reads entries from it, with a size limit on what each read
 * returns. `ClientArchive::open` takes two paths from a `GameFolder`, checks the id in the version
 * document, then the JAR's SHA-1, and hands that same open file to the ZIP reader. A second check
 * reads version.json from inside the JAR before the archive is returned. In later reads an entry
 * that does not exist is an empty optional, while a failed or oversized read is an error.
 */
#include "resources/client_archive.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "core/ascii.h"
#include "core/digest.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/stdio_file.h"
#include "resources/bounded_file.h"
#include "resources/json_record.h"
#include "resources/resource_id.h"

namespace loam {

namespace {

// The version document is small; the bound only keeps a hostile file from filling memory.
constexpr std::uint64_t kMaxVersionDocumentBytes = kMaxResourceBytes;
// The JAR is hashed in pieces of this size, so its whole content is never held in memory at once.
constexpr std::size_t kHashReadBytes = 64 * 1024;

// `client_sha1` keeps the text just as the document spells it, which is why `open` compares it
// without regard to case.
struct Manifest {
  std::string id;
  std::string client_sha1;
};

// Takes `id` and `downloads.client.sha1`. Fields come back in the order they were asked for, so
// `top[0]` is the id and `top[1]` the downloads; changing a name list means changing the indexes
// too.
Result<Manifest> read_manifest(std::span<const std::uint8_t> bytes) {
  auto document = LOAM_TRY(json_record::parse(bytes));
  auto top = LOAM_TRY(json_record::fields(document, document.value, {"id", "downloads"}));
  auto id = LOAM_TRY(json_record::string_field(*top[0], "id"));
  auto downloads = LOAM_TRY(json_record::fields(document, *top[1], {"client"}));
  auto client = LOAM_TRY(json_record::fields(document, *downloads[0], {"sha1"}));
  auto sha1 = LOAM_TRY(json_record::string_field(*client[0], "sha1"));
  return Manifest{std::move(id), std::move(sha1)};
}

struct JarVersion {
  std::string id;
  std::uint32_t world_version = 0;
};

// Uses the same positional lookup as `read_manifest`, here on the version.json inside the JAR.
Result<JarVersion> read_jar_version(std::span<const std::uint8_t> bytes) {
  auto document = LOAM_TRY(json_record::parse(bytes));
  auto top = LOAM_TRY(json_record::fields(document, document.value, {"id", "world_version"}));
  auto id = LOAM_TRY(json_record::string_field(*top[0], "id"));
  auto world_version = LOAM_TRY(json_record::u32_field(*top[1], "world_version"));
  return JarVersion{std::move(id), world_version};
}

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Hashes from the current position to the end and leaves the file there, so the caller must rewind
// before reading it again.
Result<std::string> sha1_of_file(std::FILE* file) {
  Digest digest(DigestAlgorithm::Sha1);
  std::vector<std::uint8_t> buffer(kHashReadBytes);
  for (;;) {
    std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    // `fread` returns zero both at the end and on an error. Without the `ferror` test, a failed
    // read would give the digest of only the first part of the file.
    if (got == 0) {
      if (std::ferror(file)) return fail(bounded_file::system_error_text());
      break;
    }
    // Only the bytes just read are hashed. A file of 150000 bytes comes as 65536, 65536 and 18928,
    // and the rest of the buffer then still holds old data.
    digest.update(std::span(buffer.data(), got));
  }
  return to_hex(digest.finish());
}

}  // namespace

Result<GameFolder> GameFolder::default_path() {
  const std::optional<std::filesystem::path> appdata = platform::env_path("APPDATA");
  if (!appdata) return fail("APPDATA is unavailable; choose the Voxelmoor game folder");
  return GameFolder{*appdata / ".voxelmoor"};
}

// For version 26.3 this is "versions/26.3/26.3.json" below the game folder, with the JAR beside
// it.
std::filesystem::path GameFolder::version_document() const {
  return version_folder() / fmt::format("{}.json", kGameVersion);
}

std::filesystem::path GameFolder::client_jar() const { return version_folder() / fmt::format("{}.jar", kGameVersion); }

Result<ClientArchive> ClientArchive::open(const GameFolder& folder) {
  const auto document_path = folder.version_document();
  const auto jar_path = folder.client_jar();

  // Asks for one byte more than the limit, so that a file of exactly 16777216 bytes passes and a
  // longer one is noticed instead of being cut short.
  auto read_document = [&]() -> Result<Bytes> {
    auto bytes = LOAM_TRY(bounded_file::read_at_most(document_path, kMaxVersionDocumentBytes + 1));
    if (bytes.size() > kMaxVersionDocumentBytes) return fail("file is too large");
    return bytes;
  };
  const auto manifest_bytes = LOAM_TRY(with_context(read_document(), [&] {
    return fmt::format("cannot read {}; install Tarn Edition 26.3 or choose its game folder", document_path.string());
  }));
  const auto manifest = LOAM_TRY(with_context(read_manifest(manifest_bytes), [&] {
    return fmt::format("invalid version metadata: {}", document_path.string());
  }));
  // Tested before the JAR is opened, so another game version is reported as such and not as a
  // checksum mismatch.
  if (manifest.id != kGameVersion) {
    return fail(fmt::format("expected Voxelmoor {}, but metadata identifies {}", kGameVersion, manifest.id));
  }

  // One open file serves the checksum and the ZIP reader, so the bytes verified are the bytes read.
  File jar(platform::open_stdio(jar_path, "rb"), &std::fclose);
  if (!jar) {
    return std::unexpected(Error::msg(bounded_file::system_error_text())
                               .context(fmt::format("cannot open Voxelmoor client JAR: {}", jar_path.string())));
  }
  const auto actual_sha1 = LOAM_TRY(sha1_of_file(jar.get()));
  if (!equal_ignoring_ascii_case(actual_sha1, manifest.client_sha1)) {
    return fail(
        fmt::format("Voxelmoor client JAR checksum differs from its 26.3 version metadata: {}", jar_path.string()));
  }
  // Hashing left the position at the end of the file, and the ZIP reader is to get it from the
  // start.
  if (std::fseek(jar.get(), 0, SEEK_SET) != 0) return fail(bounded_file::system_error_text());

  // `release` gives up ownership, so `jar` closes the file only on the early returns above.
  auto zip =
      LOAM_TRY(with_context(ZipArchive::from_file(jar.release()), "Voxelmoor client JAR is not a valid ZIP archive"));
  // A failed lookup and an absent entry are separate results; both are reported as a missing
  // version.json.
  auto index = LOAM_TRY(with_context(zip.locate("version.json"), "Voxelmoor client JAR is missing version.json"));
  if (!index) {
    return std::unexpected(Error::msg("no such entry").context("Voxelmoor client JAR is missing version.json"));
  }
  auto jar_version_bytes = LOAM_TRY(with_context(
      [&]() -> Result<Bytes> {
        auto bytes = LOAM_TRY(zip.read(*index, kMaxResourceBytes + 1));
        if (bytes.size() > kMaxResourceBytes) return resource_too_large("version.json");
        return bytes;
      }(),
      "invalid version.json inside Voxelmoor client JAR"));
  auto jar_version =
      LOAM_TRY(with_context(read_jar_version(jar_version_bytes), "invalid version.json inside Voxelmoor client JAR"));
  // Both values must match, so the right id with another world version is still refused.
  // `std::cmp_not_equal` compares by value even if the two integer types differ in sign.
  if (jar_version.id != kGameVersion || std::cmp_not_equal(jar_version.world_version, kWorldDataVersion)) {
    return fail("client JAR is not Voxelmoor 26.3 (world data version 5023)");
  }
  return ClientArchive(std::move(zip));
}

std::unexpected<Error> resource_too_large(std::string_view name) {
  return std::unexpected(Error::of_kind(ErrorKind::TooLarge, fmt::format("resource {} is too large", name)));
}

ReadResult ClientArchive::read_entry(const ZipArchive& zip, std::string_view name) {
  auto index = zip.locate(name);
  if (!index) return fail(fmt::format("cannot read resource {}: {}", name, index.error().to_string()));
  // An absent entry is a success without bytes, which lets layered readers go on to the next pack.
  if (!*index) return std::optional<Bytes>{};
  auto declared = zip.declared_size(**index);
  if (!declared) return fail(fmt::format("cannot read resource {}: {}", name, declared.error().to_string()));
  // The declared size is tested first, to refuse a large entry before unpacking it; the bytes
  // actually returned are measured again below.
  if (*declared > kMaxResourceBytes) return resource_too_large(name);
  auto bytes = LOAM_TRY(with_context(zip.read(**index, kMaxResourceBytes + 1),
                                     [&] { return fmt::format("cannot read resource {}", name); }));
  if (bytes.size() > kMaxResourceBytes) return resource_too_large(name);
  return std::optional<Bytes>(std::move(bytes));
}

Result<std::set<std::string>> ClientArchive::blockstate_ids() const {
  constexpr std::string_view kPrefix = "assets/voxelmoor/blockstates/";
  constexpr std::string_view kSuffix = ".json";
  std::set<std::string> ids;
  for (const std::string& entry : entry_names()) {
    std::string_view name = entry;
    // The length test keeps the subtraction below from wrapping.
    // "assets/voxelmoor/blockstates/stone.json" leaves "stone".
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix) || name.size() < kPrefix.size() + kSuffix.size()) {
      continue;
    }
    name = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (name.find('/') != std::string_view::npos || name == "item_frame" || name == "glow_item_frame") continue;
    // A single name that does not parse fails the whole listing.
    auto id = LOAM_TRY(ResourceId::parse(name));
    ids.insert(id.to_string());
  }
  if (ids.empty()) return fail("verified client has no blockstate assets");
  return ids;
}

}  // namespace loam
