#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "model/individual.h"
#include "model/network.h"
#include "objectives/log_factorial_table.h"
#include "objectives/objective_id.h"
#include "objectives/partition_statistics.h"
#include "objectives/scores.h"

namespace commpare {

// The shape shared by the thirteen objective functions: the candidate to score
// and the network. Every one returns a value in which smaller is better and
// writes nothing into the candidate.
using ObjectiveFunction = double (*)(const Individual&, const Network&);

// Scores candidates on objective ids. Owns the scratch memory of evaluations,
// reused from one to the next, so that a steady-state evaluation allocates
// nothing, and the table of ln(x!) used by id 9, kept for the whole run.
class ObjectiveEvaluator {
  public:
    explicit ObjectiveEvaluator(MessageSink messages = stdout);
    // As above, with at most `logFactorialCapacity` stored running sums of
    // ln(x!); needing more counts as running out of memory (id 9 then prints
    // "Out of Memory" and sums term by term).
    ObjectiveEvaluator(MessageSink messages, std::size_t logFactorialCapacity);

    // Computes both values from one shared decoding, then stores the first,
    // then the second. An id outside the table prints "Error Evaluate
    // Function!\n" (once per such id) and stores 0.0. Each id prints its own
    // messages, also when both ids are equal.
    void evaluateObjectives(ObjectiveId first, ObjectiveId second, Individual& individual,
                            const Network& network);

    // While `text` is not null, messages are appended to it instead of
    // being written to the stream.
    void captureMessages(std::string* text) { messages_.capture = text; }

    // One objective alone; decodes the candidate itself. An unknown id prints
    // "Error Evaluate Function!\n" and returns 0.0.
    double evaluate(ObjectiveId id, const Individual& individual, const Network& network);
    // One objective of a partition decoded once by the caller.
    double evaluate(ObjectiveId id, const DecodedPartition& partition, const Network& network);

    // The decoding of the latest evaluateObjectives call's candidate, or null
    // when that call decoded nothing (no id named an objective).
    const DecodedPartition* lastDecoding() const { return decodedLast_ ? &decoded_ : nullptr; }

  private:
    MessageSink messages_;
    DecodedPartition decoded_;
    bool decodedLast_ = false;
    PartitionStatistics statistics_;
    LogFactorialTable logFactorials_;
};

// Why an objective cannot score a weighted network, with the adjacency entry
// at fault (-1 when the weights as a whole are), or nothing when it can. Only
// the description length (id 9) refuses weights: it counts links, and reads a
// whole-number weight w as w parallel links, so it needs whole numbers that
// total at most 2^31 - 1 links, as many as an unweighted file can list.
struct WeightRefusal {
    std::int64_t entry = -1;
    std::string reason;
};
std::optional<WeightRefusal> weightRefusal(ObjectiveId id, const Network& network);

// True for the ids 1 to 11, 16 and 17.
bool isKnownObjective(ObjectiveId id);
// The function name of an id ("conductance", ...); "" for an unknown id.
std::string_view objectiveName(ObjectiveId id);

// The thirteen objectives one by one. Each call decodes the candidate and
// prints its messages on standard output; a run scores through its
// ObjectiveEvaluator instead, which shares the work.
double conductance(const Individual& individual, const Network& network);               // id 1
double edgeExpansion(const Individual& individual, const Network& network);             // id 2
double cutRatio(const Individual& individual, const Network& network);                  // id 3
double normalizedCut(const Individual& individual, const Network& network);             // id 4
double averageOdf(const Individual& individual, const Network& network);                // id 5
double maxOdf(const Individual& individual, const Network& network);                    // id 6
double flakeOdf(const Individual& individual, const Network& network);                  // id 7
double modularityComplement(const Individual& individual, const Network& network);      // id 8
double descriptionLength(const Individual& individual, const Network& network);         // id 9
double communityScoreComplement(const Individual& individual, const Network& network);  // id 10
double internalDensity(const Individual& individual, const Network& network);           // id 11
double interEdgeFraction(const Individual& individual, const Network& network);         // id 16
double degreeShareSquares(const Individual& individual, const Network& network);        // id 17

}  // namespace commpare
