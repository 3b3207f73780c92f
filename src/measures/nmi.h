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
// Each call decodes the Individual, which refreshes its labels only. Cost
// O(n + sum_i t_i log t_i), t_i the number of decoded communities that A_i
// touches.

// Against a given reference (the ground truth). H_A = -sum_i (a_i/N) ln(a_i/N).
// A node listed twice in A_i counts twice; members outside 0 .. n - 1 (n the
// gene count) overlap nothing but still count in a_i. An empty reference gives
// 0, or NaN when the candidate is a single community.
double nmiAgainst(Individual& individual, const Network& network, const Partition& reference);

// Against fixed layouts of the node indexes 0 .. 127, whatever the network's
// size: the group sizes and H_A are constants, and decoded nodes from 128 on
// fall in no group (they still count in H_B and N).
// {0..63}, {64..127}; H_A = ln 2.
double nmiTwoHalves(Individual& individual, const Network& network);
// {0..31}, {32..127}; H_A = -(32/128) ln(32/128) - (96/128) ln(96/128).
double nmiSmallLarge(Individual& individual, const Network& network);
// {0..31}, {32..63}, {64..95}, {96..127}; H_A = ln 4.
double nmiFourQuarters(Individual& individual, const Network& network);

// The NMI that a measure type asks for: 0 against `groundTruth`, 2 two halves,
// 3 small and large, 4 four quarters. Type 1 and every other value compute no
// NMI and give nothing.
std::optional<double> nmiForMeasure(int measureType, Individual& individual, const Network& network,
                                    const Partition& groundTruth);

}  // namespace commpare
