#include <windows.h>
// windows.h comes before every other Windows header.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "platform/wide.h"
#include "testing/temp_dir.h"

namespace loam::platform {
namespace {

// A file type of this test's own among the registry's classes, removed again at the end. Its one action
// is named "show" and is its default: it has no "open".
class FileTypeWithoutOpen {
 public:
  FileTypeWithoutOpen(const std::wstring& extension, const std::wstring& command)
      : type_(L"VoxelmoorLoam.Test" + extension), extension_(extension) {
    set(extension_, L"", type_);
    set(type_ + L"\\shell", L"", L"show");
    set(type_ + L"\\shell\\show\\command", L"", command);
  }
  FileTypeWithoutOpen(const FileTypeWithoutOpen&) = delete;
  FileTypeWithoutOpen& operator=(const FileTypeWithoutOpen&) = delete;
  ~FileTypeWithoutOpen() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, type_.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, extension_.c_str());
  }

 private:
  static void set(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    const LSTATUS status = RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, value.c_str(),
                                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(status, ERROR_SUCCESS) << narrow(key);
  }

  std::wstring type_;
  std::wstring extension_;
};

// A screenshot link opens the file with its default action, whatever that action is named.
TEST(OpenWithDefaultProgram, RunsTheDefaultActionOfAFileTypeThatHasNoOpenAction) {
  testing::TempDir dir;
  const std::wstring extension = L".loamtest" + std::to_wstring(GetCurrentProcessId());
  const std::filesystem::path file = dir.write("shot" + narrow(extension), "pixels");
  const std::filesystem::path copy = dir / "opened";
  FileTypeWithoutOpen type(extension, L"cmd.exe /c copy \"%1\" " + quoted_argument(copy.native()));
  EXPECT_EQ(open_with_default_program(file), 0);
  EXPECT_EQ(testing::read_text(copy), "pixels");
}

}  // namespace
}  // namespace loam::platform
