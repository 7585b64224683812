#pragma once

#include <string>
#include <sys/types.h>

#include "core/error.h"

namespace loam::testing {

// A virtual X server of the test's own: Xvfb picks a free display number itself (-displayfd), so
// tests running in parallel never share one. The server is stopped by its process id when this goes.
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
  XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace loam::testing
