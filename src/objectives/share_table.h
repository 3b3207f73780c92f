#pragma once

#include <cstddef>
#include <vector>

namespace commpare {

// The quotients count / T of small counts, and the sums 0.0 + q + q + ... of
// r equal quotients q = 1 / T, kept while T stays the same. Each value is the
// very double that the division or the running sum gives, so looking it up
// changes no bit.
class ShareTable {
  public:
    // Prepares the quotients of T = total; nothing to do when T is the same
    // as before.
    void reset(int total);

    double quotient(int count) const {
        return static_cast<std::size_t>(count) < quotients_.size() ? quotients_[count]
                                                                   : count / total_;
    }
    // 0.0 plus r times 1 / T, added one at a time.
    double repeatedUnit(std::size_t r) {
        if (r >= unitSums_.size()) {
            extendUnitSums(r);
        }
        return unitSums_[r];
    }

  private:
    void extendUnitSums(std::size_t r);

    static constexpr int kQuotients = 64;
    int tableTotal_ = -1;
    double total_ = 0.0;
    std::vector<double> quotients_;
    std::vector<double> unitSums_;
};

}  // namespace commpare
