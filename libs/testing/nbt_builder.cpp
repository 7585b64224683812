/*
 * Turns short descriptions into the bytes of NBT documents, compressed payloads, region files and
 * chunks. Compound collects entries into a tag, nbt_bytes serialises it, compress wraps the bytes,
 * and RegionWriter keeps payloads by place until bytes() lays them out and write() saves them. For
 * terrain, pack_indices and palette_bits feed section, whose tags chunk_document gathers and
 * realistic_chunk fills from one seeded number sequence. Failures while serialising or compressing
 * are recorded with ADD_FAILURE, which does not stop the caller, so the test goes on with empty or
 * partial bytes.
 */
#include "testing/nbt_builder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <lz4.h>
#include <xxhash.h>
#include <zlib.h>

#include <algorithm>
#include <bit>

#include "persistence/nbt.h"
#include "testing/temp_dir.h"

namespace loam::testing {

NbtTag str(std::string_view text) { return NbtTag(tarn::from_str(text)); }

NbtTag list(TagId element_type, std::vector<NbtTag> elements) {
  return NbtTag(NbtList{element_type, std::move(elements)});
}

NbtTag long_array(std::vector<std::int64_t> values) { return NbtTag(std::move(values)); }

Compound::Compound(std::initializer_list<std::pair<std::string_view, NbtTag>> entries) {
  for (const auto& [name, value] : entries) put(name, value);
}

Compound& Compound::put(std::string_view name, NbtTag value) {
  compound_.entries.push_back(NbtEntry{tarn::from_str(name), std::move(value)});
  return *this;
}

Compound& Compound::put_units(TarnString name, NbtTag value) {
  compound_.entries.push_back(NbtEntry{std::move(name), std::move(value)});
  return *this;
}

Bytes nbt_bytes(const NbtTag& root, std::string_view name) {
  auto bytes = nbt::write_root(tarn::from_str(name), root);
  if (!bytes) {
    ADD_FAILURE() << "cannot write NBT: " << bytes.error().to_string();
    return {};
  }
  return std::move(*bytes);
}

namespace {

// `window_bits` picks the wrapper as well as the window size: MAX_WBITS (15) gives a zlib stream,
// and 16 more (31) gives a gzip one.
Bytes deflate_with(std::span<const std::uint8_t> data, int window_bits) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ADD_FAILURE() << "deflateInit2 failed";
    return {};
  }
  // deflateBound gives the most the output can take, so the single Z_FINISH call below has room to
  // end with Z_STREAM_END and needs no loop.
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  if (rc != Z_STREAM_END) ADD_FAILURE() << "deflate failed: " << rc;
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void put_le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes in place, high byte first, so `out` must already reach `at + 4`:
// 0x00000202 becomes 00 00 02 02.
void put_be32(Bytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

constexpr std::uint32_t kLz4Seed = 0x9747B28C;
constexpr std::size_t kSector = 4096;

}  // namespace

std::filesystem::path write_nbt_file(const std::filesystem::path& path, const NbtTag& root, bool gzipped,
                                     std::string_view name) {
  std::filesystem::create_directories(path.parent_path());
  const Bytes bytes = nbt_bytes(root, name);
  write_file(path, gzipped ? gzip(bytes) : bytes);
  return path;
}

Bytes gzip(std::span<const std::uint8_t> data) { return deflate_with(data, 16 + MAX_WBITS); }
Bytes zlib(std::span<const std::uint8_t> data) { return deflate_with(data, MAX_WBITS); }

// Each block has a 21-byte header: 8 bytes of magic, a token with the method in its high four bits
// and the level in its low four, then three 32-bit fields, low byte first. `level` must stay
// within 0 to 15 to fit the token. Level 6 limits a block to 2^16 bytes, so 100000 bytes become
// blocks of 65536 and 34464; empty data gives just the end block.
Bytes lz4_block_stream(std::span<const std::uint8_t> data, std::uint8_t method, std::uint8_t level) {
  static constexpr char kMagic[] = "LZ4Block";
  const std::size_t block_limit = std::size_t{1} << (level + 10);
  Bytes out;
  const auto header = [&](std::uint32_t compressed, std::uint32_t decompressed, std::uint32_t checksum) {
    out.insert(out.end(), kMagic, kMagic + 8);
    out.push_back(static_cast<std::uint8_t>(method << 4 | level));
    put_le32(out, compressed);
    put_le32(out, decompressed);
    put_le32(out, checksum);
  };
  for (std::size_t at = 0; at < data.size(); at += block_limit) {
    const auto block = data.subspan(at, std::min(block_limit, data.size() - at));
    // The checksum covers the uncompressed bytes, whichever method stores them, and keeps only its
    // low 28 bits, as readers of this format expect.
    const std::uint32_t checksum = XXH32(block.data(), block.size(), kLz4Seed) & 0x0FFFFFFF;
    if (method == 2) {
      Bytes compressed(LZ4_compressBound(static_cast<int>(block.size())));
      const int n =
          LZ4_compress_default(reinterpret_cast<const char*>(block.data()), reinterpret_cast<char*>(compressed.data()),
                               static_cast<int>(block.size()), static_cast<int>(compressed.size()));
      header(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(block.size()), checksum);
      out.insert(out.end(), compressed.begin(), compressed.begin() + n);
    } else {
      header(static_cast<std::uint32_t>(block.size()), static_cast<std::uint32_t>(block.size()), checksum);
      out.insert(out.end(), block.begin(), block.end());
    }
  }
  header(0, 0, 0);
  return out;
}

Bytes compress(std::uint8_t type, std::span<const std::uint8_t> data) {
  switch (type) {
    case 1: return gzip(data);
    case 2: return zlib(data);
    case 3: return Bytes(data.begin(), data.end());
    case 4: return lz4_block_stream(data);
    default: ADD_FAILURE() << "no compressor for type " << int(type); return {};
  }
}

namespace {

// The length field counts the compression byte but not itself: 10 bytes of data give a length of
// 11 and a payload of 15 bytes.
Bytes inline_payload(std::uint8_t compression_byte, std::span<const std::uint8_t> data) {
  Bytes payload(5);
  put_be32(payload, 0, static_cast<std::uint32_t>(data.size() + 1));
  payload[4] = compression_byte;
  payload.insert(payload.end(), data.begin(), data.end());
  return payload;
}

}  // namespace

RegionWriter& RegionWriter::chunk(std::int32_t x, std::int32_t z, std::span<const std::uint8_t> nbt,
                                  std::uint8_t type) {
  return raw_payload(x, z, inline_payload(type, compress(type, nbt)));
}

RegionWriter& RegionWriter::external_chunk(std::int32_t x, std::int32_t z, std::span<const std::uint8_t> nbt,
                                           std::uint8_t type) {
  // The low five bits give the place within the region for negative coordinates too: -1 & 31 is
  // 31, the last column.
  external_[{x & 31, z & 31}] = compress(type, nbt);
  // The high bit marks data kept outside the region: type 2 becomes 0x82, and the inline payload
  // is five bytes with a length of 1.
  return raw_payload(x, z, inline_payload(static_cast<std::uint8_t>(0x80 | type), {}));
}

RegionWriter& RegionWriter::raw_payload(std::int32_t x, std::int32_t z, Bytes payload,
                                        std::optional<std::uint8_t> sectors) {
  slots_[{x & 31, z & 31}] = Slot{std::move(payload), sectors, 0};
  return *this;
}

RegionWriter& RegionWriter::raw_location(std::int32_t x, std::int32_t z, std::uint32_t entry) {
  slots_[{x & 31, z & 31}] = Slot{std::nullopt, std::nullopt, entry};
  return *this;
}

Bytes RegionWriter::bytes() const {
  Bytes out(2 * kSector, 0);
  // The map is walked by x and then z, so sectors follow that order and not the order of the
  // calls.
  for (const auto& [key, slot] : slots_) {
    // Entries run along x first: chunk (3, 2) has its entry at byte 4 * (3 + 32 * 2) = 268.
    const std::size_t index = 4 * (static_cast<std::size_t>(key.first) + 32 * static_cast<std::size_t>(key.second));
    std::uint32_t entry = slot.raw_entry;
    if (slot.payload) {
      // `out` is a whole number of sectors at the start of each round, because the resize below
      // pads it, so this division is exact. The first payload lands in sector 2, after the tables.
      const std::size_t offset = out.size() / kSector;
      // Rounds up, with one sector even for an empty payload: 5000 bytes take 2 sectors, and at
      // offset 2 the entry becomes 2 << 8 | 2 = 0x202.
      const std::size_t count = std::max<std::size_t>(1, (slot.payload->size() + kSector - 1) / kSector);
      out.insert(out.end(), slot.payload->begin(), slot.payload->end());
      out.resize((offset + count) * kSector, 0);
      // An override changes only the count in the entry; the sectors laid out above still follow
      // the payload's size.
      entry = static_cast<std::uint32_t>(offset << 8 | slot.sectors.value_or(static_cast<std::uint8_t>(count)));
    }
    put_be32(out, index, entry);
  }
  return out;
}

std::filesystem::path RegionWriter::write(const std::filesystem::path& folder, std::int32_t region_x,
                                          std::int32_t region_z) const {
  std::filesystem::create_directories(folder);
  const auto path = folder / fmt::format("r.{}.{}.tda", region_x, region_z);
  write_file(path, bytes());
  // The keys are places within the region, so region -1 with key 31 gives chunk -32 + 31 = -1. The
  // file carries the chunk's own coordinates only if the region passed here is the one the chunk
  // lies in.
  for (const auto& [key, data] : external_) {
    write_file(folder / fmt::format("c.{}.{}.tdc", region_x * 32 + key.first, region_z * 32 + key.second), data);
  }
  return path;
}

// No index straddles two longs; leftover high bits stay zero. With 5 bits a long takes 12 entries,
// so 4096 indices need 342 longs, and index 13 goes into the second long at bit 5. `bits` must be
// 1 to 64, and an index must fit in it or it would run into its neighbour.
std::vector<std::int64_t> pack_indices(std::span<const std::uint32_t> indices, unsigned bits) {
  const std::size_t per_long = 64 / bits;
  std::vector<std::int64_t> out((indices.size() + per_long - 1) / per_long, 0);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    auto& word = reinterpret_cast<std::uint64_t&>(out[i / per_long]);
    word |= std::uint64_t{indices[i]} << ((i % per_long) * bits);
  }
  return out;
}

// The width of the largest index, `length - 1`: 16 entries need 4 bits, 17 need 5. Zero and one
// entry both give a width of 0, which leaves `minimum`.
unsigned palette_bits(std::size_t length, unsigned minimum) {
  return std::max<unsigned>(minimum, static_cast<unsigned>(std::bit_width(length > 0 ? length - 1 : 0)));
}

NbtTag block_entry(std::string_view name, std::vector<std::pair<std::string, std::string>> properties) {
  Compound entry;
  entry.put("Name", str(name));
  if (!properties.empty()) {
    Compound props;
    for (const auto& [k, v] : properties) props.put(k, str(v));
    entry.put("Properties", props);
  }
  return entry;
}

NbtTag section(const SectionSpec& spec) {
  Compound s;
  s.put("Y", NbtTag(spec.y));
  // Shared by blocks and biomes, which differ in the entry count and the least width. The width
  // comes from the palette's length, not from the largest index used.
  const auto storage = [](NbtTag palette, std::size_t length, std::vector<std::uint32_t> indices, std::size_t count,
                          unsigned minimum) {
    Compound c;
    c.put("palette", std::move(palette));
    if (length > 1) {
      if (indices.empty()) indices.assign(count, 0);
      c.put("data", long_array(pack_indices(indices, palette_bits(length, minimum))));
    }
    return c;
  };
  if (!spec.block_palette.empty()) {
    // An NBT list has one element type, so it is read from the first entry; strings and compounds
    // must not be mixed in one palette.
    const auto type = spec.block_palette.front().id();
    s.put("block_states",
          storage(list(type, spec.block_palette), spec.block_palette.size(), spec.block_indices, 4096, 4));
  }
  if (!spec.biome_palette.empty()) {
    std::vector<NbtTag> names;
    for (const auto& b : spec.biome_palette) names.push_back(str(b));
    s.put("biomes",
          storage(list(TagId::String, std::move(names)), spec.biome_palette.size(), spec.biome_indices, 64, 1));
  }
  if (spec.block_light) s.put("BlockLight", NbtTag(*spec.block_light));
  if (spec.sky_light) s.put("SkyLight", NbtTag(*spec.sky_light));
  return s;
}

Compound chunk_document(std::int32_t x, std::int32_t z, std::vector<NbtTag> sections,
                        std::optional<std::string> status) {
  Compound c;
  c.put("xPos", NbtTag(x)).put("zPos", NbtTag(z)).put("DataVersion", NbtTag(kDataVersion));
  if (status) c.put("Status", str(*status));
  // Worked out before `sections` is moved from, since the arguments of the call below may be
  // evaluated in either order. An empty list is typed End.
  const TagId type = sections.empty() ? TagId::End : TagId::Compound;
  c.put("sections", list(type, std::move(sections)));
  return c;
}

NbtTag realistic_chunk(std::int32_t x, std::int32_t z, std::uint64_t seed) {
  // The random choices all draw from this one state, so adding, removing or reordering a call to
  // `next` changes everything after it for a given seed. Seed 0 starts at 1.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  const auto next = [&](std::uint32_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>((state >> 33) % bound);
  };
  static const std::vector<std::string> kSolids = {
      "voxelmoor:stone",        "voxelmoor:deepslate",   "voxelmoor:andesite",
      "voxelmoor:granite",      "voxelmoor:diorite",     "voxelmoor:coal_ore",
      "voxelmoor:iron_ore",     "voxelmoor:copper_ore",  "voxelmoor:gold_ore",
      "voxelmoor:redstone_ore", "voxelmoor:lapis_ore",   "voxelmoor:diamond_ore",
      "voxelmoor:gravel",       "voxelmoor:dirt",        "voxelmoor:tuff",
      "voxelmoor:calcite",      "voxelmoor:cobblestone", "voxelmoor:mossy_cobblestone"};
  std::vector<NbtTag> sections;
  for (std::int8_t y = -4; y < 20; ++y) {
    SectionSpec spec;
    spec.y = y;
    std::size_t palette_size;
    // Sections from 6 up hold air alone and so get no block data; 4 and 5 get 6 to 11 palette
    // entries, and those below get 12 to 35.
    if (y >= 6) {
      palette_size = 1;
    } else if (y >= 4) {
      palette_size = 6 + next(6);
    } else {
      palette_size = 12 + next(static_cast<std::uint32_t>(kSolids.size()) + 6);
    }
    spec.block_palette.push_back(block_entry("voxelmoor:air"));
    for (std::size_t i = 1; i < palette_size; ++i) {
      if (i < kSolids.size() + 1) {
        spec.block_palette.push_back(block_entry(kSolids[i - 1]));
      } else {
        static const char* kFacing[] = {"north", "east", "south", "west"};
        spec.block_palette.push_back(block_entry("voxelmoor:oak_stairs", {{"facing", kFacing[i % 4]},
                                                                          {"half", i % 2 ? "top" : "bottom"},
                                                                          {"shape", "straight"},
                                                                          {"waterlogged", "false"}}));
      }
    }
    if (palette_size > 1) {
      spec.block_indices.resize(4096);
      std::uint32_t current = 1;
      for (auto& index : spec.block_indices) {
        if (next(16) == 0) current = next(static_cast<std::uint32_t>(palette_size));
        index = current;
      }
    }
    spec.biome_palette = {"voxelmoor:plains"};
    if (y < 0) {
      spec.biome_palette.push_back("voxelmoor:dripstone_caves");
      spec.biome_indices.resize(64);
      for (auto& b : spec.biome_indices) b = next(2);
    }
    // 2048 bytes hold 4096 light values of four bits; -1 is 0xFF, two values of 15, which is full
    // light.
    spec.sky_light = std::vector<std::int8_t>(2048, y >= 5 ? -1 : 0);
    spec.block_light = std::vector<std::int8_t>(2048);
    for (auto& v : *spec.block_light) v = static_cast<std::int8_t>(next(4) == 0 ? next(256) : 0);
    sections.push_back(section(spec));
  }
  Compound chunk = chunk_document(x, z, std::move(sections));
  chunk.put("LastUpdate", NbtTag(std::int64_t{123456})).put("InhabitedTime", NbtTag(std::int64_t{4000}));
  chunk.put("isLightOn", NbtTag(std::int8_t{1}));
  Compound heightmaps;
  for (const char* kind : {"MOTION_BLOCKING", "WORLD_SURFACE", "OCEAN_FLOOR", "MOTION_BLOCKING_NO_LEAVES"}) {
    std::vector<std::uint32_t> columns(256);
    for (auto& c : columns) c = 130 + next(8);
    // Heights of 130 to 137 in 9 bits: seven fit in a long, so the 256 columns take 37 longs.
    heightmaps.put(kind, long_array(pack_indices(columns, 9)));
  }
  chunk.put("Heightmaps", heightmaps);
  std::vector<NbtTag> ticks;
  for (int i = 0; i < 8; ++i) {
    // Braced lists are evaluated left to right, so the draws for x, y, z and t come in a fixed
    // order. Positions are world blocks: chunk -1 gives x from -16 to -1.
    ticks.push_back(Compound{{"i", str("voxelmoor:water")},
                             {"x", NbtTag(x * 16 + static_cast<std::int32_t>(next(16)))},
                             {"y", NbtTag(static_cast<std::int32_t>(next(64)))},
                             {"z", NbtTag(z * 16 + static_cast<std::int32_t>(next(16)))},
                             {"t", NbtTag(static_cast<std::int32_t>(next(20)))},
                             {"p", NbtTag(0)}});
  }
  chunk.put("fluid_ticks", list(TagId::Compound, ticks));
  chunk.put("block_ticks", list(TagId::End, {}));
  std::vector<NbtTag> entities;
  for (int i = 0; i < 3; ++i) {
    std::vector<NbtTag> items;
    for (int slot = 0; slot < 5; ++slot) {
      items.push_back(Compound{{"Slot", NbtTag(static_cast<std::int8_t>(slot))},
                               {"id", str("voxelmoor:cobblestone")},
                               {"count", NbtTag(static_cast<std::int32_t>(1 + next(64)))}});
    }
    entities.push_back(Compound{{"id", str("voxelmoor:chest")},
                                {"x", NbtTag(x * 16 + i)},
                                {"y", NbtTag(40)},
                                {"z", NbtTag(z * 16)},
                                {"Items", list(TagId::Compound, std::move(items))}});
  }
  chunk.put("block_entities", list(TagId::Compound, std::move(entities)));
  chunk.put("structures", Compound{{"References", Compound{}}, {"starts", Compound{}}});
  return chunk;
}

}  // namespace loam::testing
