#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_support.h"

// How many inputs of a run got past a harness's set-up to the reader it is there for. A harness whose
// inputs all stop at a missing file of its own set-up, or at a gate in front of the reader, runs clean
// for ever and tests nothing; the count shows it. It is printed when the process ends, and the line
// "most inputs stopped before the reader" follows when no more than half reached it, which fails the
// replay of a harness's seeds.
namespace loam::fuzz {

namespace reach_fallback {

// The replay's own count of the inputs that reached a reader, `loam::fuzz::reached_reader`, where the
// replay has one: a name declared in `loam::fuzz` itself is found before this one, which stands in
// only where there is none.
inline void reached_reader(...) {}

}  // namespace reach_fallback

using namespace reach_fallback;

class Reach {
 public:
  // Counts one input, reaching the reader once `reached` is called, however often.
  class Input {
   public:
    void reached() {
      if (reached_) return;
      reached_ = true;
      ++counts().reached_;
      loam::fuzz::reached_reader();
    }

   private:
    bool reached_ = false;
  };

  static Input input() {
    ++counts().inputs_;
    return Input{};
  }

 private:
  Reach() {
    std::atexit([] {
      const Reach& c = counts();
      if (c.inputs_ == 0) return;
      std::fprintf(stderr, "reader reached by %zu of %zu inputs\n", c.reached_, c.inputs_);
      if (c.reached_ * 2 <= c.inputs_) std::fputs("most inputs stopped before the reader\n", stderr);
    });
  }

  // Never destroyed: the exit handler reads it after static objects are gone.
  static Reach& counts() {
    static Reach* const reach = new Reach();
    return *reach;
  }

  std::size_t inputs_ = 0;
  std::size_t reached_ = 0;
};

}  // namespace loam::fuzz
