// Every reader of a JSON file the player or the installation supplies, run over the same hostile
// documents: nesting past the bound, text after the value, NUL bytes, a lone surrogate, numbers beyond
// any machine type and a byte-order mark.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/settings_store.h"
#include "gamedata/client/blockstates.h"
#include "gamedata/documents/data_document.h"
#include "gamedata/tags/tags.h"
#include "gui/language.h"
#include "gui/resource_pack.h"
#include "gui/settings.h"
#include "models/resolved_model.h"
#include "platform/testing/system.h"
#include "render/items/item_model_loading.h"
#include "resources/asset_index.h"
#include "resources/client_archive.h"
#include "resources/pack_metadata.h"
#include "resources/sounds.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"

namespace loam {
namespace {

constexpr std::string_view kHostileTooDeep = "JSON nesting is deeper than 512 levels";

// What a reader made of a document: accepted, or refused with its error text (empty for a reader that
// only says whether it took the file).
struct HostileAnswer {
  bool accepted = false;
  std::string error;
};

HostileAnswer hostile_answer(const Result<void>& result) {
  return result ? HostileAnswer{true, {}} : HostileAnswer{false, result.error().to_string()};
}

template <typename T>
HostileAnswer hostile_answer(const Result<T>& result) {
  return result ? HostileAnswer{true, {}} : HostileAnswer{false, result.error().to_string()};
}

std::vector<std::uint8_t> hostile_bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct HostileCase {
  std::string name;
  // Builds the document from a reader's own valid one, in which "@" marks where members may be added.
  std::function<std::string(std::string_view base)> make;
  // The bound of nesting is what refuses it, and the refusal must say so.
  bool too_deep = false;
};

std::string hostile_fill(std::string_view base, std::string_view members) {
  std::string text(base);
  text.replace(text.find('@'), 1, members);
  return text;
}

// A member at "@" holding arrays nested so that the document reaches `levels` levels in all.
std::string hostile_nested_to(std::string_view base, std::size_t levels) {
  const std::string_view before = base.substr(0, base.find('@'));
  const std::size_t open = static_cast<std::size_t>(std::ranges::count(before, '{') + std::ranges::count(before, '['));
  const std::size_t arrays = levels - open;
  return hostile_fill(base, R"("zz": )" + std::string(arrays, '[') + std::string(arrays, ']') + ",");
}

std::vector<HostileCase> hostile_cases() {
  const auto plain = [](std::string_view base) { return hostile_fill(base, ""); };
  return {
      {"the reader's own document", plain},
      {"whitespace around it", [=](std::string_view base) { return " \t\r\n" + plain(base) + "\n\t "; }},
      {"512 levels", [](std::string_view base) { return hostile_nested_to(base, 512); }},
      {"513 levels", [](std::string_view base) { return hostile_nested_to(base, 513); }, true},
      {"100000 levels open",
       [](std::string_view base) { return hostile_fill(base, R"("zz": )" + std::string(100000, '[')); }, true},
      {"text after the value", [=](std::string_view base) { return plain(base) + " x"; }},
      {"a second value", [=](std::string_view base) { return plain(base) + plain(base); }},
      {"a NUL and text after the value",
       [=](std::string_view base) { return plain(base) + std::string(1, '\0') + R"({"video":{"fov":90}})"; }},
      {"a NUL after the value", [=](std::string_view base) { return plain(base) + std::string(1, '\0'); }},
      {"a NUL inside a string",
       [](std::string_view base) { return hostile_fill(base, std::string("\"z\0z\": \"\",", 10)); }},
      {"a lone surrogate", [](std::string_view base) { return hostile_fill(base, R"("zz": "\ud800",)"); }},
      {"an integer beyond 64 bits",
       [](std::string_view base) {
         return hostile_fill(base, R"("zz1": 123456789012345678901234567890, "zz2": -123456789012345678901234567890,)");
       }},
      {"an exponent beyond a double", [](std::string_view base) { return hostile_fill(base, R"("zz": 1e400,)"); }},
      {"a byte-order mark", [=](std::string_view base) { return "\xEF\xBB\xBF" + plain(base); }},
  };
}

struct HostileReader {
  std::string name;
  std::string base;
  // The text that every refusal holds, naming the file; empty where the caller names it.
  std::string names;
  bool takes_byte_order_mark = true;
  std::function<HostileAnswer(const std::string& text, const testing::TempDir& dir)> read;
  // Whether a member that names no field may hold arrays.
  bool takes_nested_members = true;
};

// Accepted: the reader's own document with whitespace around it, an extra member nested to the bound
// where the reader takes nested values, an extra member holding an integer no integer type holds (read as
// a float; members that name no field are skipped, whatever their value), and a byte-order mark where the
// reader's rules do not refuse one. Everything else is refused, a number whose exponent no double reaches
// included.
bool hostile_expected(std::string_view case_name, const HostileReader& reader) {
  if (case_name == "a byte-order mark") return reader.takes_byte_order_mark;
  if (case_name == "512 levels") return reader.takes_nested_members;
  return case_name == "the reader's own document" || case_name == "whitespace around it" ||
         case_name == "an integer beyond 64 bits";
}

ModelReader hostile_model_reader(std::string path, std::string text, std::string model) {
  return [path, text, model](std::string_view wanted) -> ReadResult {
    if (wanted == path) return std::optional<Bytes>(hostile_bytes(text));
    if (wanted == "assets/voxelmoor/models/block/stone.json") return std::optional<Bytes>(hostile_bytes(model));
    return std::optional<Bytes>();
  };
}

// The installation with one item whose definition is `definition`.
testing::GameFolderBuilder hostile_item_game(std::string_view definition) {
  testing::GameFolderBuilder game;
  game.client_entry("assets/voxelmoor/items/stick.json", definition)
      .client_entry("assets/voxelmoor/models/item/stick.json",
                    R"({"parent":"builtin/generated","textures":{"layer0":"item/stick"}})")
      .client_entry("assets/voxelmoor/textures/item/stick.png", testing::solid_png(16, 16, {90, 60, 30, 255}));
  return game;
}

// The installation whose asset index is `index`, with the version document's checksum of it.
Result<AssetIndex> hostile_asset_index(const std::string& index, const testing::TempDir& dir) {
  testing::GameFolderBuilder game;
  const GameFolder folder{game.write(dir / "game")};
  const auto index_path = folder.path / "assets" / "indexes" / "26.json";
  const std::string old_sum = testing::sha1_hex_of(testing::read_text(index_path));
  std::string version = testing::read_text(folder.version_document());
  version.replace(version.find(old_sum), old_sum.size(), testing::sha1_hex_of(index));
  dir.write("game/assets/indexes/26.json", index);
  std::filesystem::remove(folder.version_document());
  dir.write(std::filesystem::relative(folder.version_document(), dir.path()).string(), version);
  return AssetIndex::load(folder);
}

std::vector<HostileReader> hostile_readers() {
  using testing::TempDir;
  const auto span = [](const std::string& text) { return test_support::bytes_of(text); };
  std::vector<HostileReader> readers;
  // The settings file: its record reader, the start-up read (which falls back to the defaults whole) and
  // the save, which refuses to merge into a file it cannot read and leaves it as it was.
  readers.push_back(
      {"settings record", R"({@"video": {"fov": 80}})", "", false,
       [=](const std::string& text, const TempDir&) { return hostile_answer(Settings::from_json(span(text))); }});
  readers.push_back({"settings at start-up", R"({@"video": {"fov": 80}})", "", false,
                     [](const std::string& text, const TempDir& dir) {
                       const testing::ScopedEnv env("APPDATA", dir.path().string());
                       dir.write("VoxelmoorLoam/options.json", text);
                       const Settings loaded = load_settings();
                       if (loaded.video.fov == 80) return HostileAnswer{true, {}};
                       EXPECT_EQ(loaded, Settings{});
                       return HostileAnswer{false, {}};
                     }});
  readers.push_back({"settings save", R"({@"video": {"fov": 80}})", "Cannot read existing settings", false,
                     [](const std::string& text, const TempDir& dir) {
                       const auto path = dir.write("options.json", text);
                       const auto saved = save_settings_group(path, nlohmann::json{{"language", "en_us"}});
                       if (!saved) {
                         EXPECT_EQ(testing::read_text(path), text) << "a refused file stays as it was";
                       }
                       return hostile_answer(saved);
                     }});
  readers.push_back(
      {"tag file", R"({@"values": ["voxelmoor:stone"]})", "", true,
       [=](const std::string& text, const TempDir&) { return hostile_answer(tags::parse_tag_file(span(text))); }});
  readers.push_back(
      {"data-pack document", R"({@"type": "voxelmoor:block"})", "", true,
       [=](const std::string& text, const TempDir&) { return hostile_answer(data_document::parse(span(text))); }});
  readers.push_back({"language file", R"({@"menu.play": "Play"})", "", true,
                     [=](const std::string& text, const TempDir&) {
                       LanguageTable table;
                       return HostileAnswer{apply_language_layer(table, span(text)), {}};
                     },
                     false});
  readers.push_back(
      {"data pack metadata", R"({@"pack": {"description": ""}})", "invalid pack.tdmeta JSON", true,
       [=](const std::string& text, const TempDir&) { return hostile_answer(parse_pack_metadata_bytes(span(text))); }});
  readers.push_back({"resource pack metadata", R"({@"pack": {"description": ""}})", "Invalid resource pack metadata",
                     true, [](const std::string& text, const TempDir& dir) {
                       dir.write("pack/pack.tdmeta", text);
                       return hostile_answer(resource_pack::validate(dir / "pack"));
                     }});
  readers.push_back({"sounds.json", R"({"block.stone.break": {@"sounds": ["block/stone"]}})", "invalid sounds.json",
                     true, [=](const std::string& text, const TempDir&) {
                       SoundEventMap map;
                       return hostile_answer(sounds::parse_sounds_json(map, "voxelmoor", span(text)));
                     }});
  readers.push_back(
      {"block model", R"({@"textures": {"all": "block/stone"}})",
       "invalid model JSON assets/voxelmoor/models/block/stone.json", true,
       [](const std::string& text, const TempDir&) {
         return hostile_answer(resolved_model::resolve_model(
             hostile_model_reader("assets/voxelmoor/models/block/stone.json", text, text), "voxelmoor:block/stone"));
       }});
  readers.push_back({"blockstate", R"({@"variants": {"": {"model": "voxelmoor:block/stone"}}})",
                     "invalid blockstate JSON assets/voxelmoor/blockstates/stone.json", true,
                     [](const std::string& text, const TempDir&) {
                       return hostile_answer(blockstates::parse_for_meshing(
                           hostile_model_reader("assets/voxelmoor/blockstates/stone.json", text,
                                                R"({"textures": {"all": "block/stone"}})"),
                           "voxelmoor:stone", {}));
                     }});
  readers.push_back(
      {"item model definition", R"({@"model": {"type": "model", "model": "item/stick"}})",
       "invalid assets/voxelmoor/items/stick.json", true, [](const std::string& text, const TempDir& dir) {
         auto loader = ItemModelLoader::create(test_support::open_resources(dir, hostile_item_game(text)));
         ItemModelKey key;
         key.item = "voxelmoor:stick";
         return hostile_answer(load_item_models(loader, key));
       }});
  readers.push_back({"version.json in the client", R"({@"id":"26.3","world_version":5023})",
                     "invalid version.json inside Voxelmoor client JAR", true,
                     [](const std::string& text, const TempDir& dir) {
                       testing::GameFolderBuilder game;
                       game.version_json(text);
                       return hostile_answer(ClientArchive::open(GameFolder{game.write(dir / "game")}));
                     }});
  readers.push_back(
      {"asset index", R"({@"objects": {}})", "Invalid Voxelmoor asset index", true,
       [](const std::string& text, const TempDir& dir) { return hostile_answer(hostile_asset_index(text, dir)); }});
  return readers;
}

TEST(HostileJson, EveryReaderRefusesWhatIsNotOneBoundedDocument) {
  const std::vector<HostileCase> cases = hostile_cases();
  for (const HostileReader& reader : hostile_readers()) {
    for (const HostileCase& c : cases) {
      SCOPED_TRACE(reader.name + ", " + c.name);
      const testing::TempDir dir;
      const HostileAnswer answer = reader.read(c.make(reader.base), dir);
      const bool expected = hostile_expected(c.name, reader);
      EXPECT_EQ(answer.accepted, expected) << answer.error;
      if (answer.accepted || expected) continue;
      EXPECT_NE(answer.error.find(reader.names), std::string::npos) << answer.error;
      if (c.too_deep && !answer.error.empty()) {
        EXPECT_NE(answer.error.find(kHostileTooDeep), std::string::npos) << answer.error;
      }
    }
  }
}

}  // namespace
}  // namespace loam
