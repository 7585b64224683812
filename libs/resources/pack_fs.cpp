/*
 * Opens a pack as either a folder or a ZIP archive, reads single assets from it and lists the ids
 * of its textures and data files. Both forms share the same name filters: archive entry names go
 * to them directly, while `walk` rebuilds names of the same shape from the folders it visits. In a
 * folder pack each path is first made canonical by `resolve` and then compared with the pack root
 * by `lies_under`, so links may point within the pack but not out of it. Something absent is an
 * empty result, not an error.
 */
#include "resources/pack_fs.h"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>

#include "core/utf8.h"
#include "platform/fs.h"
#include "platform/stdio_file.h"
#include "resources/bounded_file.h"
#include "resources/client_archive.h"

namespace loam {

namespace fs = std::filesystem;

namespace pack_fs {

namespace {

// The second case is a path that runs through a file, such as `a.txt/b`.
bool is_absent_error(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

std::string error_text(const std::error_code& error) { return error.message(); }

// What a walk member says and which filter it feeds.
struct WalkKind {
  // Takes the entry name relative to the pack, the directory being listed and the set to add to. A
  // name it does not want is success with nothing added; an error ends the whole walk.
  Result<void> (*filter)(std::string_view, std::string_view, IdSet&);
  std::string_view too_deep, cannot_inspect, escapes, cycle;
};

constexpr WalkKind kTextureWalk{
    &add_texture_entry, "resource pack texture nesting is too deep", "cannot inspect resource pack texture directory",
    "resource pack texture escapes its root", "resource pack texture directory contains a cycle"};
constexpr WalkKind kDataWalk{&data_entry_to_id, "data pack resource nesting is too deep",
                             "cannot inspect data pack resource directory", "data pack resource escapes its root",
                             "data pack resource directory contains a cycle"};

// Lists one folder and recurses into its subfolders. `prefix` is the name the folder has inside
// the pack, carried along separately from its real location, so files behind a linked folder get
// ids from the link's name and not from the target's. `root` must be canonical, as `lies_under`
// compares it with canonical paths.
Result<void> walk(const WalkKind& kind, const fs::path& root, const fs::path& folder, const std::string& prefix,
                  std::string_view directory, int depth, WalkState& state, IdSet& set) {
  if (depth > kMaxWalkDepth) return fail(std::string(kind.too_deep));
  auto resolved = resolve(folder);
  if (!resolved) return std::unexpected(std::move(resolved).error().context(std::string(kind.cannot_inspect)));
  // A folder that is not there adds nothing, so callers need not test for it first.
  if (!*resolved) return {};
  const fs::path canonical = std::move(**resolved);
  if (!lies_under(canonical, root)) return fail(std::string(kind.escapes));
  std::error_code error;
  if (!fs::is_directory(canonical, error)) return {};
  // Must come before the `visited` test: an ancestor is in both sets, and the other order would
  // quietly skip a cycle instead of reporting it.
  if (state.ancestors.contains(canonical)) return fail(std::string(kind.cycle));
  // Reached before by another way, but not from within itself: it is walked only the first time,
  // so many links to one folder do not multiply the work.
  if (!state.visited.insert(canonical).second) return {};
  state.ancestors.insert(canonical);

  // Run as a lambda so that each early return inside it, those of `LOAM_TRY` included, still
  // passes the `erase` below. A folder left in `ancestors` would make a later link to it look like
  // a cycle.
  auto result = [&]() -> Result<void> {
    fs::directory_iterator it(canonical, error);
    if (error) return fail(error_text(error));
    for (; it != fs::directory_iterator(); it.increment(error)) {
      if (error) return fail(error_text(error));
      const fs::directory_entry& entry = *it;
      const std::string name = entry.path().filename().string();
      if (!is_valid_utf8(name)) continue;
      const std::string entry_name = fmt::format("{}/{}", prefix, name);
      // Asked of the platform layer: the standard library sees no link or junction on Windows.
      auto own = platform::entry_attributes_no_follow(entry.path());
      if (!own) return std::unexpected(std::move(own).error());
      if (!*own) continue;  // gone since it was listed
      bool is_folder = (*own)->is_directory;
      std::optional<fs::path> target;
      if ((*own)->is_link) {
        // A link that leads to no folder and no file (dangling, looping, unreachable) is skipped.
        auto resolved_link = platform::canonical_path(entry.path());
        if (!resolved_link) continue;
        // Set only for links, which is how the file check further down tells them from plain
        // files.
        target = std::move(*resolved_link);
        is_folder = platform::is_directory_path(*target);
      }
      if (is_folder) {
        // Passes the path as listed, not the link's target: the call resolves it again and applies
        // the root, cycle and depth checks there, so a link to a folder needs no check here.
        LOAM_TRY(walk(kind, root, entry.path(), entry_name, directory, depth + 1, state, set));
        continue;
      }
      // A file that is no link lies where its canonical folder says, which was checked above; only a
      // link can lead elsewhere, and resolving every file would cost a lookup per path component.
      if (target && !lies_under(*target, root)) return fail(std::string(kind.escapes));
      LOAM_TRY(kind.filter(entry_name, directory, set));
    }
    return {};
  }();
  state.ancestors.erase(canonical);
  return result;
}

}  // namespace

// Compares whole path components, not characters: `/packs/ab` does not lie under `/packs/a`,
// though its text starts the same. The root lies under itself. Both paths should be canonical,
// since `..` and links are not interpreted here.
bool lies_under(const fs::path& path, const fs::path& root) {
  auto [root_end, path_end] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return root_end == root.end();
}

// Gives the canonical path, an empty optional when nothing is there, or an error when the path
// could not be examined. Callers must therefore test twice, first the result and then the optional
// inside it.
Result<std::optional<fs::path>> resolve(const fs::path& path) {
  // Most paths asked of a pack are not in it. One lookup of the whole path says so, where resolving it
  // takes a call for every folder on the way; a path that is there is resolved as before. Both are asked
  // of the platform layer, which sees the links and junctions the standard library misses on Windows.
  if (auto entry = platform::entry_attributes_no_follow(path); entry && !*entry) return std::optional<fs::path>{};
  auto canonical = platform::canonical_path(path);
  if (!canonical) {
    if (canonical.error().is(ErrorKind::NotFound)) return std::optional<fs::path>{};
    std::error_code error;
    (void)fs::status(path, error);  // a path through a file is no error but simply absent
    if (error && is_absent_error(error)) return std::optional<fs::path>{};
    return std::unexpected(std::move(canonical).error());
  }
  return std::optional<fs::path>(std::move(*canonical));
}

Result<void> check_entry_path(std::string_view path, std::string_view prefix) {
  auto invalid = [] { return fail("invalid resource path"); };
  if (!path.starts_with(prefix)) return invalid();
  if (!std::ranges::all_of(path, [](char c) { return resource_id::is_path_char(static_cast<unsigned char>(c)); })) {
    return invalid();
  }
  // Walks the segments between slashes, the last one included. `a//b` and `a/` each yield an empty
  // segment and are refused, as is an empty path.
  for (std::size_t start = 0;;) {
    std::size_t slash = path.find('/', start);
    std::string_view segment = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (segment.empty() || segment == "." || segment == "..") return invalid();
    if (slash == std::string_view::npos) return {};
    start = slash + 1;
  }
}

// The dots need their own test because a name is also used as a folder name, where `.` and `..`
// would mean another folder.
bool is_listable_namespace(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::ranges::all_of(name,
                             [](char c) { return resource_id::is_namespace_char(static_cast<unsigned char>(c)); });
}

// A name that cannot be a namespace is skipped without an error, so stray entries do not spoil a
// listing.
Result<void> register_namespace(NamespaceSet& set, std::string_view name) {
  if (!is_listable_namespace(name)) return {};
  // Called once for every entry of an archive, so the name is mostly held already: it is looked up before a
  // node is made for it (a namespace's name is short enough to need no allocation of its own).
  std::string key(name);
  if (!set.contains(key)) set.insert(std::move(key));
  // Tested after the insertion, so exactly `kMaxNamespaces` names are accepted and the next new
  // one fails. Repeated names do not count.
  if (set.size() > kMaxNamespaces) return fail("too many resource namespaces");
  return {};
}

namespace {

// Splits "{root}/{ns}/{rest}" after `root`; false when there is no namespace slash.
bool split_namespace(std::string_view name, std::string_view root, std::string_view& ns, std::string_view& rest) {
  if (!name.starts_with(root)) return false;
  name.remove_prefix(root.size());
  std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return false;
  ns = name.substr(0, slash);
  rest = name.substr(slash + 1);
  return true;
}

// Adds one id, silently skipping names that do not form one. The limit counts distinct ids, as the
// set absorbs duplicates. `too_many` is a callable so that its message is built only on failure.
Result<void> add_listed(IdSet& set, std::string_view ns, std::string_view path, auto&& too_many) {
  if (!is_listable_namespace(ns)) return {};
  auto id = ResourceId::parse(fmt::format("{}:{}", ns, path));
  if (!id) return {};
  set.insert(std::move(*id));
  if (set.size() > kMaxListedIds) return fail(too_many());
  return {};
}

}  // namespace

// The id keeps the folders below `textures/`, the listed directory among them:
// `assets/voxelmoor/textures/block/stone.png` with directory `block` gives
// `voxelmoor:block/stone`. An empty directory takes every texture.
Result<void> add_texture_entry(std::string_view name, std::string_view directory, IdSet& set) {
  std::string_view ns, rest;
  if (!split_namespace(name, "assets/", ns, rest)) return {};
  constexpr std::string_view kTextures = "textures/", kPng = ".png";
  if (!rest.starts_with(kTextures) || !rest.ends_with(kPng) || rest.size() < kTextures.size() + kPng.size()) return {};
  std::string_view middle = rest.substr(kTextures.size(), rest.size() - kTextures.size() - kPng.size());
  if (!directory.empty()) {
    // The length test comes first because it keeps the index in range, and it demands at least one
    // character after the slash. The slash test keeps `blocks/stone` out of a listing of `block`.
    if (middle.size() <= directory.size() + 1 || !middle.starts_with(directory) || middle[directory.size()] != '/') {
      return {};
    }
  }
  return add_listed(set, ns, middle, [] { return std::string("too many texture resources"); });
}

// Unlike a texture id, the id leaves out the listed directory: `data/voxelmoor/recipe/a/b.json`
// with directory `recipe` gives `voxelmoor:a/b`.
Result<void> data_entry_to_id(std::string_view name, std::string_view directory, IdSet& set) {
  std::string_view ns, rest;
  if (!split_namespace(name, "data/", ns, rest)) return {};
  constexpr std::string_view kJson = ".json";
  // The length covers the directory, its slash and the extension without overlap, so the index
  // here and the subtraction below stay in range. For `recipe` that is 6 + 1 + 5 = 12 characters,
  // which `recipe.json` with its 11 does not reach.
  if (rest.size() < directory.size() + 1 + kJson.size() || !rest.starts_with(directory) ||
      rest[directory.size()] != '/' || !rest.ends_with(kJson)) {
    return {};
  }
  std::string_view path = rest.substr(directory.size() + 1, rest.size() - directory.size() - 1 - kJson.size());
  return add_listed(set, ns, path, [&] { return fmt::format("too many data resources in {}", directory); });
}

Result<void> list_data_in_archive(const ZipArchive& archive, std::string_view base, std::string_view directory,
                                  IdSet& set) {
  // The slash belongs to the prefix, so a base `a` does not also match entries under `ab/`. It is
  // cut off again before the filter, which expects names starting with `data/`.
  const std::string prefix = base.empty() ? std::string() : fmt::format("{}/", base);
  for (const std::string& entry : archive.entry_names()) {
    std::string_view name = entry;
    if (!name.starts_with(prefix)) continue;
    LOAM_TRY(data_entry_to_id(name.substr(prefix.size()), directory, set));
  }
  return {};
}

Result<void> walk_data_pack_dir(const PackFileSystem& pack, std::string_view base, std::string_view directory,
                                IdSet& set) {
  if (const ZipArchive* archive = pack.archive()) return list_data_in_archive(*archive, base, directory, set);
  // A pack without an archive is taken to have a root; the pointer is not tested.
  const fs::path& root = *pack.root();
  fs::path data = base.empty() ? root / "data" : root / base / "data";
  auto resolved = resolve(data);
  if (!resolved) return std::unexpected(std::move(resolved).error().context("cannot inspect data pack directory"));
  if (!*resolved) return {};
  if (!lies_under(**resolved, root)) return fail("data pack directory escapes its root");
  std::error_code error;
  if (!fs::is_directory(**resolved, error)) return {};
  fs::directory_iterator it(**resolved, error);
  if (error) return fail(error_text(error));
  WalkState state;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) return fail(error_text(error));
    const std::string name = it->path().filename().string();
    if (!is_valid_utf8(name) || !is_listable_namespace(name)) continue;
    // The name prefix leaves out `base`, so that files under any base reach the filter as
    // `data/{ns}/...`. A namespace without this directory resolves to nothing and adds nothing.
    LOAM_TRY(walk_data_dir(root, it->path() / directory, fmt::format("data/{}/{}", name, directory), directory, 0,
                           state, set));
  }
  return {};
}

Result<void> walk_texture_dir(const fs::path& root, const fs::path& folder, const std::string& prefix,
                              std::string_view directory, int depth, WalkState& state, IdSet& set) {
  return walk(kTextureWalk, root, folder, prefix, directory, depth, state, set);
}

Result<void> walk_data_dir(const fs::path& root, const fs::path& folder, const std::string& prefix,
                           std::string_view directory, int depth, WalkState& state, IdSet& set) {
  return walk(kDataWalk, root, folder, prefix, directory, depth, state, set);
}

}  // namespace pack_fs

Result<PackFileSystem> PackFileSystem::open(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) {
    // The root is stored in canonical form because later `lies_under` checks compare canonical
    // paths with it.
    auto root = platform::canonical_path(path);
    if (!root)
      return std::unexpected(
          std::move(root).error().context(fmt::format("cannot open resource pack {}", path.string())));
    return PackFileSystem(std::move(*root));
  }
  std::FILE* file = platform::open_stdio(path, "rb");
  if (file == nullptr) {
    return std::unexpected(Error::msg(bounded_file::system_error_text())
                               .context(fmt::format("cannot open resource pack {}", path.string())));
  }
  auto archive = LOAM_TRY(with_context(ZipArchive::from_file(file),
                                       [&] { return fmt::format("invalid resource pack ZIP {}", path.string()); }));
  return PackFileSystem(std::move(archive));
}

Result<void> PackFileSystem::open(std::vector<PackFileSystem>& packs, const fs::path& path) {
  // When opening fails, `LOAM_TRY` returns before the push and the list stays as it was.
  packs.push_back(LOAM_TRY(open(path)));
  return {};
}

// Returns an empty optional when a folder pack has no such file, so that a caller can tell absence
// from a failed read.
ReadResult PackFileSystem::read_asset(std::string_view entry_path) const {
  if (const ZipArchive* zip = archive()) return ClientArchive::read_entry(*zip, entry_path);
  const fs::path& root = *this->root();
  const fs::path joined = root / entry_path;
  auto resolved = pack_fs::resolve(joined);
  if (!resolved)
    return std::unexpected(std::move(resolved).error().context(fmt::format("cannot read {}", joined.string())));
  if (!*resolved) return std::optional<Bytes>{};
  const fs::path& canonical = **resolved;
  // The join alone does not confine the path: an absolute `entry_path` would replace the root, and
  // `..` or a link could lead out of it. The canonical form shows where it really ends.
  if (!pack_fs::lies_under(canonical, root)) return fail("resource pack asset escapes its root");
  // Owned by the pointer so that the error returns below close the file too.
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(platform::open_stdio(canonical, "rb"), &std::fclose);
  if (!file) {
    return std::unexpected(
        Error::msg(bounded_file::system_error_text()).context(fmt::format("cannot read {}", canonical.string())));
  }
  // One byte more than allowed is asked for, so that a file of exactly `kMaxResourceBytes` passes
  // while a larger one shows itself without being read whole.
  auto bytes = LOAM_TRY(with_context(bounded_file::read_at_most(file.get(), kMaxResourceBytes + 1),
                                     [&] { return fmt::format("cannot read resource {}", entry_path); }));
  if (bytes.size() > kMaxResourceBytes) return resource_too_large(entry_path);
  return std::optional<Bytes>(std::move(bytes));
}

}  // namespace loam
