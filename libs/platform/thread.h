#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <thread>

namespace loam::platform {

// Linux keeps at most 15 bytes of a thread name; longer names are cut for the OS only.
inline constexpr std::size_t kOsThreadNameLimit = 15;

// Starts a worker thread under `name`; the full name stays readable through `current_thread_name`.
std::jthread spawn_named(std::string name, std::function<void(std::stop_token)> body);

// The name given to `spawn_named` for this thread, or "main" for a thread not started by it.
const std::string& current_thread_name();

}  // namespace loam::platform
