/*
 * Finds game assets by name and checks their bytes against recorded checksums. load follows a
 * chain: the version document names the index and its SHA-1, the verified index gives a hash and
 * size for an asset, and read_object uses that hash both to locate the file and to check it.
 * Objects are read from disk only on request, so an entry with bad fields is found by read_object
 * and not by load.
 */
#include "resources/asset_index.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/ascii.h"
#include "core/digest.h"
#include "resources/bounded_file.h"
#include "resources/json_record.h"

namespace loam {

namespace {

using nlohmann::json;

// The index lists every object of the game and may outgrow a single resource; the version document may not.
constexpr std::uint64_t kMaxIndexBytes = 64 * 1024 * 1024;

// Asks for one byte over the limit so that a file of exactly limit bytes passes while a longer one
// is noticed without being read whole.
Result<Bytes> read_bounded(const std::filesystem::path& path, std::uint64_t limit) {
  auto bytes = LOAM_TRY(bounded_file::read_at_most(path, limit + 1));
  if (bytes.size() > limit) return fail(fmt::format("file is larger than {} bytes", limit));
  return bytes;
}

Result<void> check_sha1(std::span<const std::uint8_t> bytes, std::string_view expected, std::string_view what) {
  if (!equal_ignoring_ascii_case(to_hex(sha1(bytes)), expected)) {
    return fail(fmt::format("Voxelmoor {} checksum does not match its metadata", what));
  }
  return {};
}

// Gives null both for a missing key and for a value that is not an object, so callers need no
// separate type check before looking inside.
const json* find_key(const json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

// The ID becomes a file name, so slashes and dots are refused; the resulting path stays directly
// inside the indexes folder.
bool is_index_id(std::string_view id) {
  return !id.empty() && std::ranges::all_of(id, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

Result<AssetIndex> AssetIndex::load(const GameFolder& folder) {
  const auto document_bytes = LOAM_TRY(read_bounded(folder.version_document(), kMaxResourceBytes));
  const auto document = LOAM_TRY(json_record::parse_value(document_bytes));
  const json* asset_index = find_key(document, "assetIndex");
  if (asset_index == nullptr) return fail("Voxelmoor 26.3 has no asset index");
  const json* id = find_key(*asset_index, "id");
  if (id == nullptr || !id->is_string()) return fail("Missing asset index ID");
  const auto& id_text = id->get_ref<const std::string&>();
  if (!is_index_id(id_text)) return fail("Invalid asset index ID");
  const json* checksum = find_key(*asset_index, "sha1");
  if (checksum == nullptr || !checksum->is_string()) return fail("Missing asset index checksum");

  const auto index_path = folder.path / "assets" / "indexes" / fmt::format("{}.json", id_text);
  const auto index_bytes = LOAM_TRY(with_context(read_bounded(index_path, kMaxIndexBytes), [&] {
    return fmt::format("Missing asset index {}; run Voxelmoor 26.3 once in the official launcher", index_path.string());
  }));
  // The checksum is compared before parsing, so a damaged index is reported as such and not as a
  // JSON error.
  LOAM_TRY(check_sha1(index_bytes, checksum->get_ref<const std::string&>(), "asset index"));
  auto index = LOAM_TRY(with_context(json_record::parse_value(index_bytes), "Invalid Voxelmoor asset index"));
  json* objects = index.is_object() && index.contains("objects") ? &index["objects"] : nullptr;
  if (objects == nullptr || !objects->is_object()) return fail("Asset index has no objects");
  return from_objects(std::move(*objects));
}

// Keeps the entries as they are and moves them out of the argument. Their hash and size are looked
// at only in read_object.
Result<AssetIndex> AssetIndex::from_objects(json objects) {
  if (!objects.is_object()) return fail("Asset index has no objects");
  AssetIndex index;
  for (auto& [name, entry] : objects.items()) index.objects_.emplace(name, std::move(entry));
  return index;
}

Result<Bytes> AssetIndex::read_object(const GameFolder& folder, std::string_view name) const {
  auto found = objects_.find(name);
  if (found == objects_.end()) return fail(fmt::format("Asset index does not contain {}", name));
  const json& entry = found->second;
  const json* hash = find_key(entry, "hash");
  if (hash == nullptr || !hash->is_string()) return fail("Asset has no checksum");
  const auto& hash_text = hash->get_ref<const std::string&>();
  // SHA-1 is 20 bytes, hence 40 hex digits. The check also guarantees the two leading characters
  // used for the folder name and keeps path separators out of it.
  if (hash_text.size() != 40 || !std::ranges::all_of(hash_text, is_hex_digit)) {
    return fail("Invalid Voxelmoor asset checksum");
  }
  const json* size = find_key(entry, "size");
  // The JSON library stores integers as signed or unsigned, and both are accepted here as long as
  // the value is not negative.
  if (size == nullptr || !size->is_number_integer() || (!size->is_number_unsigned() && size->get<std::int64_t>() < 0)) {
    return fail("Asset has no size");
  }
  const auto declared =
      size->is_number_unsigned() ? size->get<std::uint64_t>() : static_cast<std::uint64_t>(size->get<std::int64_t>());
  // Checked before reading, so the file's own claim cannot ask for more than the resource limit
  // and adding one to it cannot overflow.
  if (declared > kMaxResourceBytes) return fail("Voxelmoor asset is too large");

  // Objects are filed under the first two digits of their hash: a hash starting with ab12 lies in
  // the folder ab under its full hash.
  const auto path = folder.path / "assets" / "objects" / hash_text.substr(0, 2) / hash_text;
  // One byte more than declared is enough to tell a longer file; more is never read.
  auto bytes = LOAM_TRY(with_context(bounded_file::read_at_most(path, declared + 1), [&] {
    return fmt::format("Missing Voxelmoor asset {}; run Voxelmoor 26.3 once in the official launcher", name);
  }));
  // With 500 bytes declared, at most 501 are read: 480 means a short file and 501 a longer one,
  // and both are refused.
  if (bytes.size() != declared) return fail(fmt::format("Voxelmoor asset size differs: {}", name));
  LOAM_TRY(check_sha1(bytes, hash_text, name));
  return bytes;
}

}  // namespace loam
