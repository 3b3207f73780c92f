/*
 * Refills the quotients and restarts the running sums when T changes; the sums then grow by one
 * addition at a time, as far as r demands.
 */
#include "objectives/share_table.h"

namespace commpare {

void ShareTable::reset(int total) {
    if (total == tableTotal_) {
        return;
    }
    tableTotal_ = total;
    total_ = total;
    quotients_.resize(kQuotients);
    for (int count = 0; count < kQuotients; ++count) {
        quotients_[count] = count / total_;
    }
    unitSums_.assign(1, 0.0);
}

void ShareTable::extendUnitSums(std::size_t r) {
    while (unitSums_.size() <= r) {
        unitSums_.push_back(unitSums_.back() + quotients_[1]);
    }
}

}  // namespace commpare
