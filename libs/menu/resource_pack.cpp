/*
 * Lists the packs of a game folder for the menu and starts the load that adds one of them to the
 * selection. The scan answers through its channel, while the choice compares paths by their parts
 * and passes a changed copy of the list to the asset load.
 */
#include "menu/resource_pack.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/scan_filter.h"
#include "menu/menu_screens.h"

namespace loam {

namespace resource_pack {

void scan(const std::filesystem::path& game_folder, Sender<PackList> reply) {
  scan_filter::Listing listing = scan_filter::list(game_folder / "resourcepacks", scan_filter::pack_entry);
  if (listing.error) {
    std::fprintf(stderr, "Cannot list the resource pack folder; showing no packs: %s\n",
                 listing.error->to_string().c_str());
    // A partial listing is dropped too, and the empty list is still sent, so the waiting menu gets
    // its answer.
    listing.paths.clear();
  }
  // Names compare as bytes (std::string orders chars as unsigned), a prefix first.
  std::stable_sort(listing.paths.begin(), listing.paths.end(),
                   [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
  (void)reply.send(std::move(listing.paths));
}

}  // namespace resource_pack

namespace menu {

namespace {

std::vector<std::string> components(const std::filesystem::path& path) {
  std::string text = path.generic_string();
  std::replace(text.begin(), text.end(), '\\', '/');
  std::vector<std::string> parts;
  // The root stays a part of its own, so "/a" and "a" differ.
  if (!text.empty() && text.front() == '/') parts.emplace_back("/");
  std::size_t start = 0;
  // "/a//b/" gives "/", "a" and "b": an empty stretch between separators adds no part, and the
  // last round starts at or past the end.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  return components(a) == components(b);
}

void select_resource_pack(MenuModel& model, std::filesystem::path path) {
  const bool selected = std::any_of(model.selected_packs.begin(), model.selected_packs.end(),
                                    [&](const std::filesystem::path& pack) { return same_path(pack, path); });
  if (selected) {
    model.status_message = "This resource pack is already selected.";
    return;
  }
  // The model keeps its own list meanwhile, so a failed load leaves the selection as it was.
  std::vector<std::filesystem::path> packs = model.selected_packs;
  packs.push_back(std::move(path));
  AssetLoadReason reason;
  reason.kind = AssetLoadReasonKind::PackListChanged;
  reason.pack_selection = model.selected_pack;
  start_asset_load(model, model.game_folder, std::move(packs), std::move(reason));
}

}  // namespace menu
}  // namespace loam
