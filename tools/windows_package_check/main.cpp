// windows_package_check: unpacks the zip a Windows player downloads (scripts/build-windows makes it)
// and checks what it holds: the program stripped, a GUI program, with the icon the build draws, its
// version information and its manifest, and no path of the machine it was built on; the README; the
// notices of every library built in. Every failure is listed; the exit status is 1 when there is one.
//
//   windows_package_check <zip> <source folder> <make_icon>
//
// make_icon is the build's icon drawer: the program's icon must be the one it draws.

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using Bytes = std::string;

// The zip's names are compared with this list in order, so a file added, dropped, repeated or
// packed in another order fails the check.
const std::vector<std::string> kEntries{"voxelmoor-loam.exe", "README.txt", "THIRD-PARTY-NOTICES.txt"};
// The Debian source packages of everything linked into the program, and of nothing else.
const std::vector<std::string> kLinked{"libogg",         "libvorbis", "libsdl2",        "libzip",    "libspng",
                                       "libdeflate",     "lz4",       "xxhash",         "re2",       "fmtlib",
                                       "nlohmann-json3", "openssl",   "libz-mingw-w64", "mingw-w64", "gcc-mingw-w64"};
const std::vector<std::string> kTestOnly{"googletest", "benchmark"};
// Resource type numbers as Windows defines them, the first level of the program's resource tree.
// An icon is held as one group, the index, and one icon resource for each size the group refers
// to.
constexpr std::uint32_t kIcon = 3, kGroupIcon = 14, kVersion = 16, kManifest = 24;
constexpr std::uint16_t kGuiSubsystem = 2;

// Faults gather here rather than ending the run, so one run can list several. Main prints them
// last and takes the exit status from whether the list is empty.
std::vector<std::string> g_failures;

// Records the message when the condition is false and hands the condition back, so a caller can
// stop where the next step depends on it, as check_icon does before it takes the first group.
bool check(bool condition, const std::string& message) {
  if (!condition) g_failures.push_back(message);
  return condition;
}

// Reads a little-endian number of up to four bytes, from the highest byte down: the bytes 34 12
// give 0x12, then 0x12 << 8 | 0x34 = 0x1234. A read past the end throws, which main turns into a
// failure, so the parsers here need no length checks of their own around it. The cast to an
// unsigned byte keeps values from 0x80 up from spreading their sign over the upper bits.
std::uint32_t le(const Bytes& data, std::size_t at, int bytes) {
  if (at + static_cast<std::size_t>(bytes) > data.size()) throw std::out_of_range(fmt::format("offset {:#x}", at));
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(data[at + static_cast<std::size_t>(i)]);
  return value;
}
std::uint32_t u16(const Bytes& data, std::size_t at) { return le(data, at, 2); }
std::uint32_t u32(const Bytes& data, std::size_t at) { return le(data, at, 4); }

// Widens by putting a zero byte after each character, which is UTF-16LE for ASCII input only.
Bytes utf16(std::string_view ascii) {
  Bytes out;
  for (const char c : ascii) out += {c, '\0'};
  return out;
}
// The length is in 16-bit units, not bytes. A unit outside ASCII becomes one question mark, so a
// surrogate pair gives two; the result is for comparing and printing, not for turning back.
std::string from_utf16(const Bytes& data, std::size_t at, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units; ++i) {
    const std::uint32_t unit = u16(data, at + 2 * i);
    out += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return out;
}

// The parts of a PE file the checks read.
struct Image {
  struct Section {
    std::string name;
    std::uint32_t rva, raw_size, raw_at;
  };
  // A reference, not a copy: the bytes given to the constructor must outlive the Image.
  const Bytes& data;
  std::uint16_t subsystem = 0;
  std::uint32_t symbol_table = 0, symbols = 0;
  std::vector<Section> sections;
  // The address of the resource tree's root; 0 means the program has no resources. Offsets inside
  // the tree count from here.
  std::uint32_t resource_base = 0;
  // (type, id) to data; named resources and the language level are left out.
  std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> resources;

  // The sections must be filled in before read_directory runs, because at() uses them to turn
  // addresses into file offsets. A malformed file throws, so an Image that exists has been read to
  // the end.
  explicit Image(const Bytes& bytes) : data(bytes) {
    // The DOS header keeps the offset of the PE signature at 0x3C. The signature takes 4 bytes and
    // the file header 20, which puts the optional header at pe + 24.
    const std::uint32_t pe = u32(data, 0x3C);
    // The length is spelled out because the signature ends in two zero bytes, which a plain C
    // string would lose.
    if (data.compare(pe, 4, Bytes("PE\0\0", 4)) != 0) throw std::runtime_error("not a PE file");
    const std::uint32_t count = u16(data, pe + 6);
    symbol_table = u32(data, pe + 12);
    symbols = u32(data, pe + 16);
    const std::uint32_t optional_size = u16(data, pe + 20);
    const std::size_t optional = pe + 24;
    if (u16(data, optional) != 0x20B) throw std::runtime_error("not a 64-bit program");
    subsystem = static_cast<std::uint16_t>(u16(data, optional + 68));
    // In a 64-bit program the data directories start 112 bytes into the optional header, 8 bytes
    // each; the resource directory has index 2.
    resource_base = u32(data, optional + 112 + 2 * 8);
    for (std::uint32_t i = 0; i < count; ++i) {
      // The section table follows the optional header, whose size is read from the file rather
      // than assumed. One section header takes 40 bytes.
      const std::size_t at = optional + optional_size + 40 * i;
      std::string name = data.substr(at, 8);
      // Names shorter than eight bytes are padded with zeros; a name of exactly eight has no
      // terminator and is kept whole.
      name.erase(std::find(name.begin(), name.end(), '\0'), name.end());
      sections.push_back({name, u32(data, at + 12), u32(data, at + 16), u32(data, at + 20)});
    }
    if (resource_base != 0) read_directory(resource_base, {});
  }

  // Turns an address in the loaded program into an offset in the file. With a section at rva
  // 0x5000, raw_size 0x400 and raw_at 0x2200, address 0x5010 gives 0x2210. Only bytes stored in
  // the file count, so an address in a section's zero-filled tail throws like one outside them
  // all.
  std::size_t at(std::uint32_t rva) const {
    for (const Section& s : sections) {
      if (s.rva <= rva && rva < s.rva + s.raw_size) return s.raw_at + (rva - s.rva);
    }
    throw std::runtime_error(fmt::format("address {:#x} is in no section", rva));
  }

  // Walks the tree of type, id and language; path holds the ids chosen above this directory and is
  // empty at the root. The 16-byte header counts named entries at 12 and numbered ones at 14, and
  // the 8-byte entries of both follow it.
  void read_directory(std::uint32_t rva, std::vector<std::uint32_t> path) {
    const std::size_t offset = at(rva);
    const std::uint32_t entries = u16(data, offset + 12) + u16(data, offset + 14);
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint32_t name = u32(data, offset + 16 + 8 * i);
      const std::uint32_t target = u32(data, offset + 20 + 8 * i);
      // The high bit marks an entry known by a string instead of a number.
      if (name & 0x80000000u) continue;
      std::vector<std::uint32_t> key = path;
      key.push_back(name);
      if (target & 0x80000000u) {
        // The high bit of the target marks a subdirectory, its offset relative to the tree's root.
        // Stopping at three ids also bounds the recursion when a damaged tree points back at
        // itself.
        if (key.size() < 3) read_directory(resource_base + (target & 0x7FFFFFFFu), key);
        continue;
      }
      const std::size_t entry = at(resource_base + target);
      // The data entry is found relative to the root, but the address it holds is one of the whole
      // program, so it goes through at() without resource_base.
      const std::size_t start = at(u32(data, entry));
      // The language is dropped from the key: when one id has several languages, the last one read
      // stays.
      if (key.size() >= 2) resources[{key[0], key[1]}] = data.substr(start, u32(data, entry + 4));
    }
  }

  std::map<std::uint32_t, Bytes> of_type(std::uint32_t type) const {
    std::map<std::uint32_t, Bytes> out;
    for (const auto& [key, value] : resources) {
      if (key.first == type) out[key.second] = value;
    }
    return out;
  }
};

// A file that cannot be opened reads as empty. The callers notice later: u16 throws on an empty
// icon, and an empty CMakeLists.txt names no version.
Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

using IconImages = std::vector<std::pair<std::uint32_t, Bytes>>;  // side, stored bytes

// Reads an .ico file: a 6-byte header with the count at 4, then 16-byte entries with the image's
// size at 8 and its offset at 12. The side is one byte, so 256 is stored as 0.
IconImages icon_file_images(const Bytes& ico) {
  IconImages images;
  const std::uint32_t count = u16(ico, 4);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint32_t side = static_cast<std::uint8_t>(ico[entry]);
    images.emplace_back(side == 0 ? 256 : side, ico.substr(u32(ico, entry + 12), u32(ico, entry + 8)));
  }
  return images;
}

// Draws the icon anew into a temporary file and compares it with the program's, image by image.
// The early returns leave out comparisons that would have nothing to compare.
void check_icon(const Image& image, const std::string& make_icon) {
  const std::filesystem::path drawn = std::filesystem::temp_directory_path() / "windows_package_check.ico";
  const std::string command = fmt::format("'{}' '{}'", make_icon, drawn.string());
  if (!check(std::system(command.c_str()) == 0, fmt::format("{} failed", command))) return;
  const IconImages expected = icon_file_images(read_file(drawn));
  std::filesystem::remove(drawn);
  const auto groups = image.of_type(kGroupIcon);
  if (!check(groups.size() == 1, fmt::format("the program has {} icon groups, not one", groups.size()))) return;
  const Bytes& group = groups.begin()->second;
  const auto icons = image.of_type(kIcon);
  IconImages held;
  for (std::uint32_t i = 0; i < u16(group, 4); ++i) {
    // A group entry is like an .ico entry, but 14 bytes long: it ends in the 2-byte id of an icon
    // resource where the file has a 4-byte offset.
    const std::size_t entry = 6 + 14 * i;
    const std::uint32_t side = static_cast<std::uint8_t>(group[entry]);
    const auto icon = icons.find(u16(group, entry + 12));
    // An id without a resource is held as an empty image, so it shows up as a difference below
    // instead of being passed over.
    held.emplace_back(side == 0 ? 256 : side, icon == icons.end() ? Bytes() : icon->second);
  }
  const auto sides = [](const IconImages& images) {
    std::string out;
    for (const auto& [side, bytes] : images) out += fmt::format("{} ", side);
    return out;
  };
  // Sides, stored bytes and order must all agree. The message lists only sides, so equal lists in
  // it mean that the image bytes differ.
  check(held == expected, fmt::format("the program's icon is not the one tools/make_icon draws: sizes {}against {}",
                                      sides(held), sides(expected)));
  std::set<std::uint32_t> have;
  for (const auto& [side, bytes] : held) have.insert(side);
  check(have.contains(16) && have.contains(32) && have.contains(48) && have.contains(256),
        fmt::format("the icon lacks a size Windows shows: it has {}", sides(held)));
}

// The name-value pairs of a VERSIONINFO resource's string tables.
void version_strings(const Bytes& block, std::size_t offset, std::size_t end, int depth,
                     std::map<std::string, std::string>& strings) {
  // Each block starts with three 16-bit words: its length, its value's length and its kind, 1 for
  // text. Depth 0 is the root, 1 the file information, 2 a string table and 3 a name-value pair.
  while (offset + 6 <= end) {
    const std::uint32_t length = u16(block, offset);
    const std::uint32_t value_length = u16(block, offset + 2);
    const std::uint32_t kind = u16(block, offset + 4);
    // A length of zero would leave the offset in place and loop for ever.
    if (length == 0) return;
    std::size_t key_end = offset + 6;
    while (u16(block, key_end) != 0) key_end += 2;
    const std::string key = from_utf16(block, offset + 6, (key_end - offset - 6) / 2);
    // Skips the key's terminator and rounds up to a multiple of four, counted from the start of
    // the resource. The root key VS_VERSION_INFO has 15 units: key_end is 6 + 30 = 36, and the
    // value starts at 40.
    const std::size_t value_at = (key_end + 2 + 3) & ~std::size_t{3};
    std::size_t child_at = value_at;
    if (depth == 3 && kind == 1) {
      std::string value = from_utf16(block, value_at, value_length);
      // The stored length usually counts the terminator, which would make the comparison with a
      // plain string fail.
      value.erase(std::find(value.begin(), value.end(), '\0'), value.end());
      strings[key] = value;
    } else if (value_length != 0) {
      // Children come after the block's own value, whose length is in 16-bit units for text and in
      // bytes otherwise. The root's 52-byte binary value at 40 puts its first child at 92.
      child_at = (value_at + (kind == 1 ? 2 * value_length : value_length) + 3) & ~std::size_t{3};
    }
    if (depth < 3) version_strings(block, child_at, offset + length, depth + 1, strings);
    // A block's length leaves out the padding before its sibling: 70 bytes from 92 end at 162, and
    // the next block starts at 164.
    offset = (offset + length + 3) & ~std::size_t{3};
  }
}

void check_version(const Image& image, const std::string& version) {
  const auto blocks = image.of_type(kVersion);
  if (!check(blocks.size() == 1, fmt::format("the program has {} version resources, not one", blocks.size()))) return;
  const Bytes& block = blocks.begin()->second;
  std::map<std::string, std::string> strings;
  version_strings(block, 0, block.size(), 0, strings);
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, std::string>>{{"ProductName", "Voxelmoor Loam"},
                                                        {"FileDescription", "Voxelmoor Loam"},
                                                        {"OriginalFilename", "voxelmoor-loam.exe"},
                                                        {"ProductVersion", version},
                                                        {"FileVersion", version}}) {
    // A name missing from the resource reads as an empty string here and fails like a wrong value.
    check(strings[key] == value, fmt::format("version information {} is \"{}\", not \"{}\"", key, strings[key], value));
  }
  // The fixed part is found by its signature, without working out its place in the root block. Its
  // numbers are stored apart from the strings, so both are checked.
  const std::size_t fixed = block.find(Bytes("\xBD\x04\xEF\xFE", 4));
  if (check(fixed != Bytes::npos, "the version information has no fixed part")) {
    const std::uint32_t ms = u32(block, fixed + 8), ls = u32(block, fixed + 12);
    // Each half-word is one part of the number: ms 0x00000004 and ls 0x00020000 give 0.4.2.0. With
    // the added .0, the version in CMakeLists.txt must have three parts.
    const std::string numbers = fmt::format("{}.{}.{}.{}", ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF);
    check(numbers == version + ".0", fmt::format("the file version number is {}, not {}.0", numbers, version));
  }
}

void check_manifest(const Image& image) {
  const auto manifests = image.of_type(kManifest);
  if (!check(manifests.size() == 1 && manifests.contains(1), "the program has not one manifest, numbered 1")) return;
  const std::string& text = manifests.at(1);
  for (const auto& [tag, value] : std::vector<std::pair<std::string, std::string>>{{"dpiAwareness", "PerMonitorV2"},
                                                                                   {"dpiAware", "true/pm"},
                                                                                   {"activeCodePage", "UTF-8"},
                                                                                   {"longPathAware", "true"}}) {
    // <tag xmlns="...">value</tag>
    bool set = false;
    // Tries each place the tag's name starts until one holds the value. The character after the
    // name tells dpiAware from dpiAwareness, which starts with the same letters. The 3 in the
    // compared length stands for the two characters before the closing tag's name and the one
    // after it.
    for (std::size_t at = text.find("<" + tag); at != std::string::npos && !set; at = text.find("<" + tag, at + 1)) {
      const std::size_t open_end = text.find('>', at);
      const char after = text[at + 1 + tag.size()];
      set = (after == '>' || after == ' ') && open_end != std::string::npos &&
            text.compare(open_end + 1, value.size() + tag.size() + 3, value + "</" + tag + ">") == 0;
    }
    check(set, fmt::format("the manifest does not set {} to {}", tag, value));
  }
}

// A throw from the parsing ends the checks of the program at that point; main adds it to the
// failures already found.
void check_program(const Bytes& data, const std::filesystem::path& source, const std::string& make_icon) {
  const Image image(data);
  check(image.subsystem == kGuiSubsystem, fmt::format("the program's subsystem is {}, not GUI", image.subsystem));
  check(image.symbols == 0 && image.symbol_table == 0, fmt::format("the program keeps {} symbols", image.symbols));
  std::string debug;
  for (const Image::Section& s : image.sections) {
    if (s.name.starts_with(".debug") || s.name.starts_with("/")) debug += s.name + " ";
  }
  check(debug.empty(), fmt::format("the program keeps debugging sections {}", debug));
  check_icon(image, make_icon);
  const std::string lists = read_file(source / "CMakeLists.txt");
  const std::string_view named = "project(voxelmoor_loam VERSION ";
  const std::size_t version_at = lists.find(named);
  if (check(version_at != std::string::npos, "CMakeLists.txt names no version")) {
    // The version runs to the next space, so in "VERSION 0.4.2 LANGUAGES" it is 0.4.2. Something
    // must follow it on the line, after a space.
    const std::size_t from = version_at + named.size();
    check_version(image, lists.substr(from, lists.find(' ', from) - from));
  }
  check_manifest(image);
  // No path of the build machine: the sources, the build, the libraries' cache and the folders they
  // were built in.
  for (const std::string& path :
       {source.string(), std::filesystem::canonical(source).string(), std::string("/var/cache/voxelmoor-loam"),
        std::string("loam-windows-deps"), std::string("/tmp/")}) {
    // Windows programs hold text both as bytes and as UTF-16, so both forms are searched. Only the
    // first place of each is reported.
    for (const Bytes& form : {path, utf16(path)}) {
      const std::size_t at = data.find(form);
      if (at == Bytes::npos) continue;
      std::string around = data.substr(at, 80);
      // Unprintable bytes become dots to keep the message on one line; a UTF-16 path therefore
      // shows a dot after each letter.
      std::replace_if(
          around.begin(), around.end(), [](char c) { return c < 0x20 || c > 0x7E; }, '.');
      check(false, fmt::format("the program holds the build path {}: {}", path, around));
    }
  }
}

// Counts places that do not overlap, since the search goes on after the end of each match.
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

void check_readme(const std::string& text) {
  // Each CR LF pair contains one LF, so equal counts mean that no LF stands alone. The first
  // condition keeps a text without lines from passing as 0 == 0.
  check(count(text, "\n") > 0 && count(text, "\r\n") == count(text, "\n"), "README.txt has no Windows line ends");
  // One @ anywhere fails, so the README's wording cannot use the character at all, not even in a
  // mail address.
  check(text.find('@') == std::string::npos, "README.txt has a placeholder left");
  for (const char* wanted :
       {"voxelmoor-loam.exe", "--voxelmoor-dir", "--resource-pack", "%APPDATA%\\VoxelmoorLoam\\options.json",
        "What it does not do", "THIRD-PARTY-NOTICES.txt"}) {
    check(text.find(wanted) != std::string::npos, fmt::format("README.txt does not say \"{}\"", wanted));
  }
}

void check_notices(const std::string& text) {
  check(count(text, "\r\n") == count(text, "\n"), "THIRD-PARTY-NOTICES.txt has no Windows line ends");
  const std::string rule = std::string(80, '=') + "\r\n";
  // The header, then a title and a body for each package.
  std::vector<std::string> sections;
  // Cuts the text at the rule lines, leaving the rules out. Header, rule, title, rule, body gives
  // three pieces, so titles have odd indexes and their bodies the even ones after them.
  std::size_t from = 0;
  for (std::size_t at = text.find(rule); at != std::string::npos; at = text.find(rule, from)) {
    sections.push_back(text.substr(from, at - from));
    from = at + rule.size();
  }
  sections.push_back(text.substr(from));
  std::vector<std::string> named;
  // A last title with no body is not counted, and its package is then missing from the comparison
  // with kLinked.
  for (std::size_t i = 1; i + 1 < sections.size(); i += 2) {
    // A title's first word is the package name; what follows the space is ignored.
    const std::string package = sections[i].substr(0, sections[i].find(' '));
    named.push_back(package);
    const std::string& body = sections[i + 1];
    check(body.size() > 200 && body.find("Copyright") != std::string::npos,
          fmt::format("the notice of {} is no copyright file", package));
  }
  // Order counts as well as content: the notices must come in the order of kLinked.
  check(named == kLinked,
        fmt::format("the notices are of {}, not of {}", fmt::join(named, " "), fmt::join(kLinked, " ")));
  // Such a package already breaks the comparison above; this adds a message that names it.
  for (const std::string& package : kTestOnly) {
    check(std::find(named.begin(), named.end(), package) == named.end(),
          fmt::format("the notices name {}, which is not in the program", package));
  }
}

}  // namespace

// Reads the whole zip into memory, closes it, then checks the contents. The status is 2 for wrong
// arguments and 1 for a zip that cannot be opened or a failed check.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: windows_package_check <zip> <source folder> <make_icon>\n");
    return 2;
  }
  const std::string zip_path = argv[1];
  int error = 0;
  zip_t* archive = zip_open(zip_path.c_str(), ZIP_RDONLY, &error);
  if (archive == nullptr) {
    std::fprintf(stderr, "windows package: cannot open %s (libzip error %d)\n", zip_path.c_str(), error);
    return 1;
  }
  std::vector<std::string> names;
  std::map<std::string, std::string> files;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    // Recorded before reading, so an entry that cannot be read still counts as present in the list
    // of names.
    names.push_back(name);
    zip_stat_t stat;
    zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || file == nullptr) {
      check(false, fmt::format("cannot read {} in the zip", name));
      if (file != nullptr) zip_fclose(file);
      continue;
    }
    std::string content(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, content.data(), stat.size);
    zip_fclose(file);
    // A short read is reported, but the content is kept and checked too, its unread rest being
    // zero bytes.
    check(read == static_cast<zip_int64_t>(stat.size), fmt::format("cannot read {} in the zip", name));
    // A repeated name would replace the earlier content here; names keeps both and fails the
    // comparison with kEntries.
    files[name] = std::move(content);
  }
  zip_close(archive);
  check(names == kEntries, fmt::format("the zip holds {}, not {}", fmt::join(names, " "), fmt::join(kEntries, " ")));
  // The program and the texts have separate handlers, so a program that cannot be parsed does not
  // keep the texts from being checked. A file not in the zip is skipped, as the list of names has
  // already failed.
  try {
    if (files.contains("voxelmoor-loam.exe")) check_program(files["voxelmoor-loam.exe"], argv[2], argv[3]);
  } catch (const std::exception& e) {
    check(false, fmt::format("voxelmoor-loam.exe cannot be read as a Windows program: {}", e.what()));
  }
  try {
    if (files.contains("README.txt")) check_readme(files["README.txt"]);
    if (files.contains("THIRD-PARTY-NOTICES.txt")) check_notices(files["THIRD-PARTY-NOTICES.txt"]);
  } catch (const std::exception& e) {
    check(false, fmt::format("a text of the zip cannot be read: {}", e.what()));
  }
  for (const std::string& failure : g_failures) std::fprintf(stderr, "windows package: %s\n", failure.c_str());
  if (!g_failures.empty()) return 1;
  std::printf("windows package: %s holds %s as it should\n", zip_path.c_str(),
              fmt::format("{}", fmt::join(kEntries, ", ")).c_str());
  return 0;
}
