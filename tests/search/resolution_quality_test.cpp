#include <gtest/gtest.h>

#include <vector>

#include "community/leiden.h"
#include "model/individual.h"
#include "objectives/objectives.h"
#include "search/guided_operators.h"
#include "support/grouped_network.h"

namespace commpare {
namespace {

// The Leiden optimiser's Q_γ agrees with the objectives the search scores:
// id 8 is 1 - Q, ids 16 and 17 are 1 - I and S. Their partition is the
// connected parts of the labels, as genes encode it.
TEST(ResolutionQuality, MatchesModularityAndTheResolutionPair) {
    RandomSource random(5);
    const std::vector<Network> networks = testing_support::mixedGroupedNetworks(random);
    for (const Network& network : networks) {
        const int n = network.nodeCount();
        for (int t = 0; t < 10; ++t) {
            std::vector<int> labels(static_cast<std::size_t>(n));
            const int k = 1 + random.rand() % n;
            for (int& label : labels) {
                label = random.rand() % k;
            }
            GuidedWorkspace workspace;
            Individual individual;
            encodePartition(network, labels, individual.mutableGenes(), workspace);
            DecodedPartition decoded;
            decodeGenes(individual.genes(), decoded);
            ObjectiveEvaluator evaluator(MessageSink(nullptr, nullptr));
            evaluator.evaluateObjectives(8, 16, individual, network);
            const double q = resolutionQuality(network, decoded.labels, 1.0);
            EXPECT_NEAR(q, 1.0 - individual.firstObjectiveValue(), 1e-12);
            evaluator.evaluateObjectives(16, 17, individual, network);
            for (const double gamma : {0.5, 2.0}) {
                EXPECT_NEAR(resolutionQuality(network, decoded.labels, gamma),
                            1.0 - individual.firstObjectiveValue() -
                                gamma * individual.secondObjectiveValue(),
                            1e-12);
            }
        }
    }
}

}  // namespace
}  // namespace commpare
