/*
 * Turns world folders on disk into `WorldEntry` values and sends them over a channel. `scan` lists
 * the candidates, passes each through `read_entry`, sorts the result and sends it as one message.
 * `read_chosen` does the same for a single folder, but checks for the level file itself, because
 * `read_entry` returns an entry for whatever folder it is given.
 */
#include "menu/world_list.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/saturating.h"
#include "gui/scan_filter.h"
#include "persistence/world.h"
#include "platform/fs.h"
#include "platform/os_text.h"

namespace loam::world_list {

namespace {

// The compressed file of a largest icon can exceed its pixels; this bounds what is read at all.
constexpr std::uint64_t kMaxIconFileBytes = 2 * kMaxIconBytes;

std::string folder_name(const std::filesystem::path& folder) { return os_text::display(folder.filename()); }

// Bounded twice: the file size before decoding, then the side length and the decoded size. A
// failure at any step means no icon and leaves the rest of the entry alone.
std::optional<GuiImage> read_icon(const std::filesystem::path& folder) {
  Result<platform::File> file = platform::File::open_read(folder / "icon.png");
  if (!file) return std::nullopt;
  Result<std::vector<std::uint8_t>> bytes = file->read_to_end(kMaxIconFileBytes, "icon.png is too large");
  if (!bytes) return std::nullopt;
  Result<GuiImage> image = decode_png_rgba(*bytes, kMaxIconSide, kMaxIconBytes);
  if (!image) return std::nullopt;
  return std::move(*image);
}

}  // namespace

std::optional<std::int64_t> last_played_of(const NbtTag& tag) {
  if (auto v = tag.get_if<std::int8_t>()) return *v;
  if (auto v = tag.get_if<std::int16_t>()) return *v;
  if (auto v = tag.get_if<std::int32_t>()) return *v;
  if (auto v = tag.get_if<std::int64_t>()) return *v;
  // A plain cast of a float that is out of range or NaN would be undefined behaviour. This one
  // clamps, so 1e30 gives the largest 64-bit value, and it turns NaN into 0.
  if (auto v = tag.get_if<float>()) return saturating_cast<std::int64_t>(*v);
  if (auto v = tag.get_if<double>()) return saturating_cast<std::int64_t>(*v);
  return std::nullopt;
}

WorldEntry read_entry(std::filesystem::path folder) {
  WorldEntry entry;
  // Set first, so that it stands when the level cannot be read or its name is absent, empty or not
  // a string.
  entry.display_name = folder_name(folder);
  if (Result<level_dat::LevelDat> level = level_dat::read(folder)) {
    entry.data_version = level->data_version;
    if (const NbtTag* data = level->root.tag.compound_get("Data")) {
      if (const NbtTag* last = data->compound_get("LastPlayed")) entry.last_played = last_played_of(*last);
      if (const NbtTag* name = data->compound_get("LevelName"); name && name->string()) {
        std::string text = tarn::to_string_lossy(*name->string());
        if (!text.empty()) entry.display_name = std::move(text);
      }
    }
  }
  entry.icon = read_icon(folder);
  entry.in_use = session_lock_held_elsewhere(folder);
  // Moved last, because the icon and lock checks above still need the path.
  entry.folder = std::move(folder);
  return entry;
}

void sort(std::vector<WorldEntry>& worlds) {
  const auto key = [](const WorldEntry& entry) { return tarn::from_str(folder_name(entry.folder)); };
  std::vector<std::pair<TarnString, WorldEntry>> keyed;
  keyed.reserve(worlds.size());
  // The key is computed once per entry instead of in each comparison, and before `emplace_back`
  // moves the entry away.
  for (WorldEntry& entry : worlds) keyed.emplace_back(key(entry), std::move(entry));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    // An absent time equals a stored 0, so a world with a negative time sorts behind one with
    // none.
    const std::int64_t ta = a.second.last_played.value_or(0);
    const std::int64_t tb = b.second.last_played.value_or(0);
    if (ta != tb) return ta > tb;
    // This order differs from that of UTF-8 bytes: U+1F600 starts with the unit 0xD83D and so
    // comes before U+FF5E, although its code point is higher.
    return a.first < b.first;
  });
  worlds.clear();
  for (auto& [name, entry] : keyed) worlds.push_back(std::move(entry));
}

void scan(const std::filesystem::path& game_folder, Sender<WorldListMessage> reply) {
  scan_filter::Listing listing = scan_filter::list(game_folder / "saves", scan_filter::world_entry);
  if (listing.error) {
    std::fprintf(stderr, "Cannot list the saves folder; showing no worlds: %s\n", listing.error->to_string().c_str());
    // A listing that broke off halfway is thrown away as a whole; the empty list is still sent, so
    // the receiver gets its answer.
    listing.paths.clear();
  }
  WorldListScanned scanned;
  for (std::filesystem::path& folder : listing.paths) scanned.worlds.push_back(read_entry(std::move(folder)));
  sort(scanned.worlds);
  (void)reply.send(std::move(scanned));
}

void read_chosen(std::filesystem::path folder, Sender<WorldListMessage> reply) {
  std::error_code ec;
  WorldListChosen chosen;
  // With `ec` passed, a path that cannot be examined yields false instead of an exception, and the
  // answer then holds no world.
  if (std::filesystem::is_regular_file(folder / "level.dat", ec)) chosen.world = read_entry(std::move(folder));
  (void)reply.send(std::move(chosen));
}

}  // namespace loam::world_list
