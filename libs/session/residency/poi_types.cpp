/*
 * Sorts a saved type id into one of three classes by decoding it to UTF-8 and comparing it with
 * fixed ids. The lodestone id is tested separately because the table does not hold it, and an id
 * that cannot be decoded counts as Other.
 */
#include "session/residency/poi_types.h"

#include <array>
#include <string>
#include <string_view>

#include "session/residency/spawn_heightmaps.h"

namespace loam {
namespace {

// The size is written out, so raise it when adding an id; a size left too large would pad the
// table with empty entries.
constexpr std::array<std::string_view, 20> kKnownPoiTypes = {
    "voxelmoor:home",          "voxelmoor:mason",         "voxelmoor:cleric",        "voxelmoor:farmer",
    "voxelmoor:armorer",       "voxelmoor:butcher",       "voxelmoor:meeting",       "voxelmoor:beehive",
    "voxelmoor:fletcher",      "voxelmoor:shepherd",      "voxelmoor:bee_nest",      "voxelmoor:fisherman",
    "voxelmoor:librarian",     "voxelmoor:toolsmith",     "voxelmoor:weaponsmith",   "voxelmoor:cartographer",
    "voxelmoor:leatherworker", "voxelmoor:nether_portal", "voxelmoor:test_instance", "voxelmoor:lightning_rod"};

}  // namespace

PoiTypeClass classify_poi_type(const TarnString& type) {
  const std::optional<std::string> text = tarn::to_utf8(type);
  if (!text) return PoiTypeClass::Other;
  if (*text == "voxelmoor:lodestone") return PoiTypeClass::Lodestone;
  for (std::string_view known : kKnownPoiTypes) {
    if (*text == known) return PoiTypeClass::Known;
  }
  return PoiTypeClass::Other;
}

}  // namespace loam
