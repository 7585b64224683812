#pragma once

#include <cstdint>
#include <string>

#include "core/error.h"

namespace loam::testing {

// A virtual X server of the test's own: Xvfb picks a free display number itself (-displayfd), so
// tests running in parallel never share one. The server is stopped by its process id when this goes.
// A Windows program draws on the desktop it runs in (under Wine, the X display Wine was started on):
// there `start` gives that desktop, named by the DISPLAY the process inherited.
class XvfbServer {
 public:
  static Result<XvfbServer> start();

  XvfbServer(XvfbServer&& other) noexcept;
  XvfbServer& operator=(XvfbServer&&) = delete;
  XvfbServer(const XvfbServer&) = delete;
  ~XvfbServer();

  // ":N", for `DISPLAY`.
  const std::string& display() const { return display_; }

 private:
  XvfbServer(std::intptr_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  std::intptr_t pid_ = -1;
  std::string display_;
};

}  // namespace loam::testing
