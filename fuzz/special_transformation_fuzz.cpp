#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "models/special_transformation.h"
#include "render/items/banner_item.h"

namespace {

// A face normal is finite and no longer than a unit (or zero, where the transformation leaves it no
// length); a vector squeezed to the edge of the float range loses precision on the way, so the unit
// length is not exact there.
void check_normal(loam::Vec3 n) {
  if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z)) std::abort();
  if (n.x * n.x + n.y * n.y + n.z * n.z > 1.5f) std::abort();
}

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_json)

// The input is the "transformation" value of a special item model, read as the item models read it and
// placed over the banner item's geometry. Every normal the placement gives is a finite direction or zero.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto value = nlohmann::json::parse(data, data + size, nullptr, false);
  if (value.is_discarded()) return 0;
  loam::fuzz::reached_reader();
  if (const auto transformation = loam::special_transformation::parse(&value)) {
    for (const loam::Vec3 n :
         {loam::Vec3{1, 0, 0}, loam::Vec3{0, 1, 0}, loam::Vec3{0, 0, -1}, loam::Vec3{0.6f, 0.8f, 0}}) {
      check_normal(transformation->map_normal(n));
      (void)transformation->map_point(n);
    }
  }
  if (const auto geometry = loam::banner_item::banner_item_geometry(&value)) {
    for (const auto* faces : {&geometry->fixed, &geometry->flag}) {
      for (const auto& face : *faces) check_normal(face.normal);
    }
  }
  (void)loam::special_transformation::parse_special_vector(&value, loam::Vec3{1, 1, 1});
  (void)loam::special_transformation::parse_special_quaternion(&value);
  return 0;
}
