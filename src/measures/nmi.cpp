#include "measures/nmi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace commpare {

namespace {

// H_B over the decoded communities in decoding order.
double decodedEntropy(const FlatPartition& decoded, double n) {
    double entropy = 0.0;
    for (int j = 0; j < decoded.communityCount(); ++j) {
        const double share = decoded.communitySize(j) / n;
        entropy -= share * std::log(share);
    }
    return entropy;
}

// I between `reference` and the decoding whose labels and communities are
// given. The overlaps of A_i are counted through the labels of its members
// into a dense array, and the touched labels are visited in ascending order,
// which is decoding order; only touched entries are reset.
double mutualInformation(const Partition& reference, const std::vector<int>& labels,
                         const FlatPartition& decoded, int nodeCount) {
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

double nmiWith(Individual& individual, const Network& network, const Partition& reference,
               double referenceEntropy) {
    FlatPartition decoded;
    individual.decodeInto(decoded);
    const int nodeCount = network.nodeCount();
    const double information =
        mutualInformation(reference, individual.labels(), decoded, nodeCount);
    const double decodedH = decodedEntropy(decoded, nodeCount);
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

// -sum of p ln p over the given shares, in order.
double layoutEntropy(std::initializer_list<double> shares) {
    double entropy = 0.0;
    for (double p : shares) {
        entropy -= p * std::log(p);
    }
    return entropy;
}

}  // namespace

double nmiAgainst(Individual& individual, const Network& network, const Partition& reference) {
    const double n = network.nodeCount();
    double referenceH = 0.0;
    for (const Community& a : reference) {
        const double share = a.size() / n;
        referenceH -= share * std::log(share);
    }
    return nmiWith(individual, network, reference, referenceH);
}

double nmiTwoHalves(Individual& individual, const Network& network) {
    static const Partition layout = blocks({64, 64});
    return nmiWith(individual, network, layout, layoutEntropy({0.5, 0.5}));
}

double nmiSmallLarge(Individual& individual, const Network& network) {
    static const Partition layout = blocks({32, 96});
    return nmiWith(individual, network, layout, layoutEntropy({32 / 128.0, 96 / 128.0}));
}

double nmiFourQuarters(Individual& individual, const Network& network) {
    static const Partition layout = blocks({32, 32, 32, 32});
    return nmiWith(individual, network, layout, layoutEntropy({0.25, 0.25, 0.25, 0.25}));
}

std::optional<double> nmiForMeasure(int measureType, Individual& individual, const Network& network,
                                    const Partition& groundTruth) {
    switch (measureType) {
        case 0:
            return nmiAgainst(individual, network, groundTruth);
        case 2:
            return nmiTwoHalves(individual, network);
        case 3:
            return nmiSmallLarge(individual, network);
        case 4:
            return nmiFourQuarters(individual, network);
        default:
            return std::nullopt;  // type 1 and unknown types compute no NMI
    }
}

}  // namespace commpare
