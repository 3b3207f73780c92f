/*
 * Grows two stores of running sums and answers ln(x!) from them. An argument past the dense sums
 * reaches lnFactorialBeyondDense, which asks extendTo for storage and then lets fromStored finish
 * the sum. The dense part fills before the checkpoints, since the first checkpoint continues from
 * the last dense sum. A refused growth makes an answer slower but does not change it, as the same
 * logarithms are added in the same order.
 */
#include "objectives/log_factorial_table.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

namespace commpare {

namespace {

// Continues the running sum `sum` = ln(from!) up to ln(to!).
double addLogarithms(double sum, std::int64_t from, std::int64_t to) {
    for (std::int64_t i = from + 1; i <= to; ++i) {
        sum += std::log(static_cast<double>(i));
    }
    return sum;
}

}  // namespace

LogFactorialTable::LogFactorialTable(std::size_t capacity, std::int64_t denseEntries,
                                     std::int64_t stride)
    : capacity_(capacity), denseEntries_(denseEntries), stride_(stride) {
    assert(denseEntries_ >= 1 && stride_ >= 1);
}

bool LogFactorialTable::extendTo(std::int64_t largest) {
    const auto denseNeeded =
        static_cast<std::size_t>(std::clamp<std::int64_t>(largest + 1, 0, denseEntries_));
    // With 10 dense entries and stride 4, largest = 17 needs (17 - 10) / 4 + 1 = 2 checkpoints,
    // 10! and 14!; a look-up of 17 then adds ln 15 to ln 17.
    const std::size_t checkpointsNeeded =
        largest < denseEntries_ ? 0
                                : static_cast<std::size_t>((largest - denseEntries_) / stride_ + 1);
    if (denseNeeded <= dense_.size() && checkpointsNeeded <= checkpoints_.size()) {
        return true;
    }
    // Compared by subtraction, because the sum of both needs could wrap.
    if (denseNeeded > capacity_ || checkpointsNeeded > capacity_ - denseNeeded) {
        return false;
    }
    try {
        if (dense_.empty() && denseNeeded > 0) {
            dense_.push_back(0.0);
        }
        while (dense_.size() < denseNeeded) {
            const auto x = static_cast<std::int64_t>(dense_.size());
            dense_.push_back(dense_.back() + std::log(static_cast<double>(x)));
        }
        while (checkpoints_.size() < checkpointsNeeded) {
            const std::size_t j = checkpoints_.size();
            const double previous = j == 0 ? dense_.back() : checkpoints_.back();
            const std::int64_t from = j == 0 ? denseEntries_ - 1 : checkpointArgument(j - 1);
            checkpoints_.push_back(addLogarithms(previous, from, checkpointArgument(j)));
        }
    } catch (const std::bad_alloc&) {
        // Sums stored before memory ran out are complete and stay in use.
        return false;
    }
    return true;
}

double LogFactorialTable::lnFactorialBeyondDense(std::int64_t x) {
    if (x < 1) {
        return 0.0;
    }
    if (!extendTo(x)) {
        ++refusals_;
    }
    return fromStored(x);
}

double LogFactorialTable::fromStored(std::int64_t x) const {
    if (static_cast<std::uint64_t>(x) < dense_.size()) {
        return dense_[static_cast<std::size_t>(x)];
    }
    // Continue from the nearest stored sum below x.
    if (!checkpoints_.empty() && x >= denseEntries_) {
        // After a refusal the checkpoint for x may not exist, so the last stored one serves and
        // more logarithms are added.
        const std::size_t j = std::min(static_cast<std::size_t>((x - denseEntries_) / stride_),
                                       checkpoints_.size() - 1);
        return addLogarithms(checkpoints_[j], checkpointArgument(j), x);
    }
    if (!dense_.empty()) {
        return addLogarithms(dense_.back(), static_cast<std::int64_t>(dense_.size()) - 1, x);
    }
    return addLogarithms(0.0, 0, x);
}

}  // namespace commpare
