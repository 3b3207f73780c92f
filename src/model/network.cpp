#include "model/network.h"

#include <cassert>
#include <utility>

namespace commpare {

Network::Network(std::vector<int> offsets, std::vector<int> neighbourList)
    : offsets_(std::move(offsets)), neighbourList_(std::move(neighbourList)) {
    assert(!offsets_.empty() && offsets_.front() == 0);
    assert(offsets_.back() == static_cast<int>(neighbourList_.size()));
}

}  // namespace commpare
