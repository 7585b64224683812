/*
 * Hands out the inherited DISPLAY, or empty text without one; no process is owned, so pid_ is -1.
 */
#include "platform/fs.h"
#include "platform/testing/xvfb_server.h"

namespace loam::testing {

Result<XvfbServer> XvfbServer::start() { return XvfbServer(-1, platform::env_var("DISPLAY").value_or("")); }

XvfbServer::XvfbServer(XvfbServer&& other) noexcept : pid_(other.pid_), display_(std::move(other.display_)) {
  other.pid_ = -1;
}

XvfbServer::~XvfbServer() = default;

}  // namespace loam::testing
