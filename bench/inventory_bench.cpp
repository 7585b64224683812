// Copying a full player inventory (36 main slots, 4 armour pieces, an offhand stack, with enchanted
// and damaged patches), the copy a snapshot edit pays, beside a deep copy of the same 41 stacks as a
// plain std::vector<ItemStack> in the same run, so the figure is a ratio. A counting allocator gives
// the bytes allocated per copy.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "persistence/snbt.h"
#include "session/items/component_patch.h"
#include "session/items/inventory.h"

namespace {

// Running total of the bytes requested through the replaced operator new. Deletes never lower it,
// so the difference of two loads is everything allocated in between, even what has been freed
// since.
std::atomic<std::uint64_t> g_bytes{0};

// A zero-size request still asks malloc for one byte: malloc(0) may return null, which would be
// taken for exhausted memory here, while operator new must return a non-null pointer. The counter
// gets the requested size, so such a call adds 0.
void* counted_alloc(std::size_t size) {
  g_bytes.fetch_add(size, std::memory_order_relaxed);
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

// Replacing the global operators also counts what the standard containers allocate inside a copy.
// The deletes must end in free, since the blocks come from malloc.
void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete[](void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { std::free(pointer); }

namespace loam {
namespace {

// The patch is validated before it is moved into the stack, because the check supplies the maximum
// stack size. A rejected patch falls back to a maximum of 1.
ItemStack checked(const std::string& id, const std::string& patch, std::int32_t count) {
  NbtTag components = snbt::parse_root(tarn::from_str(patch)).value();
  const PatchCheck check = ComponentPatch::validate(id, components);
  return ItemStack::make(id, count, check.accepted ? check.max_stack_size : 1, std::move(components)).value();
}

ItemStack tool(const std::string& id, std::size_t i) {
  return checked(id,
                 "{'voxelmoor:damage':" + std::to_string(10 + i) +
                     ",'voxelmoor:enchantments':{'voxelmoor:unbreaking':3,'voxelmoor:mending':1}}",
                 1);
}

PlayerInventory full_inventory() {
  static const char* const kBlocks[] = {"voxelmoor:stone", "voxelmoor:dirt", "voxelmoor:oak_planks",
                                        "voxelmoor:cobblestone", "voxelmoor:torch"};
  static const char* const kTools[] = {"voxelmoor:diamond_pickaxe", "voxelmoor:iron_shovel", "voxelmoor:stone_sword"};
  static const char* const kArmor[] = {"voxelmoor:iron_helmet", "voxelmoor:iron_chestplate", "voxelmoor:iron_leggings",
                                       "voxelmoor:iron_boots"};
  PlayerInventory inv = PlayerInventory::with_starter_blocks();
  for (std::size_t i = 0; i < kMainSlots; ++i) {
    // Slots 0, 3, 6 and so on get a tool, the others a block with an empty patch and a count of
    // slot + 1, so slot 4 holds 5 torches.
    inv.main[i] = i % 3 == 0 ? tool(kTools[i % std::size(kTools)], i)
                             : checked(kBlocks[i % std::size(kBlocks)], "{}", static_cast<std::int32_t>(1 + i));
  }
  for (std::size_t i = 0; i < kArmorSlots; ++i) inv.armor[i] = tool(kArmor[i], i);
  inv.offhand = tool("voxelmoor:shield", 0);
  return inv;
}

// The cells are dereferenced unchecked, so every slot must be filled, as full_inventory leaves
// them.
std::vector<ItemStack> as_vector(const PlayerInventory& inv) {
  std::vector<ItemStack> out;
  for (const auto& cell : inv.main) out.push_back(*cell);
  for (const auto& cell : inv.armor) out.push_back(*cell);
  out.push_back(*inv.offhand);
  return out;
}

void report(benchmark::State& state, std::uint64_t bytes) {
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes_per_copy"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

void BM_InventoryClone(benchmark::State& state) {
  const PlayerInventory inv = full_inventory();
  // Read after the fixture is built, so parsing the patches stays out of the figure.
  const std::uint64_t before = g_bytes.load();
  for (auto _ : state) {
    PlayerInventory copy = inv.clone();
    benchmark::DoNotOptimize(copy);
  }
  // The load is evaluated before report runs, so memory taken for the counter entry is not
  // included.
  report(state, g_bytes.load() - before);
}
BENCHMARK(BM_InventoryClone);

void BM_PlainStackVectorCopy(benchmark::State& state) {
  const std::vector<ItemStack> stacks = as_vector(full_inventory());
  const std::uint64_t before = g_bytes.load();
  for (auto _ : state) {
    std::vector<ItemStack> copy = stacks;
    benchmark::DoNotOptimize(copy);
  }
  report(state, g_bytes.load() - before);
}
BENCHMARK(BM_PlainStackVectorCopy);

}  // namespace
}  // namespace loam
