#pragma once

// The menu's side of resource packs: the scan of the "resourcepacks" folder and the choice of one
// more pack, which takes effect only through a successful asset load.

#include <filesystem>

#include "core/channel.h"
#include "menu/menu_workers.h"

namespace loam {

struct MenuModel;

namespace resource_pack {

// Sends the candidate packs of the game folder's "resourcepacks", sorted by the bytes of their names.
void scan(const std::filesystem::path& game_folder, Sender<PackList> reply);

}  // namespace resource_pack

namespace menu {

// Equal as paths: component by component, whatever the separators, doubled or trailing; case counts.
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// Loads the assets with `path` appended to the selected packs, unless it is selected already.
void select_resource_pack(MenuModel& model, std::filesystem::path path);

}  // namespace menu
}  // namespace loam
