#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace loam::platform {

// The threads a piece of work split over the machine may use: its cores, at most `limit`, at least 1.
std::size_t worker_count(std::size_t limit);

// Runs `body(i)` once for every i below `items`, on `workers` threads at most: the calling thread and
// up to workers - 1 threads started under `name`, each taking the lowest index not yet taken, so the
// indices start in ascending order. Returns once every index has run and every thread has been joined.
// A thread the system refuses leaves its share to the others.
void parallel_for(const std::string& name, std::size_t workers, std::size_t items,
                  const std::function<void(std::size_t)>& body);

}  // namespace loam::platform
