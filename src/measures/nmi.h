#pragma once

#include <optional>

#include "model/individual.h"
#include "model/network.h"

namespace commpare {

// Normalized mutual information between a reference partition A_1 .. A_g and
// the candidate's decoded communities B_1 .. B_k (decoding order):
//
//   NMI = 2 I / (H_A + H_B), with N = network.nodeCount() in every proportion,
//   H_B = -sum_j (b_j / N) ln(b_j / N),
//   I   = sum_i sum_j [n_ij > 0] (n_ij / N) ln(n_ij N / (a_i b_j)),
//
// a_i = |A_i|, b_j = |B_j|, n_ij the overlap of A_i and B_j; i is the outer
// sum, j the inner one in decoding order. n_ij N and a_i b_j are exact 64-bit
// products divided in floating point. The denominator is not guarded: when
// H_A + H_B is 0 the result is the quotient itself (0/0 is NaN).
//
// Each is a function of the decoded partition alone, which it reads through
// its labels and communities. Cost O(n + sum_i t_i log t_i), t_i the number
// of decoded communities that A_i touches. The overloads on a candidate
// decode its genes first.

// Against a given reference (the ground truth). H_A = -sum_i (a_i/N) ln(a_i/N).
// A node listed twice in A_i counts twice; members outside 0 .. n - 1 (n the
// gene count) overlap nothing but still count in a_i. An empty reference gives
// 0, or NaN when the candidate is a single community.
double nmiAgainst(const DecodedPartition& partition, const Network& network,
                  const Partition& reference);
inline double nmiAgainst(const Individual& individual, const Network& network,
                         const Partition& reference) {
    return nmiAgainst(decodeGenes(individual.genes()), network, reference);
}

// Against fixed layouts of the node indexes 0 .. 127, whatever the network's
// size: the group sizes and H_A are constants, and decoded nodes from 128 on
// fall in no group (they still count in H_B and N).
// {0..63}, {64..127}; H_A = ln 2.
double nmiTwoHalves(const DecodedPartition& partition, const Network& network);
inline double nmiTwoHalves(const Individual& individual, const Network& network) {
    return nmiTwoHalves(decodeGenes(individual.genes()), network);
}
// {0..31}, {32..127}; H_A = -(32/128) ln(32/128) - (96/128) ln(96/128).
double nmiSmallLarge(const DecodedPartition& partition, const Network& network);
inline double nmiSmallLarge(const Individual& individual, const Network& network) {
    return nmiSmallLarge(decodeGenes(individual.genes()), network);
}
// {0..31}, {32..63}, {64..95}, {96..127}; H_A = ln 4.
double nmiFourQuarters(const DecodedPartition& partition, const Network& network);
inline double nmiFourQuarters(const Individual& individual, const Network& network) {
    return nmiFourQuarters(decodeGenes(individual.genes()), network);
}

// The accuracy measure a run computes for its members.
enum class MeasureType {
    GroundTruth = 0,   // NMI against the ground-truth file
    None = 1,          // no NMI
    TwoHalves = 2,     // NMI against {0..63}, {64..127}
    SmallLarge = 3,    // NMI against {0..31}, {32..127}
    FourQuarters = 4,  // NMI against four blocks of 32
};

// The measure of a measure-type number, or nothing for a value outside the
// list (which computes no NMI).
std::optional<MeasureType> measureTypeOf(int value);

// The NMI that a measure asks for: against `groundTruth`, or one of the fixed
// layouts. None, and a measure outside the list, give nothing.
std::optional<double> nmiForMeasure(std::optional<MeasureType> measure,
                                    const DecodedPartition& partition, const Network& network,
                                    const Partition& groundTruth);
inline std::optional<double> nmiForMeasure(std::optional<MeasureType> measure,
                                           const Individual& individual, const Network& network,
                                           const Partition& groundTruth) {
    return nmiForMeasure(measure, decodeGenes(individual.genes()), network, groundTruth);
}

}  // namespace commpare
