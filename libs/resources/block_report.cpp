/*
 * Reads a folder holding a block report and turns it into a table from block id to default
 * property values, accepted only when it matches the installed client. Loading first opens the
 * client archive and gets the client checksum, then checks the metadata, then checks the digest of
 * the blocks file before parsing it. Parsing gives one record per block, from which a single
 * default state is picked and validated against that block's own property lists. Each failure ends
 * the load with an error, so no partial table is returned.
 */
#include "resources/block_report.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "core/ascii.h"
#include "core/digest.h"
#include "platform/stdio_file.h"
#include "resources/bounded_file.h"
#include "resources/client_archive.h"
#include "resources/json_record.h"
#include "resources/resource_id.h"

namespace loam::block_report {

namespace {

using nlohmann::json;

// The two digests guard different things: `client_sha1` ties the report to one client,
// `report_sha1` to the exact bytes of blocks.json.
struct Metadata {
  std::uint32_t report_format = 0;
  std::string game_version;
  std::uint32_t data_version = 0;
  std::string client_sha1;
  std::string report_sha1;
};

// One entry of a block's `states` list. Without a `default` key the state is not the default;
// without `properties` its map stays empty.
struct ReportState {
  bool is_default = false;
  std::map<std::string, std::string> properties;
};

// Here `properties` maps each name to its list of allowed values, while a state maps each name to
// the one value it holds.
struct ReportBlock {
  std::map<std::string, std::vector<std::string>> properties;
  std::vector<ReportState> states;
};

// Returns a bare Error, so callers with different Result types can each wrap it in
// std::unexpected.
Error type_error(const json& value, std::string_view expected) {
  return Error::msg(fmt::format("invalid type: {}, expected {}", json_record::type_name(value), expected));
}

Result<Metadata> read_metadata(std::span<const std::uint8_t> bytes) {
  const auto document = LOAM_TRY(json_record::parse(bytes));
  // The indexes into `f` below follow the order of this name list; reorder both together.
  const auto f = LOAM_TRY(json_record::fields(
      document, document.value, {"report_format", "game_version", "data_version", "client_sha1", "report_sha1"}));
  Metadata metadata;
  metadata.report_format = LOAM_TRY(json_record::u32_field(*f[0], "report_format"));
  metadata.game_version = LOAM_TRY(json_record::string_field(*f[1], "game_version"));
  metadata.data_version = LOAM_TRY(json_record::u32_field(*f[2], "data_version"));
  metadata.client_sha1 = LOAM_TRY(json_record::string_field(*f[3], "client_sha1"));
  metadata.report_sha1 = LOAM_TRY(json_record::string_field(*f[4], "report_sha1"));
  return metadata;
}

// The client checksum that the version document gives; the archive was verified against it.
Result<std::string> expected_client_sha1(const GameFolder& folder) {
  const auto path = folder.version_document();
  const auto bytes = LOAM_TRY(with_context(read_limited(path, kMaxResourceBytes),
                                           [&] { return fmt::format("cannot read {}", path.string()); }));
  const auto document = LOAM_TRY(json_record::parse(bytes));
  const auto top = LOAM_TRY(json_record::fields(document, document.value, {"id", "downloads"}));
  const auto downloads = LOAM_TRY(json_record::fields(document, *top[1], {"client"}));
  const auto client = LOAM_TRY(json_record::fields(document, *downloads[0], {"sha1"}));
  return json_record::string_field(*client[0], "sha1");
}

// An optional key of a record: absent gives null, a key given twice is an error.
Result<const json*> optional_field(const json_record::Document& document, const json& record, std::string_view name) {
  // Duplicates are asked of the document, since the parsed object holds a single value per key.
  if (document.has_duplicate(record, name)) {
    return fail(fmt::format("duplicate field `{}`", name));
  }
  const auto found = record.find(name);
  // The pointer refers into the parsed document, so it must not outlive it. A key present with a
  // JSON null gives a non-null pointer, and the callers' type checks then reject it.
  return found == record.end() ? nullptr : &*found;
}

Result<std::map<std::string, std::string>> read_state_properties(const json& value) {
  std::map<std::string, std::string> out;
  if (!value.is_object()) return std::unexpected(type_error(value, "a map"));
  for (const auto& [name, text] : value.items()) {
    out[name] = LOAM_TRY(json_record::string_field(text, name));
  }
  return out;
}

// `properties` may be absent, which leaves the block with none, but `states` is required. An empty
// `states` array passes here and is rejected later by default_state_of.
Result<ReportBlock> read_block(const json_record::Document& document, const json& value) {
  if (!value.is_object()) return std::unexpected(type_error(value, "a record"));
  ReportBlock block;
  if (const json* properties = LOAM_TRY(optional_field(document, value, "properties"))) {
    if (!properties->is_object()) return std::unexpected(type_error(*properties, "a map"));
    for (const auto& [name, allowed] : properties->items()) {
      if (!allowed.is_array()) return std::unexpected(type_error(allowed, "a sequence"));
      // Creates the entry even when the allowed list is empty, so the name still counts in the
      // size comparison of default_state_of.
      auto& values = block.properties[name];
      for (const json& text : allowed) values.push_back(LOAM_TRY(json_record::string_field(text, name)));
    }
  }
  const json* states = LOAM_TRY(optional_field(document, value, "states"));
  if (!states) return fail("missing field `states`");
  if (!states->is_array()) return std::unexpected(type_error(*states, "a sequence"));
  for (std::size_t i = 0; i < states->size(); ++i) {
    const json& state = (*states)[i];
    if (!state.is_object()) return std::unexpected(type_error(state, "a record"));
    ReportState parsed;
    if (const json* is_default = LOAM_TRY(optional_field(document, state, "default"))) {
      if (!is_default->is_boolean()) return std::unexpected(type_error(*is_default, "a boolean"));
      parsed.is_default = is_default->get<bool>();
    }
    if (const json* properties = LOAM_TRY(optional_field(document, state, "properties"))) {
      parsed.properties = LOAM_TRY(read_state_properties(*properties));
    }
    block.states.push_back(std::move(parsed));
  }
  return block;
}

Result<std::map<std::string, ReportBlock>> read_blocks(std::span<const std::uint8_t> bytes) {
  const auto document = LOAM_TRY(json_record::parse(bytes));
  if (!document.value.is_object()) return std::unexpected(type_error(document.value, "a map"));
  std::map<std::string, ReportBlock> blocks;
  for (const auto& [name, value] : document.value.items()) {
    blocks[name] = LOAM_TRY(with_context(read_block(document, value), [&] { return fmt::format("block {}", name); }));
  }
  return blocks;
}

// Requires exactly one default state. A block without properties passes with one default state
// that has none either, since both sizes are 0.
Result<std::map<std::string, std::string>> default_state_of(const std::string& name, const ReportBlock& block) {
  const ReportState* found = nullptr;
  for (const ReportState& state : block.states) {
    if (!state.is_default) continue;
    // The scan goes on after the first match so that a second default state is noticed.
    if (found) return fail(fmt::format("block {} has multiple default states", name));
    found = &state;
  }
  if (!found) return fail(fmt::format("block {} has no default state", name));
  // Equal sizes plus the lookup of each name below prove that both maps have the same names. With
  // `facing` and `lit` declared and only `facing` in the default state, 1 differs from 2 and the
  // block is refused; a wrong name in place of `lit` passes here but fails the lookup.
  if (found->properties.size() != block.properties.size()) {
    return fail(fmt::format("block {} has incomplete default properties", name));
  }
  for (const auto& [property, value] : found->properties) {
    const auto allowed = block.properties.find(property);
    if (allowed == block.properties.end())
      return fail(fmt::format("unknown default property {} for {}", property, name));
    if (std::ranges::find(allowed->second, value) == allowed->second.end()) {
      return fail(fmt::format("invalid default value {}={} for {}", property, value, name));
    }
  }
  return found->properties;
}

}  // namespace

Result<Bytes> read_limited(const std::filesystem::path& path, std::uint64_t limit) {
  // The deleter closes the file on every return path, including the early ones below.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(platform::open_stdio(path, "rb"), &std::fclose);
  if (!file) {
    return std::unexpected(
        Error::msg(bounded_file::system_error_text()).context(fmt::format("cannot read {}", path.string())));
  }
  // The extra byte tells a file of exactly the limit from a longer one: with a limit of 10, a
  // 10-byte file is accepted, while a 25-byte file yields 11 bytes and is refused.
  auto bytes = LOAM_TRY(bounded_file::read_at_most(file.get(), limit + 1));
  if (bytes.size() > limit) return fail(fmt::format("{} is too large", path.string()));
  return bytes;
}

Result<DefaultStates> load(const std::filesystem::path& game_folder, const std::filesystem::path& report_folder) {
  const GameFolder folder{game_folder};
  const ClientArchive archive = LOAM_TRY(ClientArchive::open(folder));
  const std::string client_sha1 = LOAM_TRY(expected_client_sha1(folder));

  const auto metadata_bytes = LOAM_TRY(read_limited(report_folder / "metadata.json", kMaxMetadataBytes));
  const Metadata metadata = LOAM_TRY(with_context(read_metadata(metadata_bytes), "invalid block report metadata"));
  // std::cmp_not_equal compares by numeric value even if the two integer types differ in
  // signedness.
  if (metadata.report_format != kReportFormat || metadata.game_version != kGameVersion ||
      std::cmp_not_equal(metadata.data_version, kWorldDataVersion)) {
    return fail("block report targets a different Voxelmoor version or report format");
  }
  // Hex digests may be written in either letter case, so `AB` and `ab` count as equal.
  if (!equal_ignoring_ascii_case(metadata.client_sha1, client_sha1)) {
    return fail("block report was generated for a different client JAR");
  }

  const auto blocks_bytes = LOAM_TRY(read_limited(report_folder / "blocks.json", kMaxBlocksBytes));
  // The digest covers the raw bytes as read, so even a change in whitespace is refused, before any
  // parsing.
  if (!equal_ignoring_ascii_case(metadata.report_sha1, to_hex(sha1(blocks_bytes)))) {
    return fail("block report checksum differs from its metadata");
  }
  const auto blocks = LOAM_TRY(with_context(read_blocks(blocks_bytes), "invalid block report JSON"));
  if (blocks.empty()) return fail("block report is empty");

  DefaultStates states;
  for (const auto& [name, block] : blocks) {
    const ResourceId id =
        LOAM_TRY(with_context(ResourceId::parse(name), [&] { return fmt::format("invalid block id {}", name); }));
    // The result is a copy, so it can be moved into the table without touching `blocks`. Errors
    // carry the name as written in the report, while the table key is the parsed id.
    auto properties = LOAM_TRY(default_state_of(name, block));
    // "stone" and "voxelmoor:stone" name one block; both in one report would leave one of them unused.
    if (!states.emplace(id.to_string(), std::move(properties)).second) {
      return fail(fmt::format("block {} is listed twice", id.to_string()));
    }
  }
  return states;
}

Result<DefaultStates> load_and_announce(const std::filesystem::path& game_folder,
                                        const std::filesystem::path& report_folder) {
  auto states = LOAM_TRY(with_context(load(game_folder, report_folder), "cannot load block registry report"));
  std::fputs(fmt::format("Loaded default states for {} blocks\n", states.size()).c_str(), stdout);
  // Pushes the line out at once, even where stdout is fully buffered, as when it goes to a pipe.
  std::fflush(stdout);
  return states;
}

}  // namespace loam::block_report
