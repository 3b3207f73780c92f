// The weight column: read under WeightColumn::Read into a parallel array with
// strengths and a total, refused line by line when a weight cannot weigh a
// link, ignored otherwise; and the warning for links weighted differently in
// their two directions.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/input_error.h"
#include "model/network_reader.h"

namespace commpare {
namespace {

Network weighted(const std::string& text) {
    return parseNetwork(text, "w.txt", WeightColumn::Read);
}

TEST(WeightColumn, ReadsOneWeightPerEntryWithStrengthsAndTotal) {
    // Fast lines, spaced and signed weights, exponents, a carriage return and
    // a last line without its line feed.
    const Network network = weighted("1\t2\t2.5\n1\t3\t 1e1 \r\n2\t1\t+2.5\n3\t1\t10");
    ASSERT_TRUE(network.weighted());
    EXPECT_EQ(network.weightList(), (std::vector<double>{2.5, 10.0, 2.5, 10.0}));
    EXPECT_EQ(network.strengths(), (std::vector<double>{12.5, 2.5, 10.0}));
    EXPECT_EQ(network.totalWeight(), 25.0);
    EXPECT_FALSE(network.wholeWeights());
    EXPECT_EQ(network.neighbourList(), (std::vector<int>{1, 2, 0, 0}));

    EXPECT_TRUE(weighted("1\t2\t3\n2\t1\t3\n").wholeWeights());
    // A total beyond 2^53 holds sums that doubles cannot keep exact.
    EXPECT_FALSE(weighted("1\t2\t9007199254740992\n2\t1\t9007199254740992\n").wholeWeights());
}

TEST(WeightColumn, IgnoredWithoutTheOptionAndCostsNothing) {
    const Network network = parseNetwork("1\t2\t0\n2\t1\tnan\n", "w.txt");
    EXPECT_FALSE(network.weighted());
    EXPECT_TRUE(network.weightList().empty());
    EXPECT_TRUE(network.strengths().empty());
}

TEST(WeightColumn, ReadInPiecesAsWhole) {
    const std::string text = "1\t2\t0.25\n1\t3\t4\r\n2\t1\t0.25\n3\t1\t4\n";
    for (std::size_t step = 1; step <= 5; ++step) {
        NetworkTextReader reader("w.txt", WeightColumn::Read);
        for (std::size_t from = 0; from < text.size(); from += step) {
            reader.feed(std::string_view(text).substr(from, step));
        }
        EXPECT_EQ(reader.finish().weightList(), weighted(text).weightList()) << "step " << step;
    }
}

TEST(WeightColumn, EveryBadWeightNamesFileLineAndFault) {
    const struct {
        const char* what;
        const char* line2;
        const char* message;
    } cases[] = {
        {"missing", "2\t1",
         "w.txt:2: no weight: expected 'node<TAB>neighbour<TAB>weight' under --weights"},
        {"empty", "2\t1\t ",
         "w.txt:2: the weight field is empty; expected 'node<TAB>neighbour<TAB>weight'"},
        {"zero", "2\t1\t0.0",
         "w.txt:2: weight '0.0' is not above 0; weights must be finite numbers above 0"},
        {"negative", "2\t1\t-3",
         "w.txt:2: weight '-3' is not above 0; weights must be finite numbers above 0"},
        {"not a number", "2\t1\tNaN",
         "w.txt:2: weight 'NaN' is not a finite number; weights must be finite numbers above 0"},
        {"infinite", "2\t1\tinfinity",
         "w.txt:2: weight 'infinity' is not a finite number; weights must be finite numbers "
         "above 0"},
        {"beyond the doubles", "2\t1\t1e999",
         "w.txt:2: weight '1e999' is too large for a double; weights must be finite numbers "
         "above 0"},
        {"below the doubles", "2\t1\t1e-999",
         "w.txt:2: weight '1e-999' is too small for a double and reads as 0; weights must be "
         "finite numbers above 0"},
        {"text", "2\t1\theavy", "w.txt:2: the weight field 'heavy' is not a number"},
        {"text after the number", "2\t1\t2kg", "w.txt:2: the weight field '2kg' is not a number"},
        {"a fourth column", "2\t1\t2\t3", "w.txt:2: the weight field '2\\x093' is not a number"},
        {"two signs", "2\t1\t+-2", "w.txt:2: the weight field '+-2' is not a number"},
    };
    for (const auto& c : cases) {
        for (const char* end : {"\n", ""}) {
            try {
                weighted(std::string("1\t2\t1\n") + c.line2 + end);
                ADD_FAILURE() << c.what << ": accepted";
            } catch (const InputError& error) {
                EXPECT_EQ(std::string(error.what()), c.message) << c.what;
            }
        }
    }
}

TEST(WeightAsymmetry, WarnsOnceWithTheCountAndTheFirstLink) {
    const struct {
        const char* what;
        const char* text;
        const char* warning;  // "" for none
    } cases[] = {
        {"same weight both ways", "1\t2\t2\n2\t1\t2\n", ""},
        {"repeated entries, weights in another order", "1\t2\t1\n1\t2\t3\n2\t1\t3\n2\t1\t1\n", ""},
        {"one link", "1\t2\t2\n1\t3\t1\n2\t1\t2\n3\t1\t0.5\n",
         "w.txt: 1 link has a different weight in each direction (first: line 2, node 1 lists 3 "
         "with weight 1, line 4 lists it back with weight 0.5); each direction counts its own "
         "weight"},
        {"two links, the first by line", "1\t3\t1\n1\t2\t4\n2\t1\t5\n3\t1\t2\n",
         "w.txt: 2 links have a different weight in each direction (first: line 1, node 1 lists "
         "3 with weight 1, line 4 lists it back with weight 2); each direction counts its own "
         "weight"},
        {"one-way entries are the other warning's", "1\t2\t2\n2\t1\t2\n2\t1\t7\n", ""},
    };
    for (const auto& c : cases) {
        const auto warning = weightAsymmetryWarning(weighted(c.text), "w.txt");
        EXPECT_EQ(warning.value_or(""), c.warning) << c.what;
    }
    EXPECT_FALSE(weightAsymmetryWarning(parseNetwork("1\t2\t1\n2\t1\t2\n", "w.txt"), "w.txt"));
}

// The network's own check (weightsBothWays, which lets it keep one weight
// per link) and the reader's warning decide the same: on a network that
// lists every link as often both ways, the weights match both ways exactly
// when the warning stays silent. Random multigraphs with repeated links,
// self-loops, repeated links whose weights differ, and now and then one
// entry's weight changed or one entry dropped.
TEST(WeightAsymmetry, TheWarningAndTheNetworksCheckAgreeOnRandomMultigraphs) {
    std::mt19937 random(17);
    const double choices[] = {1.0, 2.0, 0.5, 3.0};
    int symmetric = 0;
    int warned = 0;
    for (int t = 0; t < 3000; ++t) {
        const int n = 2 + static_cast<int>(random() % 8);
        std::vector<std::vector<std::pair<int, double>>> rows(static_cast<std::size_t>(n));
        const int links = 1 + static_cast<int>(random() % 12);
        for (int l = 0; l < links; ++l) {
            const int u = static_cast<int>(random() % n);
            const int v = random() % 4 == 0 ? u : static_cast<int>(random() % n);
            const double w = choices[random() % 4];
            rows[u].emplace_back(v, w);
            if (u != v) {
                rows[v].emplace_back(u, w);
            }
        }
        for (int v = 0; v < n; ++v) {  // every node listed, as the format asks
            if (rows[v].empty()) {
                const int u = (v + 1) % n;
                rows[v].emplace_back(u, 1.0);
                rows[u].emplace_back(v, 1.0);
            }
        }
        const int change = static_cast<int>(random() % 4);
        const int at = static_cast<int>(random() % n);
        if (change == 1) {
            rows[at].front().second = choices[random() % 4];
        } else if (change == 2 && rows[at].size() > 1) {
            rows[at].pop_back();
        }
        std::string text;
        for (int v = 0; v < n; ++v) {
            std::shuffle(rows[v].begin(), rows[v].end(), random);
            for (const auto& [u, w] : rows[v]) {
                text += std::to_string(v + 1) + "\t" + std::to_string(u + 1) + "\t" +
                        std::to_string(w) + "\n";
            }
        }
        const Network network = weighted(text);
        const bool warning = weightAsymmetryWarning(network, "w.txt").has_value();
        if (network.symmetric()) {
            ++symmetric;
            warned += warning ? 1 : 0;
            ASSERT_EQ(network.weightsBothWays(), !warning) << text;
        } else {
            ASSERT_FALSE(network.weightsBothWays()) << text;
        }
    }
    // Both outcomes came up often.
    EXPECT_GT(warned, 100);
    EXPECT_GT(symmetric - warned, 100);
}

}  // namespace
}  // namespace commpare
