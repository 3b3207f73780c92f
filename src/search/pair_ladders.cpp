/*
 * Builds ladders of partitions out of a given one and appends each level to the caller's list,
 * with labels renumbered by first node. Both ladders start from totalsOf, which sums the size,
 * volume and inner weight of each community. mergeLadder goes coarser: it keeps joining the linked
 * pair that changes a weighted blend of two objectives least, using a heap whose outdated entries
 * are recognised by version numbers. cutOffLadder instead starts from one group and separates
 * communities from it one at a time, those with the smallest share of outgoing weight first.
 * Objectives are sums of communityTerm over communities, so a join can be priced from three terms.
 */
#include "search/pair_ladders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <tuple>

#include "model/decoded_partition.h"

namespace commpare {

// One community's part of an objective. mergeLadder prefers smaller sums, so the terms of cases 8,
// 9 and 10 are negated. An id without a case gives 0 and so has no say in which pair is joined.
double communityTerm(ObjectiveId id, const CommunityTotals& c, const LadderScale& scale) {
    const double cut = c.volume - c.inside;
    const double total = scale.total;
    switch (id) {
        case 1:
            // The small constants keep the quotient finite when one side is empty: for a community
            // holding the whole network the cut is 0 and the minimum is 0, which gives 0.01 /
            // 0.001 = 10.
            return (cut + 0.01) / (std::min(c.volume, total - c.volume) + 0.001);
        case 2:
            return (cut + 0.01) / (std::min(c.size, scale.nodes - c.size) + 0.0001);
        case 3:
            return (cut + 0.01) / (c.size * (scale.nodes + 0.0001 - c.size));
        case 4:
            return (cut + 0.01) / (total - c.inside + cut + 0.0001) +
                   (c.volume > 0 ? cut / c.volume : 0.0);
        case 5:
        case 6:
        case 7:
            return c.volume > 0 ? cut / c.volume : 0.0;
        case 8:
        case 9:
            // With inside 4, volume 6 and total 20 this is -(0.2 - 0.09) = -0.11.
            return -(c.inside / total - (c.volume / total) * (c.volume / total));
        case 10: {
            if (c.size <= 0) {
                return 0.0;
            }
            // Inside counts each link from both ends, so a linked pair of nodes has 2 / 4 = 0.5
            // here and a term of -0.25 * 2 / 2 = -0.25.
            const double meanShare = c.inside / (c.size * c.size);
            return -meanShare * meanShare * c.inside / 2;
        }
        case 11:
            // A single node would divide by zero and gets the worst value, 1. An unweighted
            // triangle has inside 6 and size 3, so 1 - 6 / 6 = 0.
            return c.size <= 1 ? 1.0 : 1.0 - c.inside / (c.size * (c.size - 1));
        case 16:
            return cut / total;
        case 17:
            // This term works against joins, most of all between large communities: two shares of
            // 0.5 go from 0.25 + 0.25 to 1.
            return (c.volume / total) * (c.volume / total);
        default:
            return 0.0;
    }
}

namespace {

double entryWeight(const Network& links, std::size_t entry) {
    return links.weighted() ? links.weightList()[entry] : 1.0;
}

// Labels 0 .. k - 1 in order of first node, through `labelOf`.
template <typename LabelOf>
std::vector<int> numberedByFirstNode(int nodes, LabelOf labelOf, std::vector<int>& map) {
    // The labels from labelOf may have gaps, and cutOffLadder also passes one that lies just above
    // its input labels.
    std::vector<int> out(static_cast<std::size_t>(nodes));
    for (int v = 0; v < nodes; ++v) {
        out[static_cast<std::size_t>(v)] = labelOf(v);
    }
    numberByFirstNode(out, map);
    return out;
}

struct Totals {
    std::vector<CommunityTotals> communities;
    LadderScale scale;
};

// Labels must lie in 0 .. labelCount - 1, as they index the totals directly. A link is met from
// both ends, so one inside a community adds twice its weight to both volume and inside, and volume
// - inside is the weight leaving it.
Totals totalsOf(const Network& links, std::span<const int> labels, int labelCount) {
    Totals totals;
    totals.communities.assign(static_cast<std::size_t>(labelCount), CommunityTotals{});
    totals.scale.nodes = links.nodeCount();
    const auto& offsets = links.offsets();
    const auto& neighbours = links.neighbourList();
    for (int v = 0; v < links.nodeCount(); ++v) {
        CommunityTotals& c = totals.communities[static_cast<std::size_t>(labels[v])];
        c.size += 1;
        for (auto e = static_cast<std::size_t>(offsets[v]);
             e < static_cast<std::size_t>(offsets[v + 1]); ++e) {
            const double w = entryWeight(links, e);
            c.volume += w;
            if (labels[neighbours[e]] == labels[v]) {
                c.inside += w;
            }
        }
        totals.scale.total += links.weighted() ? links.strength(v) : links.degree(v);
    }
    return totals;
}

// The weight between is that seen from one side, hence the doubling. Two single nodes with one
// link have volume 1 and inside 0 each; joined they have volume 2 and inside 2, so nothing leaves.
CommunityTotals joined(const CommunityTotals& a, const CommunityTotals& b, double between) {
    return {a.size + b.size, a.volume + b.volume, a.inside + b.inside + 2 * between};
}

struct Candidate {
    double change;
    std::uint64_t order;
    int first;
    int second;
    std::uint32_t firstVersion;
    std::uint32_t secondVersion;
    // The smallest change first; of equal changes the pair found first.
    bool operator<(const Candidate& other) const {
        // The standard heap functions keep the largest element on top, so the comparison is
        // reversed.
        return std::tie(change, order) > std::tie(other.change, other.order);
    }
};

}  // namespace

void mergeLadder(const Network& links, std::span<const int> labels, ObjectiveId first,
                 ObjectiveId second, double weight, const LadderSettings& settings,
                 std::vector<std::vector<int>>& out) {
    const int nodes = links.nodeCount();
    // Without nodes there would be no largest label to read below.
    if (nodes == 0) {
        return;
    }
    const int labelCount = *std::max_element(labels.begin(), labels.end()) + 1;
    Totals totals = totalsOf(links, labels, labelCount);
    auto& community = totals.communities;
    const LadderScale scale = totals.scale;
    if (scale.total <= 0) {
        return;
    }

    // The weight between each linked pair of communities, from either side.
    std::vector<std::vector<std::pair<int, double>>> between(static_cast<std::size_t>(labelCount));
    {
        std::vector<std::tuple<int, int, double>> entries;
        const auto& offsets = links.offsets();
        const auto& neighbours = links.neighbourList();
        for (int v = 0; v < nodes; ++v) {
            for (auto e = static_cast<std::size_t>(offsets[v]);
                 e < static_cast<std::size_t>(offsets[v + 1]); ++e) {
                const int c = labels[v];
                const int d = labels[neighbours[e]];
                if (c != d) {
                    entries.emplace_back(c, d, entryWeight(links, e));
                }
            }
        }
        std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) {
            return std::tie(std::get<0>(x), std::get<1>(x)) <
                   std::tie(std::get<0>(y), std::get<1>(y));
        });
        for (std::size_t i = 0; i < entries.size();) {
            const auto [c, d, w] = entries[i];
            double sum = 0;
            for (;
                 i < entries.size() && std::get<0>(entries[i]) == c && std::get<1>(entries[i]) == d;
                 ++i) {
                sum += std::get<2>(entries[i]);
            }
            (void)w;
            between[static_cast<std::size_t>(c)].emplace_back(d, sum);
        }
    }

    auto sumOf = [&](ObjectiveId id) {
        double sum = 0;
        for (const auto& c : community) {
            sum += communityTerm(id, c, scale);
        }
        return sum;
    };
    // The distance between an objective's sum at the start and its value for one all-embracing
    // community. Dividing by it puts two objectives of different size on a common scale; a zero or
    // non-finite distance falls back to 1.
    auto spanOf = [&](ObjectiveId id) {
        const double whole = communityTerm(id, {scale.nodes, scale.total, scale.total}, scale);
        const double span = std::abs(sumOf(id) - whole);
        return span > 0 && std::isfinite(span) ? span : 1.0;
    };
    // Computed once, before any join, because sumOf reads the live totals and changes can only be
    // compared under fixed shares. A weight of 0.25 with spans 0.5 and 10 gives shares 0.5 and
    // 0.075.
    const double firstShare = weight / spanOf(first);
    const double secondShare = (1 - weight) / spanOf(second);
    // Only the two joined communities' terms change, so the difference needs no sum over the
    // others. It may be positive: the loop below takes the least bad join too and goes on until no
    // linked pair is left.
    auto changeOf = [&](int c, int d, double w) {
        const CommunityTotals& a = community[static_cast<std::size_t>(c)];
        const CommunityTotals& b = community[static_cast<std::size_t>(d)];
        const CommunityTotals both = joined(a, b, w);
        auto change = [&](ObjectiveId id) {
            return communityTerm(id, both, scale) - communityTerm(id, a, scale) -
                   communityTerm(id, b, scale);
        };
        return firstShare * change(first) + secondShare * change(second);
    };

    std::vector<int> parent(static_cast<std::size_t>(labelCount));
    std::iota(parent.begin(), parent.end(), 0);
    // The community that now holds c. Each step points c at its grandparent, which shortens the
    // path for later calls.
    auto find = [&](int c) {
        while (parent[static_cast<std::size_t>(c)] != c) {
            parent[static_cast<std::size_t>(c)] =
                parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(c)])];
            c = parent[static_cast<std::size_t>(c)];
        }
        return c;
    };
    std::vector<std::uint32_t> version(static_cast<std::size_t>(labelCount), 0);
    // A heap of candidate joins; an entry goes stale when either community
    // changes. When stale entries outnumber the live pairs the heap is
    // swept, so it never holds more than about twice the community graph's
    // links (a community that keeps joining would otherwise leave a
    // quadratic trail).
    std::vector<Candidate> queue;
    std::uint64_t order = 0;
    std::size_t listed = 0;  // entries in the lists of live communities
    for (int c = 0; c < labelCount; ++c) {
        listed += between[static_cast<std::size_t>(c)].size();
        for (const auto& [d, w] : between[static_cast<std::size_t>(c)]) {
            if (c < d) {
                queue.push_back({changeOf(c, d, w), order++, c, d, 0, 0});
            }
        }
    }
    std::make_heap(queue.begin(), queue.end());
    // A swallowed community is recognised by no longer being its own root, a grown one by its
    // version. Neighbours of a join keep their version, since their own totals are unchanged and
    // their other entries stay valid.
    auto stale = [&](const Candidate& entry) {
        return find(entry.first) != entry.first || find(entry.second) != entry.second ||
               version[static_cast<std::size_t>(entry.first)] != entry.firstVersion ||
               version[static_cast<std::size_t>(entry.second)] != entry.secondVersion;
    };

    std::vector<int> renumbering;
    auto record = [&]() {
        out.push_back(numberedByFirstNode(
            nodes, [&](int v) { return find(labels[v]); }, renumbering));
    };
    int count = labelCount;
    int lastKept = count;
    bool keptLast = true;
    std::vector<double> gathered(static_cast<std::size_t>(labelCount), 0.0);
    std::vector<int> touched;
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end());
        const Candidate top = queue.back();
        queue.pop_back();
        if (stale(top)) {
            continue;
        }
        // Join the shorter list into the longer one.
        int keep = top.first;
        int gone = top.second;
        if (between[static_cast<std::size_t>(keep)].size() <
            between[static_cast<std::size_t>(gone)].size()) {
            std::swap(keep, gone);
        }
        double link = 0;
        touched.clear();
        for (int side : {keep, gone}) {
            for (const auto& [x, w] : between[static_cast<std::size_t>(side)]) {
                // Lists are not rewritten when a neighbour is swallowed, so they may name old
                // communities. Looking up the root here adds up entries that have since become one
                // community.
                const int r = find(x);
                if (r == keep || r == gone) {
                    // Both lists hold the weight between the two, so only one side is counted;
                    // joined doubles it.
                    if (side == keep) {
                        link += w;
                    }
                    continue;
                }
                // A zero sum marks a community not met yet in this join, which is why each slot
                // used is reset below.
                if (gathered[static_cast<std::size_t>(r)] == 0.0) {
                    touched.push_back(r);
                }
                gathered[static_cast<std::size_t>(r)] += w;
            }
        }
        community[static_cast<std::size_t>(keep)] =
            joined(community[static_cast<std::size_t>(keep)],
                   community[static_cast<std::size_t>(gone)], link);
        parent[static_cast<std::size_t>(gone)] = keep;
        ++version[static_cast<std::size_t>(keep)];
        // Order numbers settle equal changes, so the new candidates get theirs by ascending label
        // and not by which list was read first.
        std::sort(touched.begin(), touched.end());
        auto& list = between[static_cast<std::size_t>(keep)];
        const std::size_t oldKeepSize = list.size();
        list.clear();
        for (int r : touched) {
            list.emplace_back(r, gathered[static_cast<std::size_t>(r)]);
            gathered[static_cast<std::size_t>(r)] = 0.0;
        }
        listed -= between[static_cast<std::size_t>(gone)].size();
        between[static_cast<std::size_t>(gone)] = {};
        listed = listed - oldKeepSize + list.size();
        for (const auto& [r, w] : list) {
            queue.push_back({changeOf(keep, r, w), order++, keep, r,
                             version[static_cast<std::size_t>(keep)],
                             version[static_cast<std::size_t>(r)]});
            std::push_heap(queue.begin(), queue.end());
        }
        // Each live pair is listed at least twice but has one valid entry, so a sweep leaves at
        // most listed / 2. With 500 listed it runs above 2,024 entries and leaves at most 250.
        if (queue.size() > 2 * listed + 1024) {
            std::erase_if(queue, stale);
            std::make_heap(queue.begin(), queue.end());
        }
        --count;
        keptLast = false;
        // Small counts are all recorded; above that, a level must be smaller than the last one
        // kept by the ratio. With a ratio of 2 and 1,000 kept last, the next is at 500.
        if (count <= settings.everyLevelUpTo || count * settings.levelRatio <= lastKept) {
            record();
            lastKept = count;
            keptLast = true;
        }
    }
    // The coarsest level is recorded even if the spacing skipped it. Without any join nothing is
    // appended, as the starting partition is not a level.
    if (!keptLast) {
        record();
    }
}

// Level t separates the first t + 1 communities in the order below and puts everything else under
// one label, so each level refines the one before.
void cutOffLadder(const Network& links, std::span<const int> labels, int count,
                  std::vector<std::vector<int>>& out) {
    const int nodes = links.nodeCount();
    if (nodes == 0 || count <= 0) {
        return;
    }
    const int labelCount = *std::max_element(labels.begin(), labels.end()) + 1;
    const Totals totals = totalsOf(links, labels, labelCount);
    const auto& community = totals.communities;
    // The community of largest volume is never separated; of equal ones the lowest label counts as
    // largest.
    int largest = 0;
    for (int c = 1; c < labelCount; ++c) {
        if (community[static_cast<std::size_t>(c)].volume >
            community[static_cast<std::size_t>(largest)].volume) {
            largest = c;
        }
    }
    std::vector<int> order;
    for (int c = 0; c < labelCount; ++c) {
        // Communities without volume stay in the rest, as share divides by the volume.
        if (c != largest && community[static_cast<std::size_t>(c)].volume > 0) {
            order.push_back(c);
        }
    }
    auto share = [&](int c) {
        const CommunityTotals& t = community[static_cast<std::size_t>(c)];
        return (t.volume - t.inside) / t.volume;
    };
    // Shares 0.1, 0.4 and 0.2 for communities 0, 1 and 2 give the order 0, 2, 1, so a count of 2
    // yields the levels {0} and {0, 2}, each beside the rest. Equal shares stay in label order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return share(a) < share(b); });
    std::vector<char> taken(static_cast<std::size_t>(labelCount), 0);
    std::vector<int> renumbering;
    const int rest = labelCount;  // the label of everything not taken
    for (int t = 0; t < std::min<int>(count, static_cast<int>(order.size())); ++t) {
        taken[static_cast<std::size_t>(order[static_cast<std::size_t>(t)])] = 1;
        out.push_back(numberedByFirstNode(
            nodes,
            [&](int v) { return taken[static_cast<std::size_t>(labels[v])] ? labels[v] : rest; },
            renumbering));
    }
}

}  // namespace commpare
