// Entity movement per tick: 100 entities in a dense area of mixed block shapes, each moved against
// the grids of the blocks around it, as the entity tick does. Beside it, the player's move through a
// block shape source over the same area, which gathers and compiles its records on every move.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/random.h"
#include "session/entities/movement.h"
#include "world/collision.h"
#include "world/movement.h"

namespace loam {
namespace {

constexpr int kEntities = 100;
constexpr int kArea = 16;

BlockState block(std::string name, std::initializer_list<std::pair<const std::string, std::string>> props = {}) {
  return BlockState{std::move(name), PropertyMap(props)};
}

// The shapes a dense, built-up area is made of: solid ground with slabs, stairs, fences, cauldrons,
// anvils, lanterns and open air between them.
std::vector<CollisionShape> palette() {
  const BlockState states[] = {
      block("voxelmoor:air"),
      block("voxelmoor:air"),
      block("voxelmoor:stone"),
      block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}}),
      block("voxelmoor:oak_stairs",
            {{"facing", "east"}, {"half", "bottom"}, {"shape", "outer_left"}, {"waterlogged", "false"}}),
      block("voxelmoor:oak_fence",
            {{"north", "true"}, {"east", "true"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}}),
      block("voxelmoor:cauldron"),
      block("voxelmoor:anvil", {{"facing", "north"}}),
      block("voxelmoor:lantern", {{"hanging", "true"}, {"waterlogged", "false"}}),
      block("voxelmoor:snow", {{"layers", "3"}}),
  };
  std::vector<CollisionShape> shapes;
  for (const BlockState& s : states) shapes.push_back(*collision::collision_shape(s, block_traits::classify(s)));
  return shapes;
}

struct Area {
  std::vector<CollisionShape> shapes;
  std::vector<std::uint8_t> kinds;  // per block, (y * kArea + z) * kArea + x, y from 0 to 3
  const CollisionShape& at(int x, int y, int z) const {
    if (y < 0) return shapes[2];
    if (x < 0 || z < 0 || x >= kArea || z >= kArea || y > 3) return shapes[0];
    return shapes[kinds[static_cast<std::size_t>((y * kArea + z) * kArea + x)]];
  }
};

Area make_area() {
  Area area{palette(), {}};
  Lcg48Random random(42);
  area.kinds.resize(4 * kArea * kArea);
  for (auto& k : area.kinds)
    k = static_cast<std::uint8_t>(random.next_int(static_cast<std::int32_t>(area.shapes.size())));
  return area;
}

struct Entity {
  Aabb box;
  DVec3 delta;
};

std::vector<Entity> make_entities() {
  Lcg48Random random(7);
  std::vector<Entity> entities;
  for (int i = 0; i < kEntities; ++i) {
    const double x = 1 + random.next_double() * (kArea - 2), z = 1 + random.next_double() * (kArea - 2);
    const double y = random.next_double() * 2;
    entities.push_back({{{x - 0.3, y, z - 0.3}, {x + 0.3, y + 1.8, z + 0.3}},
                        {(random.next_double() - 0.5) * 0.6, -0.0784, (random.next_double() - 0.5) * 0.6}});
  }
  return entities;
}

// The grids of every non-empty block the box may reach this tick.
std::vector<ShapeGrid> grids_around(const Area& area, const Entity& e) {
  std::vector<ShapeGrid> grids;
  const auto lo = [](double v) { return static_cast<int>(std::floor(v - 1)); };
  const auto hi = [](double v) { return static_cast<int>(std::floor(v + 1)); };
  for (int x = lo(e.box.min[0]); x <= hi(e.box.max[0]); ++x) {
    for (int y = lo(e.box.min[1]); y <= hi(e.box.max[1]); ++y) {
      for (int z = lo(e.box.min[2]); z <= hi(e.box.max[2]); ++z) {
        const CollisionShape& shape = area.at(x, y, z);
        if (!shape.empty()) grids.push_back(movement::compile_block_shape({x, y, z}, shape));
      }
    }
  }
  return grids;
}

void BM_CollideWithStep(benchmark::State& state) {
  const Area area = make_area();
  const std::vector<Entity> entities = make_entities();
  std::vector<std::vector<ShapeGrid>> grids;
  for (const Entity& e : entities) grids.push_back(grids_around(area, e));
  for (auto _ : state) {
    for (std::size_t i = 0; i < entities.size(); ++i) {
      benchmark::DoNotOptimize(movement::collide_with_step(entities[i].box, entities[i].delta, true, 0.6f, grids[i]));
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_CollideWithStep)->Unit(benchmark::kMicrosecond);

void BM_CompileGridsAndCollide(benchmark::State& state) {
  const Area area = make_area();
  const std::vector<Entity> entities = make_entities();
  for (auto _ : state) {
    for (const Entity& e : entities) {
      const std::vector<ShapeGrid> grids = grids_around(area, e);
      benchmark::DoNotOptimize(movement::collide_with_step(e.box, e.delta, true, 0.6f, grids));
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_CompileGridsAndCollide)->Unit(benchmark::kMicrosecond);

void BM_MoveBoxAgainstBlocks(benchmark::State& state) {
  const Area area = make_area();
  const std::vector<Entity> entities = make_entities();
  const auto lookup = [&area](const IVec3& cell) -> std::span<const ShapeBox> {
    return area.at(cell.x, cell.y, cell.z);
  };
  const BlockShapeSource source = BlockShapeSource::of(lookup);
  for (auto _ : state) {
    for (const Entity& e : entities) {
      benchmark::DoNotOptimize(movement::move_box_against_blocks(e.box, e.delta, true, 0.6f, source));
    }
  }
  state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_MoveBoxAgainstBlocks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace loam
