/*
 * Turns the path texts of a save transaction into real paths below a root folder and checks what
 * is found there. Both walks go down one component at a time, look at each entry without following
 * links, and finish by comparing a canonical form with the root. verify_dependencies runs the file
 * walk and the folder walk over the manifest's lists and hashes the files that must be unchanged.
 * No state is kept between calls, and nothing on disk is changed.
 */
#include "persistence/transaction_paths.h"

#include <fmt/format.h>

#include <system_error>

#include "core/ascii.h"
#include "core/digest.h"
#include "core/utf8.h"
#include "platform/fs.h"
#include "platform/os_text.h"

namespace loam::recovery {
namespace {

namespace fs = std::filesystem;

// Folding the case first means "SESSION.LOCK" is refused as well. The lock name must match whole,
// so "session.lock.bak" passes, while the second test refuses every name with that prefix.
bool is_protected_name(std::string_view first_component) {
  const std::string name = ascii_lower(first_component);
  return name == "session.lock" || name.starts_with(".voxelmoor-loam-");
}

Error cannot_inspect(const fs::path& path, Error cause) {
  return std::move(cause).context(fmt::format("cannot inspect {}", path.string()));
}

// A missing entry comes back from the attribute query as an empty optional, not as an error, so
// the walks supply this cause themselves.
Error not_found_cause() { return Error::of_kind(ErrorKind::NotFound, "no such file or directory"); }

// Checks the canonical form of `path` against the root it must stay in.
Result<void> require_inside(const fs::path& path, const fs::path& root, std::string_view escaped) {
  // The prefix test compares components exactly, so `root` must be canonical already; otherwise an
  // entry that does lie inside would be refused.
  const fs::path canonical = LOAM_TRY(platform::canonical_path(path));
  if (!path_starts_with(canonical, root)) return fail(std::string(escaped));
  return {};
}

// The messages of one walk; the file walk and the folder walk differ only in them and in what the
// last entry must be.
struct WalkMessages {
  std::string_view invalid_component;
  std::string_view no_parent;
  std::string_view escapes;
};

constexpr WalkMessages kFileWalk{"invalid transaction path component", "transaction target has no parent",
                                 "transaction path escapes its directory"};
constexpr WalkMessages kFolderWalk{"invalid directory path", "directory has no parent", "directory escapes the world"};

// Answers for a path whose last entry is missing. There is no entry to check, so its parent folder
// is tested against the root instead; for a path of one component that is the root itself, which
// counts as inside.
Result<ResolvedPath> missing_last(const fs::path& result, const fs::path& root, const WalkMessages& messages) {
  if (!result.has_parent_path()) return fail(std::string(messages.no_parent));
  LOAM_TRY(require_inside(result.parent_path(), root, messages.escapes));
  return ResolvedPath{result, false};
}

}  // namespace

bool path_starts_with(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  // Only the root's components are counted off, so a path equal to the root passes and whatever
  // follows in `path` is not looked at.
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    // A trailing separator of the root shows up as an empty last component.
    if (r->empty() && std::next(r) == root.end()) break;
    // A shorter path runs out first: "/saves" against "/saves/World" ends at the third component.
    // The end test must come before `*p` is read.
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

// Components that are not ordinary are not refused here, so the result is only a candidate until a
// walk has checked it.
fs::path join_transaction_path(const fs::path& root, std::string_view relative) {
  fs::path out = root;
  for (const PathComponent& part : split_transaction_path(relative)) out /= os_text::path_from_utf8(part.text);
  return out;
}

Result<ResolvedPath> resolve_transaction_path(const fs::path& root, std::string_view relative, bool protect,
                                              bool allow_missing) {
  if (relative.empty() || relative.size() > kMaxTransactionPathBytes) return fail("invalid transaction path length");
  const std::vector<PathComponent> parts = split_transaction_path(relative);
  if (parts.empty()) return fail("empty transaction path");
  fs::path result = root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const PathComponent& part = parts[i];
    if (!part.ordinary) return fail(std::string(kFileWalk.invalid_component));
    // Only the first component is tested, because the reserved names matter at the top of the
    // world; the same name in a subfolder is allowed.
    if (i == 0 && protect && is_protected_name(part.text)) return fail("protected transaction target");
    result /= os_text::path_from_utf8(part.text);
    const bool last = i + 1 == parts.size();
    // There are three outcomes: an error when the entry cannot be examined, an empty optional when
    // it is missing, and its attributes otherwise.
    auto attributes = platform::entry_attributes_no_follow(result);
    if (!attributes) return std::unexpected(cannot_inspect(result, std::move(attributes).error()));
    if (!*attributes) {
      // `allow_missing` excuses the last component alone. For "region/a.mca", a missing "a.mca"
      // gives exists = false, but a missing "region" fails at i = 0 with the not-found cause.
      if (allow_missing && last) return missing_last(result, root, kFileWalk);
      return std::unexpected(cannot_inspect(result, not_found_cause()));
    }
    // Tested for every step, the last included, and before the type checks, so a link is refused
    // whatever it points at.
    if ((*attributes)->is_link) return fail("transaction path contains a link or reparse point");
    if (!last && !(*attributes)->is_directory) return fail("transaction parent is not a directory");
    // Only plain files are read or replaced: a pipe or a device would block the hash or reach
    // something that is not the world's.
    if (last && !(*attributes)->is_regular) return fail("transaction file is not an ordinary file");
  }
  LOAM_TRY(require_inside(result, root, kFileWalk.escapes));
  return ResolvedPath{std::move(result), true};
}

Result<std::string> relative_transaction_text(const fs::path& world, const fs::path& joined) {
  if (!path_starts_with(joined, world)) return fail("transaction path is outside its directory");
  auto j = joined.begin();
  // Moves `j` past the world's components and skips a trailing empty one just as path_starts_with
  // does, so both agree on where the world ends. With "/saves/World" and "/saves/World/region",
  // `j` stops at "region".
  for (auto w = world.begin(); w != world.end(); ++w) {
    if (w->empty() && std::next(w) == world.end()) break;
    ++j;
  }
  fs::path rest;
  for (; j != joined.end(); ++j) rest /= *j;
  std::string text;
  try {
    // The same separator on every system; on Windows the UTF-16 name is converted, which fails for an
    // unpaired surrogate.
    text = rest.generic_string();
  } catch (const std::system_error&) {
    return fail("transaction path is not valid Unicode");
  }
  // On POSIX systems a name is plain bytes that come back unconverted, so nothing has thrown for
  // malformed UTF-8 and it has to be caught here.
  if (!is_valid_utf8(text)) return fail("transaction path is not valid Unicode");
  // Reached when `joined` is the world folder itself, which leaves no components.
  if (text.empty()) return fail("empty transaction path");
  return text;
}

// Differs from the file walk in that a missing last entry is always accepted and an existing one
// must be a folder. An existing folder is no error here: it is reported with exists = true and the
// caller decides.
Result<ResolvedPath> resolve_absent_directory(const fs::path& world, const fs::path& joined) {
  const std::string relative = LOAM_TRY(relative_transaction_text(world, joined));
  // Called for its refusal alone; the normalized text is dropped and the walk uses the components
  // of `relative`.
  LOAM_TRY(normalize_transaction_path(relative));
  const std::vector<PathComponent> parts = split_transaction_path(relative);
  fs::path result = world;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].ordinary) return fail(std::string(kFolderWalk.invalid_component));
    result /= os_text::path_from_utf8(parts[i].text);
    auto attributes = platform::entry_attributes_no_follow(result);
    if (!attributes) return std::unexpected(cannot_inspect(result, std::move(attributes).error()));
    if (!*attributes) {
      // Only the last folder may be missing; a missing parent is an error, as in the file walk.
      if (i + 1 == parts.size()) return missing_last(result, world, kFolderWalk);
      return std::unexpected(cannot_inspect(result, not_found_cause()));
    }
    if ((*attributes)->is_link || !(*attributes)->is_directory) {
      return fail("directory path contains a link or non-directory");
    }
  }
  LOAM_TRY(require_inside(result, world, kFolderWalk.escapes));
  return ResolvedPath{std::move(result), true};
}

Result<std::string> file_sha256_hex(const fs::path& path) {
  const save::FileHash hash = LOAM_TRY(save::file_sha256(path));
  return to_hex(hash);
}

// Stops at the first entry that fails. It looks at the two dependency lists and the absent
// folders, not at the written files, the deletions or the pack fields.
Result<void> verify_dependencies(const fs::path& world, const Manifest& manifest) {
  for (const DependencyRecord& dependency : manifest.dependencies) {
    const ResolvedPath file = LOAM_TRY(resolve_transaction_path(world, dependency.target, true, false));
    // The digests are compared as text, so `original` matches only in the lower-case form that
    // file_sha256_hex gives.
    if (LOAM_TRY(file_sha256_hex(file.path)) != dependency.original) {
      return fail(fmt::format("world dependency changed: {}", file.path.string()));
    }
  }
  for (const std::string& entry : manifest.absent_dependencies) {
    // Missing is the wanted answer here, yet the folder that would hold the file must exist, or
    // the walk itself fails.
    const ResolvedPath file = LOAM_TRY(resolve_transaction_path(world, entry, true, true));
    if (file.exists) return fail(fmt::format("absent world dependency appeared: {}", file.path.string()));
  }
  for (const std::string& entry : manifest.absent_directories) {
    const ResolvedPath folder = LOAM_TRY(resolve_absent_directory(world, join_transaction_path(world, entry)));
    if (folder.exists) return fail(fmt::format("absent entity directory appeared: {}", folder.path.string()));
  }
  return {};
}

}  // namespace loam::recovery
