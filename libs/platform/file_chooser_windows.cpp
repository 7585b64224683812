#include <windows.h>
// windows.h comes before every other Windows header.

#include <shobjidl.h>

#include <mutex>
#include <string>
#include <string_view>
#include <utility>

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

bool is_dialog_window(HWND window) {
  wchar_t name[16] = {};
  return GetClassNameW(window, name, 16) > 0 && std::wstring_view(name) == L"#32770";
}

void post_cancel(HWND window) { PostMessageW(window, WM_COMMAND, IDCANCEL, 0); }

class StopWatch;
// The watch of the dialog this thread shows, for its window hook.
thread_local StopWatch* t_watch = nullptr;

// Closes the dialog as a cancel would once a stop is requested, whenever in the dialog's life the
// request comes. Before Show, Show is not called. While Show still makes the dialog, there is no
// window to cancel yet: the stop is kept, and a hook on the showing thread cancels the dialog's window
// as soon as it is made (and again when it is first activated). Once the window is there, it is
// cancelled at once: the window named by a folder change, or before the first one names it (the
// player sees the dialog while its first folder is still read), every dialog window of the showing
// thread. A cancel is a posted message, which the dialog's own loop reads once it runs.
class StopWatch final : public IFileDialogEvents {
 public:
  // Made on the thread that shows the dialog, before a stop can reach it.
  explicit StopWatch(std::stop_token stop) : stop_(std::move(stop)), thread_(GetCurrentThreadId()) {
    t_watch = this;
    hook_ = SetWindowsHookExW(WH_CBT, on_window_event, nullptr, thread_);
  }
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;
  ~StopWatch() {
    if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
    t_watch = nullptr;
  }
  // The stop request, from any thread.
  void cancel() {
    const std::lock_guard lock(mutex_);
    stopped_ = true;
    if (window_ != nullptr) {
      post_cancel(window_);
      return;
    }
    EnumThreadWindows(
        thread_,
        [](HWND window, LPARAM) -> BOOL {
          if (is_dialog_window(window)) post_cancel(window);
          return TRUE;
        },
        0);
  }
  // After Show: the window is gone.
  void closed() {
    const std::lock_guard lock(mutex_);
    window_ = nullptr;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IFileDialogEvents)) {
      *out = static_cast<IFileDialogEvents*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Owned by the caller of Show, which outlives every reference the dialog takes.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE OnFolderChange(IFileDialog* dialog) override {
    HWND window = nullptr;
    Released<IOleWindow> ole;
    if (SUCCEEDED(dialog->QueryInterface(IID_PPV_ARGS(&ole.p)))) ole.p->GetWindow(&window);
    bool stopped = false;
    {
      const std::lock_guard lock(mutex_);
      if (window != nullptr) window_ = window;
      stopped = stop_.stop_requested();
    }
    if (stopped) {
      dialog->Close(HRESULT_FROM_WIN32(ERROR_CANCELLED));
      // A Close asked while the dialog still sets up its first folder may come before its loop runs;
      // a cancel posted to its window is read once the loop does.
      if (window != nullptr) post_cancel(window);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnFileOk(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnSelectionChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnTypeChange(IFileDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return S_OK; }

 private:
  // A window of the showing thread is made or activated: a dialog's, after a stop, is cancelled. The
  // lock orders it against `cancel`: either the stop is seen here, or the window is already listed
  // for the thread when `cancel` looks.
  static LRESULT CALLBACK on_window_event(int code, WPARAM wparam, LPARAM lparam) {
    if ((code == HCBT_CREATEWND || code == HCBT_ACTIVATE) && t_watch != nullptr) {
      const auto window = reinterpret_cast<HWND>(wparam);
      if (is_dialog_window(window)) {
        const std::lock_guard lock(t_watch->mutex_);
        if (t_watch->stopped_) post_cancel(window);
      }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }

  std::stop_token stop_;
  DWORD thread_;
  HHOOK hook_ = nullptr;
  std::mutex mutex_;
  bool stopped_ = false;
  HWND window_ = nullptr;
};

Result<std::optional<std::filesystem::path>> run_dialog(const std::string& title, FILEOPENDIALOGOPTIONS extra,
                                                        const FileFilter* filter, std::stop_token stop) {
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
  StopWatch watch(stop);
  DWORD advice = 0;
  const bool advised = SUCCEEDED(dialog.p->Advise(&watch, &advice));
  hr = S_OK;
  {
    const std::stop_callback cancel(stop, [&watch] { watch.cancel(); });
    if (stop.stop_requested()) hr = HRESULT_FROM_WIN32(ERROR_CANCELLED);
    if (SUCCEEDED(hr)) hr = dialog.p->Show(nullptr);
    watch.closed();
  }
  if (advised) dialog.p->Unadvise(advice);
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED) || stop.stop_requested()) return std::nullopt;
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

Result<std::optional<std::filesystem::path>> choose_folder(const std::string& title, std::stop_token stop) {
  return run_dialog(title, FOS_PICKFOLDERS, nullptr, std::move(stop));
}

Result<std::optional<std::filesystem::path>> choose_file(const std::string& title, const FileFilter& filter,
                                                         std::stop_token stop) {
  return run_dialog(title, FOS_FILEMUSTEXIST, &filter, std::move(stop));
}

}  // namespace loam::platform
