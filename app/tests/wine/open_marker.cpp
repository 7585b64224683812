// Stands in for the desktop's image viewer in the Windows program's tests under Wine: registered in the
// test prefix as the opener of screenshots, it writes the file it was asked to open into the marker file
// its second argument names, then stays open as a viewer does, for as long as the marker's folder is
// there (the test's own) and at most ten minutes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::filesystem::path marker = argv[2];
  std::ofstream(marker, std::ios::binary) << argv[1] << '\n';
  for (int second = 0; second < 600; ++second) {
    std::error_code error;
    if (!std::filesystem::exists(marker.parent_path(), error)) break;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return 0;
}
