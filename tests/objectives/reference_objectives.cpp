// A plain, slow computation of every objective, written from the definitions
// with no shortcut: the fast code is checked against it bit for bit.
#include "reference_objectives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "support/reference_decode.h"

namespace commpare::reference {

namespace {

// A k x k matrix of zeros, indexed [community of the source][community of the target].
std::vector<std::vector<int>> dense(int k) {
    return std::vector<std::vector<int>>(static_cast<std::size_t>(k),
                                         std::vector<int>(static_cast<std::size_t>(k), 0));
}

// Everything the common frame builds: communities, community index of every
// node, link matrix E (integer counts) and T.
struct Frame {
    // The counts are integers, so nothing is rounded before an objective makes its first division.
    int n = 0;
    int k = 0;
    std::vector<std::vector<int>> communities;
    std::vector<int> communityIndexOf;
    // links[c][d] counts list entries from nodes of c to nodes of d. A link inside c that both
    // ends list therefore counts twice in links[c][c].
    std::vector<std::vector<int>> links;
    // The number of list entries in the network, equal to the sum of the whole matrix.
    int total = 0;

    int size(int c) const { return static_cast<int>(communities[c].size()); }
    // Row sum: the entries listed by the members of c, wherever they point. Entries of other
    // communities that name c are not in it.
    int volume(int c) const {
        int sum = 0;
        for (int d = 0; d < k; ++d) {
            sum += links[c][d];
        }
        return sum;
    }
    // The row sum without the diagonal, so volume(c) = links[c][c] + cut(c).
    int cut(int c) const {
        int sum = 0;
        for (int d = 0; d < k; ++d) {
            if (d != c) {
                sum += links[c][d];
            }
        }
        return sum;
    }
};

// Decodes the genes anew on each call and derives the index of each node from the member lists;
// the labels that the decoder also fills are not used here.
Frame buildFrame(const std::vector<int>& genes, const Network& network) {
    Frame f;
    f.n = network.nodeCount();
    std::vector<int> labels;
    f.communities = testing_support::referenceDecode(genes, labels);
    f.k = static_cast<int>(f.communities.size());
    f.communityIndexOf.assign(static_cast<std::size_t>(f.n), 0);
    for (int c = 0; c < f.k; ++c) {
        for (int v : f.communities[c]) {
            f.communityIndexOf[v] = c;
        }
    }
    f.links = dense(f.k);
    for (int v = 0; v < f.n; ++v) {
        f.total += network.degree(v);
        for (int w : network.neighbours(v)) {
            f.links[f.communityIndexOf[v]][f.communityIndexOf[w]] += 1;
        }
    }
    return f;
}

// Sums over the communities the cut over the smaller of the volume and the rest of the entries.
// With total 10, volume 4 and cut 2 a community adds 2.01 / 4.001. A single community holding
// everything has rest 0 and cut 0 and adds 0.01 / 0.001, about 10; the small constant keeps the
// divisor above zero.
double conductance(const Frame& f) {
    double sum = 0.0;
    for (int c = 0; c < f.k; ++c) {
        const int vol = f.volume(c);
        const int smaller = f.total - vol <= vol ? f.total - vol : vol;
        sum += (f.cut(c) + 0.01) / (smaller + 0.001);
    }
    return sum;
}

// The same form as conductance, but the smaller side is measured in nodes and the divisor's
// constant is 0.0001. One community of all nodes adds 0.01 / 0.0001, about 100.
double edgeExpansion(const Frame& f) {
    double sum = 0.0;
    for (int c = 0; c < f.k; ++c) {
        const int s = f.size(c);
        const int smaller = f.n - s <= s ? f.n - s : s;
        sum += (f.cut(c) + 0.01) / (smaller + 0.0001);
    }
    return sum;
}

double cutRatio(const Frame& f) {
    double sum = 0.0;
    for (int c = 0; c < f.k; ++c) {
        const int s = f.size(c);
        // The order of the operations counts, since results are compared bit for bit: 0.0001 is
        // added to n before s is taken away. It also keeps the divisor above zero when s equals n.
        sum += (f.cut(c) + 0.01) / (s * (f.n + 0.0001 - s));
    }
    return sum;
}

// Adds two shares of the cut per community. With total 10, inside 4 and cut 2 these are 2.01 /
// 8.0001 and 2 / 6.
double normalizedCut(const Frame& f) {
    double sum = 0.0;
    for (int c = 0; c < f.k; ++c) {
        const int inside = f.links[c][c];
        const int cut = f.cut(c);
        // A community whose members list nothing would make the second term 0 / 0, so it adds
        // nothing at all.
        if (inside + cut == 0) {
            continue;
        }
        const double first = (cut + 0.01) / (f.total - inside + cut + 0.0001);
        const double second = static_cast<double>(cut) / static_cast<double>(inside + cut);
        // The two terms are added to each other before they join the sum; adding them one after
        // the other could round differently.
        sum += first + second;
    }
    return sum;
}

// One minus the share of ordered node pairs that are linked. A triangle has 6 entries for 3 * 2
// pairs and adds 0; repeated entries or self-links can push the term below 0.
double internalDensity(const Frame& f) {
    double sum = 0.0;
    for (int c = 0; c < f.k; ++c) {
        const std::int64_t s = f.size(c);
        // A single node has no pairs, so the division would be by zero; it counts as fully sparse.
        if (s == 1) {
            sum += 1.0;
        } else {
            sum += 1.0 - static_cast<double>(f.links[c][c]) / static_cast<double>(s * (s - 1));
        }
    }
    return sum;
}

// in(v) and out(v) from v's own neighbour list.
int insideOf(const Frame& f, const Network& network, int v) {
    int in = 0;
    for (int w : network.neighbours(v)) {
        if (f.communityIndexOf[w] == f.communityIndexOf[v]) {
            ++in;
        }
    }
    return in;
}

int outsideOf(const Frame& f, const Network& network, int v) {
    int out = 0;
    for (int w : network.neighbours(v)) {
        if (f.communityIndexOf[w] != f.communityIndexOf[v]) {
            ++out;
        }
    }
    return out;
}

// For each community, the mean over its members of out(v) / degree(v), then the sum of these
// means. A member without links still counts in the size that the mean divides by.
double averageOdf(const Frame& f, const Network& network) {
    double result = 0.0;
    for (int c = 0; c < f.k; ++c) {
        double sum = 0.0;
        for (int v : f.communities[c]) {
            if (network.degree(v) > 0) {  // a node without links adds 0
                sum += static_cast<double>(outsideOf(f, network, v)) /
                       static_cast<double>(network.degree(v));
            }
        }
        result += sum / f.size(c);
    }
    return result;
}

// Takes the largest out(v) / degree(v) of each community and sums these maxima.
double maxOdf(const Frame& f, const Network& network) {
    double result = 0.0;
    for (int c = 0; c < f.k; ++c) {
        double largest = 0.0;
        for (int v : f.communities[c]) {
            const double x = static_cast<double>(outsideOf(f, network, v)) /
                             static_cast<double>(network.degree(v));
            // For a node of degree 0 the ratio is 0.0 / 0.0, not a number, and the comparison is
            // false, so such a node leaves the maximum as it was.
            if (x > largest) {
                largest = x;
            }
        }
        result += largest;
    }
    return result;
}

// Sums the share of members in each community that have fewer than half of their entries inside
// it.
double flakeOdf(const Frame& f, const Network& network) {
    double result = 0.0;
    for (int c = 0; c < f.k; ++c) {
        int count = 0;
        for (int v : f.communities[c]) {
            // The half is an integer division: degree 5 gives 2, so a node with 2 entries inside
            // is not counted. A node of degree 0 or 1 has half 0 and is not counted either.
            if (insideOf(f, network, v) < network.degree(v) / 2) {
                ++count;
            }
        }
        result += static_cast<double>(count) / static_cast<double>(f.size(c));
    }
    return result;
}

// For each community, the mean of (in(v) / size) squared times the number of inside links; the
// result is one minus the sum. For a lone triangle each node has (2 / 3) squared = 4 / 9, times 3
// links gives 4 / 3, so the result is about -1 / 3.
double communityScoreComplement(const Frame& f, const Network& network) {
    std::vector<double> kin(static_cast<std::size_t>(f.n), 0.0);
    std::vector<int> ein(static_cast<std::size_t>(f.k), 0);
    for (int v = 0; v < f.n; ++v) {
        const int c = f.communityIndexOf[v];
        for (int w : network.neighbours(v)) {
            if (f.communityIndexOf[w] == c) {
                kin[v] += 1.0;
                ein[c] += 1;
            }
        }
        // kin[v] holds the count of inside entries up to here and the squared ratio from here on.
        const double ratio = kin[v] / f.size(c);
        kin[v] = ratio * ratio;
    }
    for (int c = 0; c < f.k; ++c) {
        // Halves the entry count, as a link inside is listed from both ends. An odd count,
        // possible with one-sided lists, rounds down: 7 becomes 3.
        ein[c] = ein[c] / 2;
    }
    double score = 0.0;
    for (int c = 0; c < f.k; ++c) {
        double g = 0.0;
        for (int v : f.communities[c]) {
            g += kin[v];
        }
        score += (g / f.size(c)) * ein[c];
    }
    return 1.0 - score;
}

// Modularity from the matrix: e_cc = E[c][c] / T and a_c = vol_c / T, the
// integer row sum over T.
struct ModularitySums {
    // The three sums are kept apart because q is summed from the differences e - a * a; inside -
    // squares may round to other bits.
    double q = 0.0;
    double inside = 0.0;
    double squares = 0.0;
};

// Fills all three sums in one pass; the callers for ids 8, 16 and 17 each take what they need. Two
// equal communities with no link between them give e = a = 0.5 each, so q = 0.5, inside = 1 and
// squares = 0.5.
ModularitySums modularity(const Frame& f) {
    ModularitySums sums;
    for (int c = 0; c < f.k; ++c) {
        const double e = static_cast<double>(f.links[c][c]) / f.total;
        const double a = static_cast<double>(f.volume(c)) / f.total;
        sums.q += e - a * a;
        sums.inside += e;
        sums.squares += a * a;
    }
    return sums;
}

// ln(x!) from the per-call table of L = 10 n running sums, term by term
// beyond it, and 0.0 below 1.
class LnFactorial {
  public:
    // The table covers x = 0 .. 10 n - 1. It is empty for n = 0, which is why the first element is
    // set only after a check.
    explicit LnFactorial(int n) : table_(static_cast<std::size_t>(10) * n) {
        if (!table_.empty()) {
            table_[0] = 0.0;
        }
        for (std::size_t i = 1; i < table_.size(); ++i) {
            table_[i] = table_[i - 1] + std::log(static_cast<double>(i));
        }
    }
    double operator()(std::int64_t x) const {
        if (x < 1) {
            return 0.0;
        }
        if (x < static_cast<std::int64_t>(table_.size())) {
            return table_[static_cast<std::size_t>(x)];
        }
        double sum = 0.0;
        // Adds the logarithms in the same order as the table does, so both ways give the same sum
        // for the same x.
        for (std::int64_t i = 1; i <= x; ++i) {
            sum += std::log(static_cast<double>(i));
        }
        return sum;
    }
    // ln of a over b as ln(a!) - ln((a - b)!) - ln(b!). For a = 4 and b = 2 this is ln 24 - 2 ln 2
    // = ln 6.
    double binomial(std::int64_t a, std::int64_t b) const {
        return (*this)(a) - (*this)(a - b) - (*this)(b);
    }

  private:
    std::vector<double> table_;
};

// Adds a part that depends only on n, m and k to the logarithms of the number of ways to place the
// links inside and between communities, then divides by ln 2 to express the result in bits.
double descriptionLength(const Frame& frame, const Network& network, std::string& messages) {
    const int n = frame.n;
    const int m = network.edgeCount();
    const LnFactorial lnF(n);
    const int k = frame.k;
    const double d0 = 0.5 * k * (k + 1) * std::log(m) + n * std::log(k);
    std::vector<std::vector<int>> e = frame.links;
    for (int c = 0; c < k; ++c) {
        // Works on a copy, so the frame keeps its full counts. Only the diagonal is halved: the
        // loop below reads e[c][j] for j < c alone, which takes each pair of communities once.
        e[c][c] = e[c][c] / 2;
    }
    double a = 0.0;
    for (int c = 0; c < k; ++c) {
        const std::int64_t sc = frame.size(c);
        const std::int64_t p = sc * (sc - 1) / 2;
        // More links than node pairs, as repeated entries can cause, has no binomial. The
        // community reports an error and also loses its terms with the earlier communities; later
        // ones still add their terms with it.
        if (p < e[c][c]) {
            messages += "error";
            continue;
        }
        a += lnF.binomial(p, e[c][c]);
        for (int j = 0; j < c; ++j) {
            // The number of node pairs between j and c, widened before the multiplication so that
            // the product is formed in 64 bits.
            const std::int64_t x = static_cast<std::int64_t>(frame.size(j)) * sc;
            a += lnF.binomial(x, e[c][j]);
        }
    }
    return (a + d0) / lnF(2);
}

// The weighted definitions, term by term. Per node v: the strength s(v), the
// weights of its entries in list order; in(v), those of its entries in its own
// community. T sums s(v) over the nodes in index order; vol_c sums s(v) and
// E[c][c] sums in(v) over the members of c in index order; cut_c = vol_c -
// E[c][c]. Where every link weighs the same both ways (each node's sorted
// (neighbour, weight) pairs equal its sorted (source, weight) pairs), E[c][c]
// instead sums 2 x in+(v) + self(v) over the members in index order: in+(v)
// the weights of v's entries naming a later node of c, self(v) those naming
// v, each in list order. The off-diagonal E[c][d] (description length only, whole-number
// weights) sum their entries' weights. Every halving is the floor of half.
struct WeightedFrame {
    int n = 0;
    int k = 0;
    std::vector<std::vector<int>> communities;
    std::vector<int> communityIndexOf;
    std::vector<double> strength;
    std::vector<double> in;
    std::vector<double> volume;
    std::vector<double> inside;
    std::vector<std::vector<double>> links;
    double total = 0.0;

    int size(int c) const { return static_cast<int>(communities[c].size()); }
    // Taken as a difference, not summed from the entries that leave c: with real weights the two
    // can differ in the last bits.
    double cut(int c) const { return volume[c] - inside[c]; }
    double out(int v) const { return strength[v] - in[v]; }
    // out(v) / s(v), 0 for a node without links.
    double outShare(int v) const { return strength[v] > 0.0 ? out(v) / strength[v] : 0.0; }
};

// Stands in for the integer division by 2 of the unweighted code: 7.0 gives 3.0.
double floorHalf(double x) {
    return std::floor(x / 2);
}

bool weightsBothWays(const Network& network) {
    const int n = network.nodeCount();
    std::vector<std::vector<std::pair<int, double>>> outgoing(static_cast<std::size_t>(n));
    std::vector<std::vector<std::pair<int, double>>> incoming(static_cast<std::size_t>(n));
    for (int v = 0; v < n; ++v) {
        for (int e = network.offsets()[v]; e < network.offsets()[v + 1]; ++e) {
            const int u = network.neighbourList()[e];
            // Such a neighbour has no incoming list to go into, so the answer is false before the
            // index is used.
            if (u < 0 || u >= n) {
                return false;
            }
            outgoing[v].emplace_back(u, network.weightList()[e]);
            incoming[u].emplace_back(v, network.weightList()[e]);
        }
    }
    for (int v = 0; v < n; ++v) {
        std::sort(outgoing[v].begin(), outgoing[v].end());
        std::sort(incoming[v].begin(), incoming[v].end());
        if (outgoing[v] != incoming[v]) {
            return false;
        }
    }
    return true;
}

// Gathers all sums in one pass over the entries in index order. The order is part of the
// definition, as adding doubles in another order can change the last bits. The decoder's labels
// serve directly as community indices.
WeightedFrame buildWeightedFrame(const std::vector<int>& genes, const Network& network) {
    WeightedFrame f;
    f.n = network.nodeCount();
    std::vector<int> labels;
    f.communities = testing_support::referenceDecode(genes, labels);
    f.k = static_cast<int>(f.communities.size());
    f.communityIndexOf = labels;
    f.strength.assign(static_cast<std::size_t>(f.n), 0.0);
    f.in.assign(static_cast<std::size_t>(f.n), 0.0);
    f.volume.assign(static_cast<std::size_t>(f.k), 0.0);
    f.inside.assign(static_cast<std::size_t>(f.k), 0.0);
    f.links.assign(static_cast<std::size_t>(f.k),
                   std::vector<double>(static_cast<std::size_t>(f.k)));
    const std::vector<double>& weights = network.weightList();
    const bool pairForm = weightsBothWays(network);
    for (int v = 0; v < f.n; ++v) {
        const int c = f.communityIndexOf[v];
        double later = 0.0;
        double self = 0.0;
        for (int e = network.offsets()[v]; e < network.offsets()[v + 1]; ++e) {
            const int u = network.neighbourList()[e];
            const int d = f.communityIndexOf[u];
            f.strength[v] += weights[e];
            if (d == c) {
                f.in[v] += weights[e];
                // Counts a link inside the community only from its earlier end. A self-entry goes
                // to self instead, while in(v) takes both kinds.
                if (u > v) {
                    later += weights[e];
                }
            }
            if (u == v) {
                self += weights[e];
            }
            f.links[c][d] += weights[e];
        }
        f.total += f.strength[v];
        f.volume[c] += f.strength[v];
        // In the pair form a link of weight w between nodes 1 and 4 adds 2 w at node 1 and nothing
        // at node 4; otherwise it adds w at each end. The value is the same but the rounding may
        // not be.
        f.inside[c] += pairForm ? 2.0 * later + self : f.in[v];
    }
    return f;
}

// The loop over communities gathers the sums and the second switch turns them into the outcome.
// evaluate has already turned away unknown ids, so the default branch of the loop serves 8, 9, 16
// and 17; id 9 ignores those sums and runs its own loop.
Outcome weightedEvaluate(ObjectiveId id, const std::vector<int>& genes, const Network& network) {
    const WeightedFrame f = buildWeightedFrame(genes, network);
    Outcome outcome;
    double sum = 0.0;
    double q = 0.0;
    double insideShares = 0.0;
    double squares = 0.0;
    for (int c = 0; c < f.k; ++c) {
        const int s = f.size(c);
        const double cut = f.cut(c);
        switch (id) {
            case 1: {
                const double rest = f.total - f.volume[c];
                sum += (cut + 0.01) / ((rest <= f.volume[c] ? rest : f.volume[c]) + 0.001);
                break;
            }
            case 2:
                // Nodes are counted, not weighed, so only the cut differs from the unweighted
                // form.
                sum += (cut + 0.01) / ((f.n - s <= s ? f.n - s : s) + 0.0001);
                break;
            case 3:
                sum += (cut + 0.01) / (s * (f.n + 0.0001 - s));
                break;
            case 4:
                // Skips a community without any weight, where the second share would be 0 / 0.
                if (f.inside[c] + cut != 0.0) {
                    sum += (cut + 0.01) / (f.total - f.inside[c] + cut + 0.0001) +
                           cut / (f.inside[c] + cut);
                }
                break;
            case 5: {
                double fractions = 0.0;
                for (int v : f.communities[c]) {
                    fractions += f.outShare(v);
                }
                sum += fractions / s;
                break;
            }
            case 6: {
                double largest = 0.0;
                for (int v : f.communities[c]) {
                    if (f.outShare(v) > largest) {
                        largest = f.outShare(v);
                    }
                }
                sum += largest;
                break;
            }
            case 7: {
                int count = 0;
                for (int v : f.communities[c]) {
                    count += f.in[v] < floorHalf(f.strength[v]) ? 1 : 0;
                }
                sum += static_cast<double>(count) / s;
                break;
            }
            case 10: {
                double g = 0.0;
                for (int v : f.communities[c]) {
                    // Divides before squaring, as the unweighted code does, so that weights of 1
                    // round alike.
                    g += (f.in[v] / s) * (f.in[v] / s);
                }
                sum += g / s * floorHalf(f.inside[c]);
                break;
            }
            case 11:
                sum += s == 1 ? 1.0 : 1.0 - f.inside[c] / (static_cast<double>(s) * (s - 1.0));
                break;
            default: {
                const double e = f.inside[c] / f.total;
                const double a = f.volume[c] / f.total;
                q += e - a * a;
                insideShares += e;
                squares += a * a;
            }
        }
    }
    switch (id) {
        case 8:
            outcome.value = 1.0 - q;
            break;
        case 9: {
            // Whole-number weights: w parallel links per weight w.
            const LnFactorial lnF(f.n);
            // The total weight takes the place of the edge count in the first term.
            const double d0 = 0.5 * f.k * (f.k + 1) * std::log(f.total) + f.n * std::log(f.k);
            double a = 0.0;
            for (int c = 0; c < f.k; ++c) {
                const std::int64_t sc = f.size(c);
                const auto lcc = static_cast<std::int64_t>(floorHalf(f.inside[c]));
                if (sc * (sc - 1) / 2 < lcc) {
                    outcome.messages += "error";
                    continue;
                }
                a += lnF.binomial(sc * (sc - 1) / 2, lcc);
                for (int j = 0; j < c; ++j) {
                    // The cast drops any fraction, so it keeps the exact value only for
                    // whole-number weights.
                    a += lnF.binomial(f.size(j) * sc, static_cast<std::int64_t>(f.links[c][j]));
                }
            }
            outcome.value = (a + d0) / lnF(2);
            break;
        }
        case 10:
            outcome.value = 1.0 - sum;
            break;
        case 16:
            // Only this id sets qValue; for the others it stays empty.
            outcome.qValue = q;
            outcome.value = 1.0 - insideShares;
            break;
        case 17:
            outcome.value = squares;
            break;
        default:
            outcome.value = sum;
    }
    return outcome;
}

}  // namespace

// Checks the id before looking at the network, so an unknown id gives the same message and value
// 0.0 with or without weights. A weighted network then takes its own path, and the rest goes
// through the integer frame.
Outcome evaluate(ObjectiveId id, const std::vector<int>& genes, const Network& network) {
    Outcome outcome;
    const bool known = (id >= 1 && id <= 11) || id == 16 || id == 17;
    if (!known) {
        outcome.messages = "Error Evaluate Function!\n";
        return outcome;
    }
    if (network.weighted()) {
        return weightedEvaluate(id, genes, network);
    }
    const Frame f = buildFrame(genes, network);
    switch (id) {
        case 1:
            outcome.value = conductance(f);
            break;
        case 2:
            outcome.value = edgeExpansion(f);
            break;
        case 3:
            outcome.value = cutRatio(f);
            break;
        case 4:
            outcome.value = normalizedCut(f);
            break;
        case 5:
            outcome.value = averageOdf(f, network);
            break;
        case 6:
            outcome.value = maxOdf(f, network);
            break;
        case 7:
            outcome.value = flakeOdf(f, network);
            break;
        case 8:
            outcome.value = 1.0 - modularity(f).q;
            break;
        case 9:
            outcome.value = descriptionLength(f, network, outcome.messages);
            break;
        case 10:
            outcome.value = communityScoreComplement(f, network);
            break;
        case 11:
            outcome.value = internalDensity(f);
            break;
        case 16: {
            const ModularitySums sums = modularity(f);
            outcome.qValue = sums.q;
            outcome.value = 1.0 - sums.inside;
            break;
        }
        case 17:
            outcome.value = modularity(f).squares;
            break;
    }
    return outcome;
}

}  // namespace commpare::reference
