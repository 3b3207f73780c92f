#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/network.h"
#include "objectives/objective_id.h"

namespace commpare::reference {

// What one objective call gives: its value, the qValue it stores (id 16
// only) and what it prints.
struct Outcome {
    double value = 0.0;
    std::optional<double> qValue;
    std::string messages;
};

// The objective `id` computed literally: a fresh decoding, the dense k x k
// link matrix, loops in the order of the definitions, ln(x!) from a table of
// 10 n running sums rebuilt on every call and summed term by term beyond it.
// An id outside the table gives 0.0 and "Error Evaluate Function!\n".
// A weighted network's objectives are computed from their weighted definitions
// (weightedEvaluate): every count of entries a sum of weights, the integer
// halvings floors of halves, node counts unchanged.
Outcome evaluate(ObjectiveId id, const std::vector<int>& genes, const Network& network);

}  // namespace commpare::reference
