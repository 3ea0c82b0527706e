// A repeatable stream of pseudo-random numbers for tests that sweep many generated inputs: the same
// seed gives the same cases on every machine.
#pragma once

#include <cstdint>

namespace tovrank::testing {

class PseudoRandom {
  public:
    explicit PseudoRandom(uint32_t seed) : state_(seed) {}

    // The next number, 24 bits wide.
    uint32_t next() {
        state_ = state_ * 1103515245u + 12345u;
        return state_ >> 8;
    }

  private:
    uint32_t state_;
};

}  // namespace tovrank::testing
