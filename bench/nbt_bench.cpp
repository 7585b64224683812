// Binary NBT throughput on a large chunk document: bytes and tags read per second, and the writer.
#include <benchmark/benchmark.h>

#include "bench/counting_allocator.h"
#include "persistence/nbt.h"
#include "persistence/snbt.h"
#include "testing/nbt_builder.h"

namespace {

using namespace loam;

// Counts the tag itself plus everything below it, by recursion. A compound holding one list of two
// numbers gives 1 + 1 + 2 = 4, and an empty list gives 1.
std::size_t count_tags(const NbtTag& tag) {
  std::size_t n = 1;
  if (const auto* l = tag.list()) {
    for (const auto& e : l->elements) n += count_tags(e);
  } else if (const auto* c = tag.compound()) {
    for (const auto& e : c->entries) n += count_tags(e.value);
  }
  return n;
}

// Fixed arguments and a static result, so the reader and the writer work from the same document.
const testing::Bytes& chunk_bytes() {
  static const testing::Bytes bytes = testing::nbt_bytes(testing::realistic_chunk(3, -7, 42));
  return bytes;
}

void BM_NbtReadChunk(benchmark::State& state) {
  const auto& bytes = chunk_bytes();
  const std::size_t tags = count_tags(nbt::read_root(bytes).value().tag);
  // Measured around one untimed read, so the counter is the cost of a single document and needs no
  // division by iterations.
  const std::int64_t before = bench::allocations.load();
  benchmark::DoNotOptimize(nbt::read_root(bytes));
  const std::int64_t allocations = bench::allocations.load() - before;
  for (auto _ : state) {
    auto root = nbt::read_root(bytes);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tags));
  state.counters["doc_bytes"] = static_cast<double>(bytes.size());
  state.counters["doc_tags"] = static_cast<double>(tags);
  state.counters["doc_allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_NbtReadChunk);

void BM_NbtWriteChunk(benchmark::State& state) {
  // Parsed once before the loop, so only the writing is timed.
  const auto root = nbt::read_root(chunk_bytes()).value();
  for (auto _ : state) {
    auto bytes = nbt::write_root(root.name, root.tag);
    benchmark::DoNotOptimize(bytes);
  }
  // The rate is based on the size of the source document, not on the bytes written.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk_bytes().size()));
}
BENCHMARK(BM_NbtWriteChunk);

// One compound of many distinct keys: the repeated-key lookup must not make this quadratic.
void BM_SnbtManyKeys(benchmark::State& state) {
  std::string text = "{";
  // The comma goes before each key but the first: three keys give {k0:1,k1:1,k2:1}.
  for (std::int64_t i = 0; i < state.range(0); ++i) text += (i ? ",k" : "k") + std::to_string(i) + ":1";
  text += "}";
  const TarnString units = tarn::from_str(text);
  for (auto _ : state) {
    auto root = snbt::parse_root(units);
    benchmark::DoNotOptimize(root);
  }
  // Counting keys makes the two sizes comparable: linear parsing keeps the rate about level, while
  // quadratic parsing would make it roughly 100 times lower at 99,999 keys.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SnbtManyKeys)->Arg(1'000)->Arg(99'999);

}  // namespace
