/*
 * Scores a candidate partition of a network on objectives chosen by id. Each id is looked up in
 * the objective table, the candidate's genes are decoded into communities, the statistics that the
 * table row asks for are computed, and the row's score function reads them through ScoreInputs.
 * Decoding, statistics and the ln(x!) table are evaluator members that later calls overwrite or
 * reuse, so statistics must be computed before a score runs and concurrent calls need separate
 * evaluators. The free functions wrap this for single calls, while weightRefusal checks a
 * network's weights against an objective's demands.
 */
#include <algorithm>
#include <charconv>
#include <cmath>

#include "objectives/objective_table.h"
#include "objectives/objectives.h"

namespace commpare {

namespace {

constexpr const char* kUnknownObjectiveMessage = "Error Evaluate Function!\n";

}  // namespace

ObjectiveEvaluator::ObjectiveEvaluator(MessageSink messages) : messages_{messages} {}

ObjectiveEvaluator::ObjectiveEvaluator(MessageSink messages, std::size_t logFactorialCapacity)
    : messages_{messages}, logFactorials_(logFactorialCapacity) {}

void ObjectiveEvaluator::evaluateObjectives(ObjectiveId first, ObjectiveId second,
                                            Individual& individual, const Network& network) {
    const ObjectiveEntry* entries[] = {findObjective(first), findObjective(second)};
    bool anyKnown = false;
    RowNeeds needs = RowNeeds::communityCounts;
    for (const ObjectiveEntry* entry : entries) {
        if (entry != nullptr) {
            anyKnown = true;
            // The larger enumerator wins, so a RowNeeds value that asks for more must compare
            // greater. Ids 5 and 9 together take the earlierPairs pass, which also fills the
            // per-node counts id 5 reads.
            needs = std::max(needs, entry->rowNeeds);
        }
    }
    // One decoding and one pass serve both objectives.
    decodedLast_ = anyKnown;
    if (anyKnown) {
        decodeGenes(individual.genes(), decoded_);
        statistics_.compute(decoded_, network, needs);
    }
    ScoreInputs inputs{statistics_, network, logFactorials_, messages_};
    double values[2];
    for (int i = 0; i < 2; ++i) {
        // With neither id known the statistics still hold an earlier candidate's numbers, but no
        // score runs to read them.
        if (entries[i] == nullptr) {
            messages_.put(kUnknownObjectiveMessage);
            values[i] = 0.0;
        } else {
            values[i] = entries[i]->score(inputs);
        }
    }
    individual.setFirstObjectiveValue(values[0]);
    individual.setSecondObjectiveValue(values[1]);
}

double ObjectiveEvaluator::evaluate(ObjectiveId id, const Individual& individual,
                                    const Network& network) {
    // Looked up before decoding, so an unknown id leaves decoded_, and what lastDecoding()
    // reports, as they were.
    if (findObjective(id) == nullptr) {
        messages_.put(kUnknownObjectiveMessage);
        return 0.0;
    }
    decodeGenes(individual.genes(), decoded_);
    // decoded_ now holds this candidate, no longer that of the latest evaluateObjectives call, so
    // lastDecoding() has to return null.
    decodedLast_ = false;
    return evaluate(id, decoded_, network);
}

double ObjectiveEvaluator::evaluate(ObjectiveId id, const DecodedPartition& partition,
                                    const Network& network) {
    const ObjectiveEntry* entry = findObjective(id);
    if (entry == nullptr) {
        messages_.put(kUnknownObjectiveMessage);
        return 0.0;
    }
    // The statistics keep a pointer to the partition, so it must stay alive until the score has
    // returned.
    statistics_.compute(partition, network, entry->rowNeeds);
    ScoreInputs inputs{statistics_, network, logFactorials_, messages_};
    return entry->score(inputs);
}

namespace {

// A standalone call: its own scratch memory and ln(x!) table, messages on
// standard output.
double evaluateAlone(ObjectiveId id, const Individual& individual, const Network& network) {
    ObjectiveEvaluator evaluator(stdout);
    return evaluator.evaluate(id, individual, network);
}

}  // namespace

// The literal ids here and below must match the table rows; they jump from 11 to 16.
double conductance(const Individual& i, const Network& n) {
    return evaluateAlone(1, i, n);
}
double edgeExpansion(const Individual& i, const Network& n) {
    return evaluateAlone(2, i, n);
}
double cutRatio(const Individual& i, const Network& n) {
    return evaluateAlone(3, i, n);
}
double normalizedCut(const Individual& i, const Network& n) {
    return evaluateAlone(4, i, n);
}
double averageOdf(const Individual& i, const Network& n) {
    return evaluateAlone(5, i, n);
}
double maxOdf(const Individual& i, const Network& n) {
    return evaluateAlone(6, i, n);
}
double flakeOdf(const Individual& i, const Network& n) {
    return evaluateAlone(7, i, n);
}
double modularityComplement(const Individual& i, const Network& n) {
    return evaluateAlone(8, i, n);
}
double descriptionLength(const Individual& i, const Network& n) {
    return evaluateAlone(9, i, n);
}
double communityScoreComplement(const Individual& i, const Network& n) {
    return evaluateAlone(10, i, n);
}
double internalDensity(const Individual& i, const Network& n) {
    return evaluateAlone(11, i, n);
}
double interEdgeFraction(const Individual& i, const Network& n) {
    return evaluateAlone(16, i, n);
}
double degreeShareSquares(const Individual& i, const Network& n) {
    return evaluateAlone(17, i, n);
}

}  // namespace commpare

namespace commpare {

std::optional<WeightRefusal> weightRefusal(ObjectiveId id, const Network& network) {
    if (id != 9 || !network.weighted()) {
        return std::nullopt;
    }
    const std::vector<double>& weights = network.weightList();
    for (std::size_t e = 0; e < weights.size(); ++e) {
        // A weight of 2.5 has floor 2 and is refused with its index; 3.0 passes. NaN differs even
        // from itself, so it is refused here too, while infinity equals its floor and passes this
        // test.
        if (std::floor(weights[e]) != weights[e]) {
            char shown[32];
            // to_chars writes no terminating zero, so the text ends at the returned pointer. The
            // shortest form of a double takes at most 24 characters, which fits.
            const auto end = std::to_chars(shown, shown + sizeof shown, weights[e]).ptr;
            return WeightRefusal{
                static_cast<std::int64_t>(e),
                "weight " + std::string(shown, end) +
                    " is not a whole number; the description length (objective 9) counts links "
                    "and reads a weight w as w parallel links, so it needs whole-number weights"};
        }
    }
    // A total of exactly 2147483647 still passes. The bound lets the weight sums between
    // communities be stored as int.
    if (!(network.totalWeight() <= 2147483647.0)) {  // a total that is not a number too
        return WeightRefusal{-1,
                             "the weights total more than 2147483647 links; the description "
                             "length (objective 9) reads a weight w as w parallel links and "
                             "counts at most 2147483647 of them, as many as a file can list"};
    }
    return std::nullopt;
}

}  // namespace commpare
