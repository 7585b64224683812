// Decoding a region file of 1,024 full chunks per compression type, split into its stages (payload
// decompression, NBT read, section decode) beside a bare decompression of the same payloads with the
// libraries alone, which bounds what the decode path can reach.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <libdeflate.h>
#include <lz4.h>
#include <xxhash.h>

#include <cstring>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "bench/counting_allocator.h"
#include "persistence/chunk_nbt.h"
#include "persistence/nbt.h"
#include "persistence/region.h"
#include "testing/nbt_builder.h"
#include "testing/temp_dir.h"

namespace {

using namespace loam;

constexpr int kSide = 32;  // 32 x 32 = 1,024 chunks, one whole region

struct Fixture {
  std::unique_ptr<testing::TempDir> dir;
  std::filesystem::path region;
  std::vector<testing::Bytes> payloads;  // compressed, as stored
  std::vector<testing::Bytes> decoded;
  std::size_t decoded_bytes = 0;
};

const Fixture& fixture(std::uint8_t type) {
  static std::map<std::uint8_t, Fixture> fixtures;
  auto [it, fresh] = fixtures.try_emplace(type);
  Fixture& f = it->second;
  if (!fresh) return f;
  f.dir = std::make_unique<testing::TempDir>();
  testing::RegionWriter writer;
  for (int z = 0; z < kSide; ++z) {
    for (int x = 0; x < kSide; ++x) {
      testing::Bytes nbt =
          testing::nbt_bytes(testing::realistic_chunk(x, z, static_cast<std::uint64_t>(z * kSide + x)));
      f.payloads.push_back(testing::compress(type, nbt));
      f.decoded_bytes += nbt.size();
      writer.chunk(x, z, nbt, type);
      f.decoded.push_back(std::move(nbt));
    }
  }
  f.region = writer.write(f.dir->path(), 0, 0);
  return f;
}

void report(benchmark::State& state, const Fixture& f) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.decoded_bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSide * kSide));
}

// Everything a decode gives a chunk's later readers, hashed: a faster decode must give the same
// digest as the one it replaces.
class DecodeDigest {
 public:
  void add(const ChunkDocument& d) {
    value(d.x);
    value(d.z);
    value(d.data_version);
    text(d.status.value_or(u"(none)"));
    bytes(nbt::write_root(d.root->name, d.root->tag).value());
    for (const RawSection& s : d.sections) {
      value(s.y);
      value(s.block_palette.has_value());
      if (s.block_palette) {
        for (const PaletteState& state : *s.block_palette) {
          text(state.name);
          for (const auto& [name, v] : state.properties) {
            text(name);
            text(v);
          }
          value(state.properties.size());
        }
        indices(s.block_indices);
      }
      value(s.biome_palette.has_value());
      if (s.biome_palette) {
        for (std::u16string_view name : *s.biome_palette) text(name);
        indices(s.biome_indices);
      }
      for (const auto* light : {&s.block_light, &s.sky_light}) {
        value(light->has_value());
        if (light->has_value()) bytes(**light);
      }
    }
  }
  std::uint64_t digest() const { return hash_; }

 private:
  template <typename T>
  void value(T v) {
    bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(&v), sizeof(v)));
  }
  void text(std::u16string_view t) {
    value(t.size());
    bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(t.data()), t.size() * 2));
  }
  void indices(const palette::PackedIndices& p) {
    const std::vector<std::uint32_t> all = p.unpacked();
    value(p.palette_length());
    value(all.size());
    bytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(all.data()), all.size() * 4));
  }
  void bytes(std::span<const std::uint8_t> b) { hash_ = XXH64(b.data(), b.size(), hash_); }

  std::uint64_t hash_ = 0;
};

// The whole path as a chunk load takes it: region read, decompression, NBT read, header check and
// section decode of every chunk.
void BM_RegionDecodeAll(benchmark::State& state) {
  const auto type = static_cast<std::uint8_t>(state.range(0));
  const Fixture& f = fixture(type);
  auto file = RegionFile::open(f.region, 0, 0).value();
  {
    DecodeDigest digest;
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x) digest.add(chunk_nbt::decode_stored(*file.read_stored(x, z).value()).value());
    state.SetLabel(fmt::format("digest {:016x}", digest.digest()));
  }
  {
    // What one chunk's decode asks of the heap, its document's tree included.
    const std::int64_t before = bench::allocations.load();
    benchmark::DoNotOptimize(chunk_nbt::decode_stored(*file.read_stored(0, 0).value()).value());
    state.counters["chunk_allocations"] = static_cast<double>(bench::allocations.load() - before);
  }
  for (auto _ : state) {
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        auto stored = file.read_stored(x, z).value();
        auto document = chunk_nbt::decode_stored(*stored).value();
        benchmark::DoNotOptimize(document);
      }
    }
  }
  report(state, f);
}

// The stored payloads as a chunk load takes them out of the region file, still compressed.
void BM_RegionReadStored(benchmark::State& state) {
  const auto type = static_cast<std::uint8_t>(state.range(0));
  const Fixture& f = fixture(type);
  auto file = RegionFile::open(f.region, 0, 0).value();
  for (auto _ : state) {
    for (int z = 0; z < kSide; ++z) {
      for (int x = 0; x < kSide; ++x) {
        auto stored = file.read_stored(x, z).value();
        benchmark::DoNotOptimize(stored);
      }
    }
  }
  report(state, f);
}

// The decode of payloads already read from the file: decompression, NBT read, header check and
// section decode. With the stored type (3) this is the decode alone.
void BM_RegionDecodeStored(benchmark::State& state) {
  const auto type = static_cast<std::uint8_t>(state.range(0));
  const Fixture& f = fixture(type);
  auto file = RegionFile::open(f.region, 0, 0).value();
  std::vector<StoredChunk> stored;
  for (int z = 0; z < kSide; ++z)
    for (int x = 0; x < kSide; ++x) stored.push_back(*file.read_stored(x, z).value());
  for (auto _ : state) {
    for (const StoredChunk& chunk : stored) {
      auto document = chunk_nbt::decode_stored(chunk).value();
      benchmark::DoNotOptimize(document);
    }
  }
  report(state, f);
}

// The NBT read of the decode: every tag checked, the tree built for all but the sections.
void BM_RegionHeldOutRead(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::uint8_t>(state.range(0)));
  for (auto _ : state) {
    for (const auto& d : f.decoded) {
      auto read = nbt::read_root_holding_out(d, "sections").value();
      benchmark::DoNotOptimize(read);
    }
  }
  report(state, f);
}

// The payloads copied out, each starting 16 bytes further into a cache line than the one before. A
// copy of a payload's size runs about a seventh faster when its source lies at the same offset in a
// line as its destination; left where the fixture's allocations put them, the sources had one offset
// for all in one build and a mix in another, and the stored type's figure, a copy, moved with it.
struct PlacedPayloads {
  std::vector<std::uint8_t> arena;
  std::vector<std::span<const std::uint8_t>> payloads;
};

PlacedPayloads placed_payloads(const Fixture& f) {
  constexpr std::size_t kLine = 64;
  constexpr std::size_t kStep = 16;
  std::size_t total = kLine;
  for (const auto& p : f.payloads) total += (p.size() + 2 * kLine - 1) / kLine * kLine;
  PlacedPayloads placed;
  placed.arena.resize(total);
  const auto base = reinterpret_cast<std::uintptr_t>(placed.arena.data());
  std::size_t at = (kLine - base % kLine) % kLine;
  for (std::size_t i = 0; i < f.payloads.size(); ++i) {
    const auto& p = f.payloads[i];
    std::uint8_t* start = placed.arena.data() + at + kStep * (i % (kLine / kStep));
    std::memcpy(start, p.data(), p.size());
    placed.payloads.emplace_back(start, p.size());
    at += (p.size() + 2 * kLine - 1) / kLine * kLine;
  }
  return placed;
}

void BM_RegionInflate(benchmark::State& state) {
  const auto type = static_cast<std::uint8_t>(state.range(0));
  const Fixture& f = fixture(type);
  const PlacedPayloads placed = placed_payloads(f);
  for (auto _ : state) {
    for (const auto& p : placed.payloads) {
      auto out = decompress_chunk_payload(type, p).value();
      benchmark::DoNotOptimize(out);
    }
  }
  report(state, f);
}

void BM_RegionNbtRead(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::uint8_t>(state.range(0)));
  for (auto _ : state) {
    for (const auto& d : f.decoded) {
      auto root = nbt::read_root(d).value();
      benchmark::DoNotOptimize(root);
    }
  }
  report(state, f);
}

void BM_RegionSectionDecode(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::uint8_t>(state.range(0)));
  std::vector<NbtRoot> roots;
  for (const auto& d : f.decoded) roots.push_back(nbt::read_root(d).value());
  for (auto _ : state) {
    for (const auto& r : roots) {
      auto sections = chunk_nbt::read_sections(r.tag).value();
      benchmark::DoNotOptimize(sections);
    }
  }
  report(state, f);
}

// The libraries alone, into buffers of the known size: no limits, no framing checks (the LZ4Block
// checksums, which the format requires, included).
void BM_BareInflate(benchmark::State& state) {
  const auto type = static_cast<std::uint8_t>(state.range(0));
  const Fixture& f = fixture(type);
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(libdeflate_alloc_decompressor(),
                                                                                 libdeflate_free_decompressor);
  std::vector<std::uint8_t> out(8 << 20);
  for (auto _ : state) {
    for (std::size_t i = 0; i < f.payloads.size(); ++i) {
      const auto& p = f.payloads[i];
      const std::size_t want = f.decoded[i].size();
      std::size_t got = 0;
      switch (type) {
        case 1: libdeflate_gzip_decompress(d.get(), p.data(), p.size(), out.data(), want, &got); break;
        case 2: libdeflate_zlib_decompress(d.get(), p.data(), p.size(), out.data(), want, &got); break;
        case 3: std::memcpy(out.data(), p.data(), p.size()); break;
        case 4: {
          // Blocks of the LZ4Block container, decoded back to back.
          std::size_t at = 0;
          std::size_t o = 0;
          for (;;) {
            std::uint32_t compressed, decompressed;
            std::memcpy(&compressed, p.data() + at + 9, 4);
            std::memcpy(&decompressed, p.data() + at + 13, 4);
            if (decompressed == 0) break;
            LZ4_decompress_safe(reinterpret_cast<const char*>(p.data() + at + 21),
                                reinterpret_cast<char*>(out.data() + o), static_cast<int>(compressed),
                                static_cast<int>(decompressed));
            // Every block's checksum is part of the container: no reader may skip it.
            benchmark::DoNotOptimize(XXH32(out.data() + o, decompressed, 0x9747B28C));
            o += decompressed;
            at += 21 + compressed;
          }
          break;
        }
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  report(state, f);
}

#define LOAM_PER_TYPE(bm) BENCHMARK(bm)->ArgName("type")->DenseRange(1, 4)->Unit(benchmark::kMillisecond)
LOAM_PER_TYPE(BM_RegionDecodeAll);
LOAM_PER_TYPE(BM_RegionReadStored);
LOAM_PER_TYPE(BM_RegionDecodeStored);
LOAM_PER_TYPE(BM_RegionInflate);
LOAM_PER_TYPE(BM_BareInflate);
LOAM_PER_TYPE(BM_RegionNbtRead);
LOAM_PER_TYPE(BM_RegionHeldOutRead);
LOAM_PER_TYPE(BM_RegionSectionDecode);

}  // namespace
