#pragma once

// What the whole program tells a player of a failure at start-up: the menu's status band read back
// from a capture of its window, beside the same reason on standard error.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/tests/program_lifetime.h"
#include "gui/gui_image.h"
#include "testing/temp_dir.h"

namespace loam::testing {

// With `run_program_script`: starts the program on the folder $MISSING, which does not exist, captures
// the game-folder screen to $DIR/status.png and quits by its Quit Game.
extern const std::string_view kMissingFolderScript;
// With `run_program_script`: starts the program on its game folder with the pack $PACK, captures the
// title screen to $DIR/status.png and quits by Quit Game.
extern const std::string_view kCommandLinePackScript;

// The fonts the status band is read in: the menu's own built-in one (no game folder loaded), the
// coded font of `program_fixture`, and the font of `rich_play_installation`.
enum class StatusFont { BuiltIn, Coded, Play };

// The lines of the menu's status band in a 1280 x 720 capture at GUI scale 3, top to bottom, read
// from the pixels of the status text's colour wherever the band lies. The built-in and the play font
// read letters as capitals.
std::vector<std::string> status_band_lines(const GuiImage& capture, StatusFont font);

// The lines of a band joined as one text again: wrapped lines were cut at spaces.
std::string joined_lines(const std::vector<std::string>& lines);

// The capture the scripts above leave in `dir`, or an empty image.
GuiImage status_capture(const TempDir& dir);

// The line of `standard_error` holding `text`, from `text` on (whatever prefix the line has), and the
// lines after it that continue one report (a list of reasons, one a line); empty when none holds it.
std::string reported_from(std::string_view standard_error, std::string_view text, std::size_t lines = 1);

// `text` as the built-in font reads it: a character as the first of those that share its glyph.
std::string as_built_in_font_reads(std::string_view text);
// `text` as the play font reads it: letters as capitals, a character without a glyph as its box ('0').
std::string as_play_font_reads(std::string_view text);

// A file named as a pack, long enough that its reason needs more than one line, holding no ZIP.
std::filesystem::path write_bad_pack(const TempDir& dir);

// After `kMissingFolderScript` on `folder`: standard error holds the reason, naming the folder, and
// the game-folder screen shows all of it.
void expect_the_missing_folder_told_whole(const TempDir& dir, std::string_view folder);
// After `kCommandLinePackScript` with `pack`: standard error holds the pack's own reason, and the
// title shows all of it.
void expect_the_bad_pack_told_whole(const TempDir& dir, const std::filesystem::path& pack);

}  // namespace loam::testing
