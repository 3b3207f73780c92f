#pragma once

#include <cstdint>

namespace commpare {

// The run's one source of randomness: a 32-bit linear congruential generator
// written out here, so that a seed draws the same sequence on every platform
// and standard library. Each draw is 15 bits, 0 .. 32767.
class RandomSource {
  public:
    explicit RandomSource(std::uint32_t seed = 1) : state_(seed) {}

    void seedRandom(std::uint32_t seed) { state_ = seed; }

    int rand() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

    // (r mod 32768) / 32767: a double in [0, 1]; exactly 1.0 only for the draw
    // 32767.
    double randomUnit() { return (rand() % 32768) * kUnit; }

    // a + (r mod 32768) / 32767 * (b - a), truncated toward zero. Not uniform:
    // b itself comes only from the draw 32767. One draw per call.
    int randomInt(int a, int b) {
        const double x = (rand() % 32768) * kUnit;
        return static_cast<int>(x * (b - a) + a);
    }

    std::uint32_t state() const { return state_; }

    static constexpr double kUnit = 1.0 / 32767.0;

  private:
    std::uint32_t state_;
};

// Two 15-bit draws joined into a 30-bit seed for a generator of its own.
inline std::uint32_t drawSeed(RandomSource& random) {
    const auto high = static_cast<std::uint32_t>(random.rand());
    const auto low = static_cast<std::uint32_t>(random.rand());
    return (high << 15) | low;
}

}  // namespace commpare
