#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

namespace commpare {

// Asks for the memory of the visits to come, in four steps: where the fourth
// node ahead's links start, those links for the third, the labels of the
// second's ends, and, for the next one's ends, each of `cells` at the end's
// label (-1: no such node). On a large network a visit waits mostly for that
// memory, scattered over the network; the nodes to visit next are known (a
// queue's head, or a drawn order), so it is fetched ahead. The rows are a
// compressed adjacency: node v's links are rowEntries[rowStarts[v] ..
// rowStarts[v + 1]).
//
// Always inlined: GCC (12) finds a function that only prefetches free of
// effects and drops the calls to it that it has not inlined yet, which it
// did to every call of the lambda this once was (objdump showed no prefetch
// instruction at all).
template <typename... Cell>
struct FetchAhead {
    const int* rowStarts;
    const int* rowEntries;
    const int* labels;
    std::tuple<const Cell*...> cells;

    [[gnu::always_inline]] void operator()(int first, int second, int third, int fourth) const {
        if (fourth >= 0) {
            __builtin_prefetch(rowStarts + fourth);
        }
        if (third >= 0) {
            __builtin_prefetch(rowEntries + rowStarts[third]);
        }
        if (second >= 0) {
            for (int e = rowStarts[second]; e < rowStarts[second + 1]; ++e) {
                __builtin_prefetch(labels + rowEntries[e]);
            }
        }
        if (first >= 0) {
            for (int e = rowStarts[first]; e < rowStarts[first + 1]; ++e) {
                fetchCells(labels[rowEntries[e]], std::index_sequence_for<Cell...>{});
            }
        }
    }

  private:
    template <std::size_t... I>
    [[gnu::always_inline]] void fetchCells(int label, std::index_sequence<I...>) const {
        (__builtin_prefetch(std::get<I>(cells) + label), ...);
    }
};

}  // namespace commpare
