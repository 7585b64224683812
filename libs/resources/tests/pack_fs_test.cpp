/*
 * Exercises the path checks, listings and reads of resource packs kept as folders or ZIP files.
 * The lower-level tests feed single names to the pack_fs functions, which add ids to a set shared
 * between calls. The others build packs in temporary folders, open them through PackFileSystem,
 * and then read assets or walk directories. A walk also carries a WalkState, and these tests start
 * each listing with a new one. Names that don't fit are passed over, while limits, cycles and
 * escapes from the root come back as errors.
 */
#include "resources/pack_fs.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/fs.h"
#include "resources/client_archive.h"
#include "testing/game_folder.h"
#include "testing/result_text.h"
#include "testing/symlinks.h"
#include "testing/temp_dir.h"
#include "testing/zip_builder.h"

namespace loam {
namespace {

namespace fs = std::filesystem;
using testing::PackBuilder;
using testing::TempDir;

using testing::error_of;

TEST(PackFsTest, EntryPathCheck) {
  // Dots are refused only where they make up a whole segment, so a.b and .c pass here while . and
  // .. fail below.
  for (std::string_view good : {"assets/voxelmoor/x.png", "assets/a.b/.c/d-e_f.json"}) {
    EXPECT_TRUE(pack_fs::check_entry_path(good, "assets/")) << good;
  }
  // One bad shape each: an empty segment, a trailing slash, the two dot segments, an upper-case
  // letter, a backslash, another prefix, and the prefix without its slash.
  for (std::string_view bad : {"assets//x.png", "assets/voxelmoor/", "assets/./x", "assets/../x", "assets/Voxelmoor/x",
                               "assets/a\\b", "data/x.json", "assets"}) {
    EXPECT_EQ(error_of(pack_fs::check_entry_path(bad, "assets/")), "invalid resource path") << bad;
  }
}

TEST(PackFsTest, RegisterNamespaceSkipsInvalidAndDotNamesAndStopsAtTheLimit) {
  NamespaceSet set;
  // A name that can't be a namespace still returns success and just leaves the set alone, so one
  // odd folder does not fail a whole pack. The repeated last name shows that a duplicate is no
  // error either.
  for (std::string_view name : {"", "Upper", "a b", ".", "..", "voxelmoor", "voxelmoor"}) {
    ASSERT_TRUE(pack_fs::register_namespace(set, name)) << name;
  }
  EXPECT_EQ(set, (NamespaceSet{"voxelmoor"}));
  set.clear();
  for (std::size_t i = 0; i < kMaxNamespaces; ++i) ASSERT_TRUE(pack_fs::register_namespace(set, fmt::format("n{}", i)));
  // With the set full, a name already in it is still accepted; only a new one would pass the
  // limit.
  EXPECT_TRUE(pack_fs::register_namespace(set, "n0"));
  EXPECT_EQ(error_of(pack_fs::register_namespace(set, "extra")), "too many resource namespaces");
}

TEST(PackFsTest, ListingFilters) {
  pack_fs::IdSet textures;
  // The folder must match as whole segments, so textures/blocks/ and textures/block.png are not
  // under block. The extension is matched by case, and a name with an upper-case letter or a
  // dot-dot namespace is skipped without an error.
  for (std::string_view name : {"assets/voxelmoor/textures/block/stone.png", "assets/voxelmoor/textures/blocks/a.png",
                                "assets/voxelmoor/textures/block.png", "assets/voxelmoor/textures/block/UP.png",
                                "assets/voxelmoor/textures/block/x.PNG", "assets/../textures/block/dot.png",
                                "assets/ns/textures/block/a/b.png"}) {
    ASSERT_TRUE(pack_fs::add_texture_entry(name, "block", textures)) << name;
  }
  // Texture ids keep the folder they were listed under, as in block/stone. Data ids drop theirs:
  // tags/block/mineable/axe.json becomes mineable/axe below.
  EXPECT_EQ(textures, (pack_fs::IdSet{{"ns", "block/a/b"}, {"voxelmoor", "block/stone"}}));

  pack_fs::IdSet all;
  // An empty folder name lists everything below textures, so block.png, passed over above, now
  // counts.
  ASSERT_TRUE(pack_fs::add_texture_entry("assets/voxelmoor/textures/block.png", "", all));
  EXPECT_EQ(all, (pack_fs::IdSet{{"voxelmoor", "block"}}));

  pack_fs::IdSet data;
  for (std::string_view name : {"data/voxelmoor/tags/block/mineable/axe.json", "data/voxelmoor/tags/blocks/x.json",
                                "data/voxelmoor/tags/block/x.JSON", "data/../tags/block/x.json"}) {
    ASSERT_TRUE(pack_fs::data_entry_to_id(name, "tags/block", data)) << name;
  }
  EXPECT_EQ(data, (pack_fs::IdSet{{"voxelmoor", "mineable/axe"}}));
}

TEST(PackFsTest, ListingStopsAfterTheLimitOfDistinctIds) {
  pack_fs::IdSet set;
  for (std::size_t i = 0; i < pack_fs::kMaxListedIds; ++i) {
    ASSERT_TRUE(pack_fs::add_texture_entry(fmt::format("assets/v/textures/t{}.png", i), "", set));
  }
  // An id already listed does not grow the set, so it succeeds even at the limit.
  EXPECT_TRUE(pack_fs::add_texture_entry("assets/v/textures/t0.png", "", set));
  EXPECT_EQ(error_of(pack_fs::add_texture_entry("assets/v/textures/more.png", "", set)), "too many texture resources");
  // The limit applies to the set handed in, so ids put there by the texture listing count against
  // the data listing too. Its message names the directory being listed.
  EXPECT_EQ(error_of(pack_fs::data_entry_to_id("data/v/recipe/more.json", "recipe", set)),
            "too many data resources in recipe");
}

TEST(PackFsTest, OpensFolderAndZipPacksAndRefusesOthers) {
  TempDir dir;
  PackBuilder pack;
  pack.file("assets/voxelmoor/lang/en_us.json", "{}");
  pack.write_folder(dir / "folder");
  pack.write_zip(dir / "pack.zip");
  dir.write("notes.txt", "hello");

  std::vector<PackFileSystem> packs;
  ASSERT_TRUE(PackFileSystem::open(packs, dir / "folder"));
  ASSERT_TRUE(PackFileSystem::open(packs, dir / "pack.zip"));
  ASSERT_EQ(packs.size(), 2u);
  // A pack has a root when it is a folder and an archive when it is a ZIP, which tells the two
  // kinds apart after opening.
  EXPECT_NE(packs[0].root(), nullptr);
  EXPECT_NE(packs[1].archive(), nullptr);
  for (const auto& p : packs) {
    auto read = p.read_asset("assets/voxelmoor/lang/en_us.json");
    // The outer result tells whether the read failed and the inner optional whether the file
    // exists. An absent file is therefore a success without a value, in both kinds of pack.
    ASSERT_TRUE(read && *read);
    auto absent = p.read_asset("assets/voxelmoor/lang/de_de.json");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
  }

  auto missing = PackFileSystem::open(packs, dir / "gone");
  EXPECT_EQ(missing.error().message(), fmt::format("cannot open resource pack {}", (dir / "gone").string()));
  auto text = PackFileSystem::open(packs, dir / "notes.txt");
  EXPECT_EQ(text.error().message(), fmt::format("invalid resource pack ZIP {}", (dir / "notes.txt").string()));
  // The two failed opens added nothing to the list.
  EXPECT_EQ(packs.size(), 2u);
}

TEST(PackFsTest, FolderPackIsConfinedToItsRoot) {
  TempDir dir;
  dir.write("outside/secret.png", "x");
  dir.write("pack/assets/voxelmoor/textures/block/ok.png", "x");
  testing::symlink(dir / "outside/secret.png", dir / "pack/assets/voxelmoor/textures/block/leak.png");
  // A sibling whose name begins with the root's name is not inside it.
  dir.write("pack2/assets/voxelmoor/x.json", "x");
  // Comparing the paths as plain text would let this one through, because pack2 starts with pack.
  testing::symlink(dir / "pack2/assets/voxelmoor/x.json", dir / "pack/assets/voxelmoor/sibling.json");
  auto pack = PackFileSystem::open(dir / "pack");
  ASSERT_TRUE(pack);
  // A link that leads outside is an error and not an absent file, so it can't be mistaken for a
  // resource the pack does not have.
  EXPECT_EQ(error_of(pack->read_asset("assets/voxelmoor/textures/block/leak.png")),
            "resource pack asset escapes its root");
  EXPECT_EQ(error_of(pack->read_asset("assets/voxelmoor/sibling.json")), "resource pack asset escapes its root");
  // Through a link to a folder outside: what is there escapes, what is not is simply absent, as a dangling
  // link and a path through a file are.
  testing::symlink(dir / "outside", dir / "pack/assets/voxelmoor/out");
  testing::symlink(dir / "outside/none.png", dir / "pack/assets/voxelmoor/dangling.png");
  EXPECT_EQ(error_of(pack->read_asset("assets/voxelmoor/out/secret.png")), "resource pack asset escapes its root");
  for (const std::string_view absent :
       {"assets/voxelmoor/out/none.png", "assets/voxelmoor/dangling.png", "assets/voxelmoor/textures/block/ok.png/x"}) {
    const auto read = pack->read_asset(absent);
    ASSERT_TRUE(read) << absent;
    EXPECT_FALSE(*read) << absent;
  }
  EXPECT_TRUE(*pack->read_asset("assets/voxelmoor/textures/block/ok.png"));

  pack_fs::IdSet set;
  pack_fs::WalkState state;
  // Listing the folder fails as a whole when it meets leak.png, even though ok.png beside it is a
  // proper texture.
  auto listed = pack_fs::walk_texture_dir(pack->root()->string(), dir / "pack/assets/voxelmoor/textures/block",
                                          "assets/voxelmoor/textures/block", "block", 0, state, set);
  EXPECT_EQ(error_of(listed), "resource pack texture escapes its root");
}

TEST(PackFsTest, WalkRefusesCyclesAndDeepNesting) {
  TempDir dir;
  dir.write("pack/assets/v/textures/a/b/t.png", "x");
  // The link up, inside a/b, points back to a, so following it would give a/b/up/b/up without end.
  testing::symlink(dir / "pack/assets/v/textures/a", dir / "pack/assets/v/textures/a/b/up");
  const fs::path root = platform::canonical_path(dir / "pack").value();
  auto walk = [&](const fs::path& folder) {
    // Each call gets its own set and state, so nothing seen in one walk affects another.
    pack_fs::IdSet set;
    pack_fs::WalkState state;
    return pack_fs::walk_texture_dir(root, folder, "assets/v/textures", "", 0, state, set);
  };
  EXPECT_EQ(error_of(walk(root / "assets/v/textures")), "resource pack texture directory contains a cycle");

  // Links that lead to neither a folder nor a file are passed over, whatever the reason.
  TempDir nowhere;
  nowhere.write("pack/assets/v/textures/t.png", "x");
  const fs::path textures = nowhere / "pack/assets/v/textures";
  // Four links that resolve to nothing: one to a missing file, one to itself, and a pair that
  // point at each other. None of them stops the listing, which still finds t.png.
  testing::symlink(textures / "gone.png", textures / "dangling.png");
  testing::symlink(textures / "loop.png", textures / "loop.png");
  testing::symlink(textures / "ping.png", textures / "pong.png");
  testing::symlink(textures / "pong.png", textures / "ping.png");
  const fs::path nowhere_root = platform::canonical_path(nowhere / "pack").value();
  pack_fs::IdSet listed;
  pack_fs::WalkState listing;
  ASSERT_TRUE(pack_fs::walk_texture_dir(nowhere_root, textures, "assets/v/textures", "", 0, listing, listed));
  EXPECT_EQ(listed, (pack_fs::IdSet{ResourceId{"v", "t"}}));

  TempDir deep;
  fs::path folder = deep / "pack/assets/v/textures";
  // Puts the file exactly kMaxWalkDepth folders below the starting folder, the deepest place a
  // walk begun at depth 0 still reaches.
  for (int level = 0; level < pack_fs::kMaxWalkDepth; ++level) folder /= "d";
  deep.write(fs::relative(folder / "t.png", deep.path()).string(), "x");
  const fs::path deep_root = platform::canonical_path(deep / "pack").value();
  pack_fs::IdSet set;
  pack_fs::WalkState state;
  ASSERT_TRUE(
      pack_fs::walk_texture_dir(deep_root, deep_root / "assets/v/textures", "assets/v/textures", "", 0, state, set));
  EXPECT_EQ(set.size(), 1u);
  // One more level is refused even though the new folder is empty, so the bound is on folders
  // entered and not on files found.
  fs::create_directories(folder / "d");
  pack_fs::WalkState again;
  EXPECT_EQ(error_of(pack_fs::walk_texture_dir(deep_root, deep_root / "assets/v/textures", "assets/v/textures", "", 0,
                                               again, set)),
            "resource pack texture nesting is too deep");
}

// A folder reached through two links is walked once per listing, so doubled links cannot make a walk
// exponential: 40 levels of two links each would otherwise take 2^40 steps.
TEST(PackFsTest, WalkVisitsEachFolderOnce) {
  TempDir dir;
  fs::path base = dir / "pack/assets/v/textures";
  fs::create_directories(base / "l0");
  // Each folder l0 to l39 holds two links, a and b, to the next one. The chain has to fit within
  // kMaxWalkDepth, or the walk would fail for its depth before it showed anything about repeated
  // visits.
  for (int level = 0; level < 40; ++level) {
    fs::path here = base / fmt::format("l{}", level);
    fs::path next = base / fmt::format("l{}", level + 1);
    fs::create_directories(next);
    testing::symlink(next, here / "a");
    testing::symlink(next, here / "b");
  }
  testing::write_file(base / "l40/t.png", "x");
  const fs::path root = platform::canonical_path(dir / "pack").value();
  pack_fs::IdSet set;
  pack_fs::WalkState state;
  // The walk starts at l0 and not at base, so the later folders are reached only through the
  // links.
  ASSERT_TRUE(pack_fs::walk_texture_dir(root, base / "l0", "assets/v/textures/l0", "", 0, state, set));
  // The texture could be named by 2^40 different paths, such as a/a/... or b/a/..., yet only the
  // route by which l40 is first entered yields an id.
  EXPECT_EQ(set.size(), 1u);
}

TEST(PackFsTest, ZipEntryDeclaredTooLargeIsRefused) {
  TempDir dir;
  // One byte over the limit, the smallest size that must be refused.
  const std::vector<std::uint8_t> over(kMaxResourceBytes + 1, 'a');
  PackBuilder().file("assets/v/big.json", over).write_zip(dir / "big.zip");
  auto pack = PackFileSystem::open(dir / "big.zip");
  ASSERT_TRUE(pack);
  EXPECT_EQ(error_of(pack->read_asset("assets/v/big.json")), "resource assets/v/big.json is too large");
  // The kind is checked besides the text, so that callers can tell an oversized file from other
  // failures without reading the message.
  EXPECT_TRUE(pack->read_asset("assets/v/big.json").error().is(ErrorKind::TooLarge));

  // A small entry whose central directory claims 16 MiB plus one byte is refused on the claim alone:
  // reading it would fail on its data instead.
  auto claimed = testing::ZipBuilder().add("assets/v/claim.json", "{}", testing::ZipMethod::Stored).bytes();
  constexpr std::uint8_t kCentralHeader[] = {0x50, 0x4b, 0x01, 0x02};
  // The central directory follows the entry data, and its header is found by its four signature
  // bytes. The local header before the data is left as it was.
  const auto header = std::search(claimed.begin(), claimed.end(), std::begin(kCentralHeader), std::end(kCentralHeader));
  ASSERT_NE(header, claimed.end());
  constexpr std::uint32_t kClaim = kMaxResourceBytes + 1;
  // The field lies 24 bytes into the header and is little-endian: 16 MiB plus one is 0x01000001,
  // written as 01 00 00 01.
  for (int i = 0; i < 4; ++i) header[24 + i] = static_cast<std::uint8_t>(kClaim >> (8 * i));  // uncompressed size
  testing::write_file(dir / "claim.zip", claimed);
  auto claim = PackFileSystem::open(dir / "claim.zip");
  // Opening succeeds, since the size claim is checked only when the entry is read.
  ASSERT_TRUE(claim) << claim.error().to_string();
  EXPECT_EQ(error_of(claim->read_asset("assets/v/claim.json")), "resource assets/v/claim.json is too large");

  // A folder pack must give the same message and kind as the ZIP for a file of the same size.
  testing::write_file(dir / "folder/assets/v/big.json", over);
  auto folder = PackFileSystem::open(dir / "folder");
  ASSERT_TRUE(folder);
  EXPECT_EQ(error_of(folder->read_asset("assets/v/big.json")), "resource assets/v/big.json is too large");
  EXPECT_TRUE(folder->read_asset("assets/v/big.json").error().is(ErrorKind::TooLarge));
}

TEST(PackFsTest, ListsDataOfFolderAndZipPacks) {
  TempDir dir;
  PackBuilder pack;
  // The same files are written in both forms, so one set of expectations serves both. Bad is no
  // valid namespace because of its capital, and ov stands for an overlay with its own data folder.
  pack.file("data/voxelmoor/recipe/bread.json", "{}")
      .file("data/voxelmoor/recipe/sub/cake.json", "{}")
      .file("data/other/recipe/x.json", "{}")
      .file("data/Bad/recipe/y.json", "{}")
      .file("ov/data/voxelmoor/recipe/pie.json", "{}");
  auto folder = PackFileSystem::open(pack.write_folder(dir / "folder"));
  auto zip = PackFileSystem::open(pack.write_zip(dir / "pack.zip"));
  ASSERT_TRUE(folder && zip);
  for (const PackFileSystem* p : {&*folder, &*zip}) {
    pack_fs::IdSet set;
    // An empty prefix means the top of the pack: the overlay's pie is not listed here, and the
    // namespace Bad is skipped without an error.
    ASSERT_TRUE(pack_fs::walk_data_pack_dir(*p, "", "recipe", set));
    EXPECT_EQ(set, (pack_fs::IdSet{{"other", "x"}, {"voxelmoor", "bread"}, {"voxelmoor", "sub/cake"}}));
    pack_fs::IdSet overlay;
    // With the prefix ov only the overlay's own data is listed, and the ids don't contain the
    // prefix.
    ASSERT_TRUE(pack_fs::walk_data_pack_dir(*p, "ov", "recipe", overlay));
    EXPECT_EQ(overlay, (pack_fs::IdSet{{"voxelmoor", "pie"}}));
  }
}

}  // namespace
}  // namespace loam
