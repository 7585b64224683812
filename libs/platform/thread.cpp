#include "platform/thread.h"

#include "platform/native.h"

namespace loam::platform {
namespace {

thread_local std::string t_thread_name = "main";

}  // namespace

std::jthread spawn_named(std::string name, std::function<void(std::stop_token)> body) {
  return std::jthread([name = std::move(name), body = std::move(body)](std::stop_token stop) mutable {
    t_thread_name = name;
    native::set_thread_name(name);
    body(std::move(stop));
  });
}

const std::string& current_thread_name() { return t_thread_name; }

}  // namespace loam::platform
