#include <fmt/format.h>

#include "core/digest.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "resources/block_report.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::is_json)

// The input is "blocks.json"; its metadata is rewritten for each input with the matching checksums, so
// that the report itself is read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  loam::fuzz::begin_input();
  const auto game = loam::fuzz::scratch() / "game";
  const auto report = loam::fuzz::scratch() / "report";
  static const std::string client_sha1 = [&] {
    loam::testing::GameFolderBuilder().write(game);
    return loam::to_hex(loam::sha1(loam::testing::read_file(game / "versions/26.3/26.3.jar")));
  }();
  const auto blocks = loam::fuzz::bytes(data, size);
  loam::fuzz::write_file(report / "blocks.json", blocks);
  const std::string metadata = fmt::format(
      R"({{"report_format":1,"game_version":"26.3","data_version":5023,"client_sha1":"{}","report_sha1":"{}"}})",
      client_sha1, loam::to_hex(loam::sha1(blocks)));
  loam::fuzz::write_file(report / "metadata.json",
                         loam::fuzz::bytes(reinterpret_cast<const std::uint8_t*>(metadata.data()), metadata.size()));
  // Past the set-up once the report is JSON: the checksums match, and the load reads what it says.
  if (loam::block_report::load(game, report) || loam::fuzz::is_json(blocks)) loam::fuzz::reached_reader();
  return 0;
}
