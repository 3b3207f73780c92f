#include "measures/nmi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace commpare {

namespace {

// -sum of p ln p over the shares p = size / n of the groups, in order.
template <typename Sizes>
double entropyOf(const Sizes& sizes, double n) {
    double entropy = 0.0;
    for (const auto size : sizes) {
        const double share = size / n;
        entropy -= share * std::log(share);
    }
    return entropy;
}

std::vector<int> communitySizes(const DecodedPartition& decoded) {
    std::vector<int> sizes(static_cast<std::size_t>(decoded.communityCount()));
    for (int j = 0; j < decoded.communityCount(); ++j) {
        sizes[j] = decoded.communitySize(j);
    }
    return sizes;
}

std::vector<int> communitySizes(const Partition& partition) {
    std::vector<int> sizes;
    sizes.reserve(partition.size());
    for (const Community& c : partition) {
        sizes.push_back(c.size());
    }
    return sizes;
}

// I between `reference` and the decoding whose labels and communities are
// given. The overlaps of A_i are counted through the labels of its members
// into a dense array, and the touched labels are visited in ascending order,
// which is decoding order; only touched entries are reset.
double mutualInformation(const Partition& reference, const std::vector<int>& labels,
                         const DecodedPartition& decoded, int nodeCount) {
    const double n = nodeCount;
    const auto geneCount = static_cast<std::int64_t>(labels.size());
    std::vector<int> overlap(static_cast<std::size_t>(decoded.communityCount()), 0);
    std::vector<int> touched;
    double information = 0.0;
    for (const Community& a : reference) {
        for (int node : a.members) {
            if (node < 0 || node >= geneCount) {
                continue;  // no decoded community holds it
            }
            const int j = labels[node];
            if (overlap[j]++ == 0) {
                touched.push_back(j);
            }
        }
        std::sort(touched.begin(), touched.end());
        const std::int64_t aSize = a.size();
        for (int j : touched) {
            const std::int64_t nij = overlap[j];
            const std::int64_t bSize = decoded.communitySize(j);
            const double ratio =
                static_cast<double>(nij * nodeCount) / static_cast<double>(aSize * bSize);
            information += nij / n * std::log(ratio);
            overlap[j] = 0;
        }
        touched.clear();
    }
    return information;
}

double nmiWith(const DecodedPartition& decoded, const Network& network, const Partition& reference,
               double referenceEntropy) {
    const int nodeCount = network.nodeCount();
    const double information = mutualInformation(reference, decoded.labels, decoded, nodeCount);
    const double decodedH = entropyOf(communitySizes(decoded), nodeCount);
    return 2.0 * information / (referenceEntropy + decodedH);
}

// Consecutive blocks of node indexes from 0, one community per size.
Partition blocks(std::initializer_list<int> sizes) {
    Partition partition;
    int next = 0;
    for (int size : sizes) {
        Community& c = partition.emplace_back();
        for (int k = 0; k < size; ++k) {
            c.addMember(next++);
        }
    }
    return partition;
}

// H_A of a fixed layout, whose shares are of its 128 nodes.
double layoutEntropy(const Partition& layout) {
    return entropyOf(communitySizes(layout), 128.0);
}

}  // namespace

double nmiAgainst(const DecodedPartition& partition, const Network& network,
                  const Partition& reference) {
    const double referenceH = entropyOf(communitySizes(reference), network.nodeCount());
    return nmiWith(partition, network, reference, referenceH);
}

double nmiTwoHalves(const DecodedPartition& partition, const Network& network) {
    static const Partition layout = blocks({64, 64});
    static const double entropy = layoutEntropy(layout);
    return nmiWith(partition, network, layout, entropy);
}

double nmiSmallLarge(const DecodedPartition& partition, const Network& network) {
    static const Partition layout = blocks({32, 96});
    static const double entropy = layoutEntropy(layout);
    return nmiWith(partition, network, layout, entropy);
}

double nmiFourQuarters(const DecodedPartition& partition, const Network& network) {
    static const Partition layout = blocks({32, 32, 32, 32});
    static const double entropy = layoutEntropy(layout);
    return nmiWith(partition, network, layout, entropy);
}

std::optional<MeasureType> measureTypeOf(int value) {
    if (value < 0 || value > 4) {
        return std::nullopt;
    }
    return static_cast<MeasureType>(value);
}

std::optional<double> nmiForMeasure(std::optional<MeasureType> measure,
                                    const DecodedPartition& partition, const Network& network,
                                    const Partition& groundTruth) {
    if (!measure) {
        return std::nullopt;  // a type outside the list computes no NMI
    }
    switch (*measure) {
        case MeasureType::GroundTruth:
            return nmiAgainst(partition, network, groundTruth);
        case MeasureType::TwoHalves:
            return nmiTwoHalves(partition, network);
        case MeasureType::SmallLarge:
            return nmiSmallLarge(partition, network);
        case MeasureType::FourQuarters:
            return nmiFourQuarters(partition, network);
        case MeasureType::None:
            break;
    }
    return std::nullopt;
}

}  // namespace commpare
