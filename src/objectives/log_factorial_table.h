#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace commpare {

// ln(x!) as the running sum 0.0 + ln 1 + ln 2 + ... + ln x, added in that
// order, so that every value has the bits of that literal sum (lgamma would
// give others). Running sums are stored as they are asked for and kept: all
// of them below `denseEntries`, beyond that every `stride`-th one, from which
// a look-up adds at most stride - 1 logarithms. Growing costs one logarithm
// per new argument, once.
class LogFactorialTable {
  public:
    static constexpr std::int64_t kDenseEntries = std::int64_t{1} << 22;
    static constexpr std::int64_t kStride = 4096;

    // `capacity` bounds the number of stored sums; a table that would need
    // more stops growing, as when memory runs out.
    explicit LogFactorialTable(std::size_t capacity = std::numeric_limits<std::size_t>::max(),
                               std::int64_t denseEntries = kDenseEntries,
                               std::int64_t stride = kStride);

    // Stores the sums that make every x <= largest a look-up. False when that
    // needs more than the capacity or more memory than there is; the table
    // then keeps what it had, and lnFactorial still answers, term by term.
    bool extendTo(std::int64_t largest);

    // ln(x!), and 0.0 for every x < 1. Stores what x needs first; when that
    // is refused, counts a refusal and sums from the nearest stored value.
    double lnFactorial(std::int64_t x) {
        if (x >= 1 && static_cast<std::uint64_t>(x) < dense_.size()) {
            return dense_[static_cast<std::size_t>(x)];
        }
        return lnFactorialBeyondDense(x);
    }

    // How often growing was refused since construction.
    std::size_t refusals() const { return refusals_; }
    std::size_t storedSums() const { return dense_.size() + checkpoints_.size(); }

  private:
    double lnFactorialBeyondDense(std::int64_t x);
    // ln(x!) from what is stored, adding the logarithms past it.
    double fromStored(std::int64_t x) const;
    std::int64_t checkpointArgument(std::size_t j) const {
        return denseEntries_ + static_cast<std::int64_t>(j) * stride_;
    }

    std::size_t capacity_;
    std::size_t refusals_ = 0;
    std::int64_t denseEntries_;
    std::int64_t stride_;
    std::vector<double> dense_;        // dense_[x] = ln(x!)
    std::vector<double> checkpoints_;  // checkpoints_[j] = ln(checkpointArgument(j)!)
};

}  // namespace commpare
