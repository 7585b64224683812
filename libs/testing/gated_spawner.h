#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/testing/latch.h"
#include "platform/thread.h"
#include "session/residency/chunk_stream.h"

namespace loam::testing {

// Holds a started body until released, so requests can queue before it first looks. The thread is
// a counted worker, as every thread the program starts.
struct GatedSpawner {
  std::shared_ptr<Latch> gate = std::make_shared<Latch>(1);
  std::shared_ptr<std::string> name = std::make_shared<std::string>();

  ThreadSpawner spawner() const {
    return [gate = gate, name = name](std::string thread, std::function<void(std::stop_token)> body) {
      *name = thread;
      return platform::spawn_named(thread, [gate, body = std::move(body)](std::stop_token stop) {
        gate->wait();
        body(stop);
      });
    };
  }
  void release() const { gate->count_down(); }
};

}  // namespace loam::testing
