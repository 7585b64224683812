#include <windows.h>
// windows.h comes before every other Windows header.

#include <shobjidl.h>

#include <string>

#include "platform/file_chooser.h"
#include "platform/wide.h"

namespace loam::platform {
namespace {

Error com_error(HRESULT result) {
  return Error::msg("cannot show the file chooser (error " + std::to_string(static_cast<std::uint32_t>(result)) + ")");
}

// The chooser is a COM object of its own apartment on the calling worker thread.
class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  HRESULT result() const { return result_; }

 private:
  HRESULT result_;
};

template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

Result<std::optional<std::filesystem::path>> run_dialog(const std::string& title, FILEOPENDIALOGOPTIONS extra,
                                                        const FileFilter* filter) {
  ComApartment apartment;
  if (FAILED(apartment.result()) && apartment.result() != RPC_E_CHANGED_MODE)
    return std::unexpected(com_error(apartment.result()));
  Released<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.p));
  if (FAILED(hr)) return std::unexpected(com_error(hr));
  FILEOPENDIALOGOPTIONS options = 0;
  dialog.p->GetOptions(&options);
  dialog.p->SetOptions(options | extra | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  const std::wstring wide_title = wide(title);
  dialog.p->SetTitle(wide_title.c_str());
  std::wstring filter_name;
  std::wstring filter_spec;
  if (filter != nullptr) {
    filter_name = wide(filter->name);
    filter_spec = L"*." + wide(filter->extension);
    const COMDLG_FILTERSPEC spec{filter_name.c_str(), filter_spec.c_str()};
    dialog.p->SetFileTypes(1, &spec);
  }
  hr = dialog.p->Show(nullptr);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::nullopt;
  if (FAILED(hr)) return std::unexpected(com_error(hr));
  Released<IShellItem> item;
  hr = dialog.p->GetResult(&item.p);
  if (FAILED(hr)) return std::unexpected(com_error(hr));
  wchar_t* chosen = nullptr;
  hr = item.p->GetDisplayName(SIGDN_FILESYSPATH, &chosen);
  if (FAILED(hr)) return std::unexpected(com_error(hr));
  std::filesystem::path out(chosen);
  CoTaskMemFree(chosen);
  return out;
}

}  // namespace

Result<std::optional<std::filesystem::path>> choose_folder(const std::string& title) {
  return run_dialog(title, FOS_PICKFOLDERS, nullptr);
}

Result<std::optional<std::filesystem::path>> choose_file(const std::string& title, const FileFilter& filter) {
  return run_dialog(title, FOS_FILEMUSTEXIST, &filter);
}

}  // namespace loam::platform
