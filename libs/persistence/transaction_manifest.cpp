/*
 * Reads the JSON manifest of a save transaction into a Manifest, and decides which paths such a
 * transaction may name. parse_manifest feeds the text through StrictJsonBuilder to get a JSON
 * tree, then read_manifest turns the tree into records, with read_record applying the same field
 * rules to every kind of record. Path text is copied as it stands; the path functions are separate
 * calls that a caller makes on it. They build on one another: split_transaction_path cuts the text
 * up, normalize_transaction_path accepts just one spelling, and the tests for file kinds look at
 * the resulting components. The last two functions add the manifest version, which decides what
 * kinds may be created or absent.
 */
#include "persistence/transaction_manifest.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <nlohmann/json.hpp>

#include "core/ascii.h"
#include "core/utf8.h"
#include "persistence/dimension_id.h"
#include "persistence/world_creation.h"
#include "platform/file_names.h"

namespace loam::recovery {
namespace {

using Json = nlohmann::json;

// Builds a JSON value like the library's own parser, but refuses a key given twice in one object
// (the library would keep the last silently) and nesting deeper than the manifest allows.
class StrictJsonBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  // The parser calls these handlers as it meets each value, and a false return stops it at once.
  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return put(Json(value)); }
  bool string(string_t& value) { return put(Json(std::move(value))); }
  // Required by the library's handler interface, though JSON text has no binary values.
  bool binary(binary_t&) { return refuse("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  // The check works because a value is stored as soon as it arrives: in {"a":1,"a":2} the first
  // "a" is already in the object when the second key comes.
  bool key(string_t& name) {
    Json& object = *stack_.back();
    if (object.contains(name)) return refuse(fmt::format("duplicate key \"{}\"", name));
    pending_key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) { return refuse(e.what()); }

  // Moves the tree out, so it is meant to be called once, after a parse that succeeded.
  Json take() { return std::move(root_); }
  const std::optional<std::string>& error() const { return error_; }

 private:
  // Keeps the first message, which names the cause, and returns false so that a handler can refuse
  // in one statement.
  bool refuse(std::string text) {
    if (!error_) error_ = std::move(text);
    return false;
  }

  // Stores a value where the parse now stands: as the root, at the end of the open array, or under
  // the pending key of the open object. Returns the stored value's address, so that a container
  // can be filled in place.
  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return &parent.back();
    }
    Json& slot = parent[pending_key_];
    slot = std::move(value);
    return &slot;
  }

  bool put(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json container) {
    // Counts the containers already open, so exactly kMaxManifestNesting levels are allowed.
    // Checking before the container is stored bounds the depth of the tree as well as of this
    // stack.
    if (stack_.size() >= kMaxManifestNesting) return refuse("JSON nesting is too deep");
    stack_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  Json root_;
  // The containers now open, outermost first, each pointing into root_. The pointers stay valid
  // because only the innermost container grows: an array that reallocates moves its finished
  // items, never one that is still open. The builder itself must not be moved during a parse.
  std::vector<Json*> stack_;
  // One key is enough despite nesting: in {"a":{"b":1}} the inner object is stored under "a"
  // before "b" overwrites it.
  std::string pending_key_;
  std::optional<std::string> error_;
};

// A record's fields in the order of its array form; `reader` is called once per field with the
// value, or with none when the field is absent.
struct FieldSpec {
  std::string_view name;
  bool required;
};

// Accepts a record as an object with named fields or as an array in the order of `fields`. Both
// are first mapped to one pointer per field, so the checks after that are the same for either
// form.
template <std::size_t N, typename Reader>
Result<void> read_record(const Json& value, std::string_view record, const std::array<FieldSpec, N>& fields,
                         Reader&& reader) {
  std::array<const Json*, N> found{};
  if (value.is_object()) {
    for (const auto& [key, field_value] : value.items()) {
      std::size_t i = 0;
      while (i < N && fields[i].name != key) ++i;
      // An unknown key is an error rather than being skipped, so a misspelt optional field cannot
      // pass as absent.
      if (i == N) return fail(fmt::format("unknown key \"{}\" in {}", key, record));
      found[i] = &field_value;
    }
  } else if (value.is_array()) {
    // A shorter array is allowed and its tail counts as absent: two values for a dependency record
    // give "missing original in dependency record".
    if (value.size() > N) return fail(fmt::format("too many values in {}", record));
    for (std::size_t i = 0; i < value.size(); ++i) found[i] = &value[i];
  } else {
    return fail(fmt::format("{} must be an object or an array", record));
  }
  for (std::size_t i = 0; i < N; ++i) {
    const Json* field = found[i];
    // Null means absent for an optional field alone. For a required one it goes on to the reader,
    // which refuses it by its type.
    if (field != nullptr && field->is_null() && !fields[i].required) field = nullptr;
    // This lets a reader dereference a required field without a test; only optional fields can
    // arrive as null pointers.
    if (field == nullptr && fields[i].required) return fail(fmt::format("missing {} in {}", fields[i].name, record));
    LOAM_TRY(with_context(reader(i, field), [&] { return fmt::format("invalid {} in {}", fields[i].name, record); }));
  }
  return {};
}

Result<std::string> read_text(const Json& value) {
  if (!value.is_string()) return fail("expected a string");
  return value.get<std::string>();
}

// An absent value leaves `out` as it was, which is empty in a new record.
Result<void> read_optional_text(const Json* value, std::optional<std::string>& out) {
  if (value != nullptr) out = LOAM_TRY(read_text(*value));
  return {};
}

// An absent list is an empty one. Reading stops at the first bad item, and the error carries its
// index counted from zero, so the third item is "entry 2".
template <typename T, typename ReadItem>
Result<void> read_list(const Json* value, std::vector<T>& out, ReadItem&& read_item) {
  if (value == nullptr) return {};
  if (!value->is_array()) return fail("expected an array");
  out.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    out.push_back(LOAM_TRY(with_context(read_item((*value)[i]), [&] { return fmt::format("entry {}", i); })));
  }
  return {};
}

Result<DependencyRecord> read_dependency(const Json& value) {
  // The reader below picks the member by index, so this order and the order of its choices must
  // change together. It is also the order of the array form.
  static constexpr std::array<FieldSpec, 3> kFields{{{"target", true}, {"backup", true}, {"original", true}}};
  DependencyRecord record;
  LOAM_TRY(read_record(value, "dependency record", kFields, [&](std::size_t i, const Json* field) -> Result<void> {
    std::string text = LOAM_TRY(read_text(*field));
    (i == 0 ? record.target : i == 1 ? record.backup : record.original) = std::move(text);
    return {};
  }));
  return record;
}

Result<FileRecord> read_file_record(const Json& value) {
  static constexpr std::array<FieldSpec, 5> kFields{
      {{"target", true}, {"backup", false}, {"original", false}, {"replacement", true}, {"stage", false}}};
  FileRecord record;
  LOAM_TRY(read_record(value, "file record", kFields, [&](std::size_t i, const Json* field) -> Result<void> {
    switch (i) {
      case 0: record.target = LOAM_TRY(read_text(*field)); return {};
      case 1: return read_optional_text(field, record.backup);
      case 2: return read_optional_text(field, record.original);
      case 3: record.replacement = LOAM_TRY(read_text(*field)); return {};
      default: return read_optional_text(field, record.stage);
    }
  }));
  return record;
}

Result<std::uint32_t> read_version(const Json& value) {
  // Compared at 64 bits before narrowing: 4294967295 passes, while 4294967296 is refused instead
  // of wrapping to 0. A version written as 1.0 is a float and is refused too.
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= UINT32_MAX) {
    return static_cast<std::uint32_t>(value.get<std::uint64_t>());
  }
  // The library stores non-negative integers as unsigned, so a signed one here is negative.
  return fail("expected an integer from 0 to 4294967295");
}

Result<Manifest> read_manifest(const Json& value) {
  // The position of each name is its index in the switch below and in the array form, so a new
  // field belongs at the end.
  static constexpr std::array<FieldSpec, 8> kFields{{{"version", true},
                                                     {"files", true},
                                                     {"dependencies", true},
                                                     {"absent_dependencies", false},
                                                     {"absent_directories", false},
                                                     {"deletions", false},
                                                     {"pack_tree", false},
                                                     {"pack_level", false}}};
  Manifest manifest;
  // Null means "none" for the optional values, but a list that is given must be an array.
  if (value.is_object()) {
    // Must come before read_record, which turns an optional null into an absent field, after which
    // the two cannot be told apart.
    for (std::string_view list : {"absent_dependencies", "absent_directories", "deletions"}) {
      auto it = value.find(list);
      if (it != value.end() && it->is_null())
        return fail(fmt::format("invalid {} in manifest: expected an array", list));
    }
  } else if (value.is_array()) {
    // Indexes 3 to 5 are the same three lists in the array form; the second bound covers arrays
    // that stop early.
    for (std::size_t i = 3; i < 6 && i < value.size(); ++i) {
      if (value[i].is_null()) return fail(fmt::format("invalid {} in manifest: expected an array", kFields[i].name));
    }
  }
  const auto read_path = [](const Json& item) { return read_text(item); };
  LOAM_TRY(read_record(value, "manifest", kFields, [&](std::size_t i, const Json* field) -> Result<void> {
    switch (i) {
      case 0: manifest.version = LOAM_TRY(read_version(*field)); return {};
      case 1: return read_list(field, manifest.files, read_file_record);
      case 2: return read_list(field, manifest.dependencies, read_dependency);
      case 3: return read_list(field, manifest.absent_dependencies, read_path);
      case 4: return read_list(field, manifest.absent_directories, read_path);
      case 5: return read_list(field, manifest.deletions, read_dependency);
      case 6: return read_optional_text(field, manifest.pack_tree);
      default:
        if (field != nullptr) manifest.pack_level = LOAM_TRY(read_dependency(*field));
        return {};
    }
  }));
  return manifest;
}

}  // namespace

namespace {

// A name the walks may step into. Windows drops a trailing dot or space and reads ":" as a drive
// or a stream, and every system ends a name at a NUL byte, so such a name would reach another
// entry than the one its text names.
bool is_ordinary_name(std::string_view name) {
  // The length 2 is given because a view made from the bare literal would end at its NUL and look
  // for the colon alone.
  if (name.empty() || name.find_first_of(std::string_view(":\0", 2)) != std::string_view::npos) return false;
  // A reserved device name reaches the device whatever its extension.
  if (name.back() == '.' || name.back() == ' ' || saves::is_reserved_name(name)) return false;
  return is_valid_utf8(name);
}

// Both slashes separate on every system, so a manifest splits the same way wherever it is read.
bool is_separator(char c) { return c == '/' || c == '\\'; }

// Joins the components from `begin` up to but not including `end`; an empty range gives an empty
// string.
std::string join(const std::vector<PathComponent>& parts, std::size_t begin, std::size_t end, char separator) {
  std::string out;
  for (std::size_t i = begin; i < end; ++i) {
    if (i > begin) out.push_back(separator);
    out.append(parts[i].text);
  }
  return out;
}

// The components of a path already in normalized form, or none.
std::optional<std::vector<PathComponent>> normalized_components(std::string_view path) {
  // The path is split again because the components are views and must point into the caller's
  // text, which has to outlive them.
  if (!normalize_transaction_path(path)) return std::nullopt;
  return split_transaction_path(path);
}

// A signed 32-bit number in the one spelling the game writes: no plus sign, no leading zeros, no "-0".
std::optional<std::int32_t> canonical_coordinate(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Writing the number back catches the spellings from_chars accepts: "-0" reads as 0 and prints
  // as "0", and "007" prints as "7", so neither matches.
  if (fmt::format("{}", value) != text) return std::nullopt;
  return value;
}

// The parts are views into the path that was examined, so this must not outlive that text.
struct StorageFile {
  std::vector<PathComponent> parts;
  std::int32_t x = 0;
  std::int32_t z = 0;
};

// A file "prefix.X.Z.extension" in a storage folder "dimensions\namespace\path...\folder\".
std::optional<StorageFile> storage_file(std::string_view path, std::string_view prefix, std::string_view extension) {
  auto parts = normalized_components(path);
  // Five is the least possible: "dimensions", a namespace, at least one path component, the folder
  // and the file name.
  if (!parts || parts->size() < 5 || (*parts)[0].text != "dimensions") return std::nullopt;
  const std::size_t n = parts->size();
  // Everything between the namespace and the folder is the dimension's path, so
  // dimensions\custom\a\b\region\r.0.0.tda gives "custom:a/b", which must itself be a valid
  // identifier.
  std::string dimension = fmt::format("{}:{}", (*parts)[1].text, join(*parts, 2, n - 2, '/'));
  if (!DimensionId::parse(dimension)) return std::nullopt;
  const std::string_view name = (*parts)[n - 1].text;
  std::array<std::string_view, 4> pieces;
  std::size_t count = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = name.find('.', start);
    // Tested before storing, so a name with a fifth piece is refused and never written past the
    // array.
    if (count == pieces.size()) return std::nullopt;
    pieces[count++] = name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count != 4 || pieces[0] != prefix || pieces[3] != extension) return std::nullopt;
  const auto x = canonical_coordinate(pieces[1]);
  const auto z = canonical_coordinate(pieces[2]);
  if (!x || !z) return std::nullopt;
  return StorageFile{std::move(*parts), *x, *z};
}

bool is_data_document(std::string_view path, std::string_view name) {
  const auto parts = normalized_components(path);
  return parts && parts->size() == 3 && (*parts)[0].text == "data" && (*parts)[1].text == "voxelmoor" &&
         (*parts)[2].text == name;
}

// Capitals do not count, which leaves one spelling for each identifier.
bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

// Any failure, whether in the JSON or in the records, comes back as an error result; exceptions
// thrown during the parse are turned into one as well.
Result<Manifest> parse_manifest(std::string_view text) {
  // The parser takes a NUL byte for the end of its input, and no NUL can stand in JSON text.
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos) {
    // The position is counted from one, so a NUL at the very start is reported as byte 1.
    return fail(fmt::format("JSON text holds a NUL byte at byte {}", nul + 1));
  }
  StrictJsonBuilder builder;
  bool parsed = false;
  try {
    // The final true makes the parser refuse anything but white space after the value.
    parsed = Json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!parsed) return fail(builder.error().value_or("invalid JSON"));
  return read_manifest(builder.take());
}

// Cuts a path at either slash and marks which components are ordinary names. It refuses nothing: a
// root, a leading "." and ".." are kept but marked not ordinary, so "/a//./b" gives "/", "a" and
// "b" with only the first marked so. The components are views into `text`.
std::vector<PathComponent> split_transaction_path(std::string_view text) {
  std::vector<PathComponent> parts;
  std::size_t i = 0;
  if (!text.empty() && is_separator(text[0])) {
    // A run of leading separators becomes one component, which keeps an absolute path from looking
    // like a relative one.
    parts.push_back({text.substr(0, 1), false});
    while (i < text.size() && is_separator(text[i])) ++i;
  }
  while (i < text.size()) {
    std::size_t end = i;
    while (end < text.size() && !is_separator(text[end])) ++end;
    const std::string_view piece = text.substr(i, end - i);
    if (piece == ".") {
      // Only a leading "." stands for a component of its own; an inner one is skipped.
      if (parts.empty()) parts.push_back({piece, false});
    } else if (!piece.empty()) {
      parts.push_back({piece, piece != ".." && is_ordinary_name(piece)});
    }
    // Steps over the separator; at the end of the text this goes one past the size, which ends the
    // loop.
    i = end + 1;
  }
  return parts;
}

// Accepts a path only if it is made of ordinary names in their plainest spelling, and returns it
// with backslashes.
Result<std::string> normalize_transaction_path(std::string_view text) {
  const std::vector<PathComponent> parts = split_transaction_path(text);
  if (parts.empty()) return fail("empty transaction path");
  for (const PathComponent& part : parts) {
    if (!part.ordinary) return fail("invalid transaction path");
  }
  std::string joined = join(parts, 0, parts.size(), '\\');
  std::string spelled(text);
  for (char& c : spelled) {
    if (c == '/') c = '\\';
  }
  // The split drops repeated separators, trailing ones and an inner ".", and this comparison
  // brings them to light. "a/b" passes as "a\b", but "a//b" and "a/" both come out shorter than
  // they were written and are refused.
  if (joined != spelled) return fail("non-normalized transaction path");
  return joined;
}

// Gives a key under which two paths to the same file compare equal. It expects normalized text,
// since it leaves slashes alone, and it folds only ASCII letters, and only where the platform
// ignores case.
std::string path_identity(std::string_view normalized) {
  std::string out(normalized);
  if (platform::file_names_ignore_case()) {
    for (char& c : out) c = ascii_lower(c);
  }
  return out;
}

bool is_dimension_region_path(std::string_view path, std::string_view folder) {
  const auto file = storage_file(path, "r", "tda");
  // The next to last component is the folder holding the file; storage_file guarantees that it
  // exists.
  return file && file->parts[file->parts.size() - 2].text == folder;
}

// Names the region file that a chunk kept in its own file belongs to, in the same folder, or
// nothing if the path is not such a file.
std::optional<std::string> external_chunk_region(std::string_view path) {
  const auto file = storage_file(path, "c", "tdc");
  if (!file) return std::nullopt;
  const std::string_view folder = file->parts[file->parts.size() - 2].text;
  if (folder != "region" && folder != "entities" && folder != "poi") return std::nullopt;
  // The shift divides by 32 and rounds down, as regions need: c.-33.40.tdc belongs to r.-2.1.tda,
  // while plain division would turn -33 into -1.
  return fmt::format("{}\\r.{}.{}.tda", join(file->parts, 0, file->parts.size() - 1, '\\'), file->x >> 5, file->z >> 5);
}

bool is_player_data_path(std::string_view path) {
  const auto parts = normalized_components(path);
  if (!parts || parts->size() != 3 || (*parts)[0].text != "players" || (*parts)[1].text != "data") return false;
  const std::string_view name = (*parts)[2].text;
  // 36 characters of a hyphenated UUID and 4 of ".dat"; the fixed size keeps the index loop below
  // within the name.
  if (name.size() != 40 || !name.ends_with(".dat")) return false;
  for (std::size_t i = 0; i < 36; ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? name[i] != '-' : !is_lower_hex(name[i])) return false;
  }
  return true;
}

bool is_weather_path(std::string_view path) { return is_data_document(path, "weather.dat"); }
bool is_world_clocks_path(std::string_view path) { return is_data_document(path, "world_clocks.dat"); }
bool is_random_sequences_path(std::string_view path) { return is_data_document(path, "random_sequences.dat"); }

// Each version allows all that earlier ones did and may add more: entities from the start, poi
// from 4, weather from 5, level.dat_old from 6, random sequences from 7, external chunks from 8,
// player data from 10, world clocks from 11 and region from 12. The steps must stay in rising
// order, because each early return cuts off everything after it; at version 9 a player file
// reaches the test against 10 and is refused.
bool created_file_allowed(std::string_view path, std::uint32_t version) {
  if (is_dimension_region_path(path, "entities")) return true;
  if (version < 4) return false;
  if (is_dimension_region_path(path, "poi")) return true;
  if (version == 4) return false;
  if (is_weather_path(path)) return true;
  if (version >= 6 && path == "level.dat_old") return true;
  if (version < 7) return false;
  if (is_random_sequences_path(path)) return true;
  if (version == 7) return false;
  if (external_chunk_region(path)) return true;
  if (version < 10) return false;
  if (is_player_data_path(path)) return true;
  if (version == 10) return false;
  if (is_world_clocks_path(path)) return true;
  if (version < 12) return false;
  return is_dimension_region_path(path, "region");
}

bool absent_directory_allowed(std::string_view path, std::uint32_t version) {
  // Adds a valid region file name so that the folder passes through the same checks as a file in
  // it. An empty path then starts with a separator and is refused.
  const std::string probe = fmt::format("{}\\r.0.0.tda", path);
  if (is_dimension_region_path(probe, "entities")) return true;
  if (version >= 4 && is_dimension_region_path(probe, "poi")) return true;
  // Region folders come in at 13, one version after region files may be created, so the two limits
  // are not interchangeable.
  return version >= 13 && is_dimension_region_path(probe, "region");
}

}  // namespace loam::recovery
