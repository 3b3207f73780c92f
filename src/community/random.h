#pragma once

#include <cstdint>
#include <vector>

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

// A draw in [0, bound) for bound >= 1: one 15-bit draw reduced modulo bound
// when bound <= 32768, otherwise two draws joined into 30 bits, so that every
// node of a large network can be reached. Near uniform for bounds far below
// the draw range.
int drawBelow(RandomSource& random, int bound);

// The best of a stream of scored labels, ties drawn evenly: the k-th label
// tying the best so far replaces the chosen one with probability 1 / k (one
// drawBelow(k)). The label a node holds starts as the choice and wins every
// tie it takes part in, until a label scores above it; with no such label
// the first offer that reaches the starting score takes over. Label
// propagation and the guided operators choose this way.
template <typename Score>
class TieDraw {
  public:
    // Starts from a held label that wins its ties.
    static TieDraw holding(int label, Score score) { return TieDraw(label, score, 1, true); }
    // Starts from no label (`none`) at `floor`: an offer must reach it.
    static TieDraw from(int none, Score floor) { return TieDraw(none, floor, 0, false); }

    void offer(int label, Score score, RandomSource& random) {
        if (score > best_) {
            best_ = score;
            chosen_ = label;
            ties_ = 1;
            holding_ = false;
        } else if (score == best_ && !holding_) {
            ++ties_;
            if (drawBelow(random, ties_) == 0) {
                chosen_ = label;
            }
        }
    }
    int chosen() const { return chosen_; }
    Score best() const { return best_; }

  private:
    TieDraw(int label, Score score, int ties, bool holding)
        : chosen_(label), best_(score), ties_(ties), holding_(holding) {}

    int chosen_;
    Score best_;
    int ties_;
    bool holding_;
};

// Fills order with 0 .. n - 1 in an order drawn by Fisher-Yates from the top
// position down, one drawBelow(i + 1) per position i >= 1.
void drawPermutation(int n, RandomSource& random, std::vector<int>& order);

}  // namespace commpare
