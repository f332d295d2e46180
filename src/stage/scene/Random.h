#pragma once

#include <cstdint>
#include <random>

namespace stage {

// Uniform numbers in [0, 1). Seeded from the system by default; tests seed it.
class Random {
public:
    Random() : m_engine(std::random_device{}()) {}
    explicit Random(std::uint64_t seed) : m_engine(seed) {}
    void seed(std::uint64_t s) { m_engine.seed(s); }
    double next() {
        // 53 random bits, so the result is strictly below 1.
        return static_cast<double>(m_engine() >> 11) * (1.0 / 9007199254740992.0);
    }

private:
    std::mt19937_64 m_engine;
};

}  // namespace stage
