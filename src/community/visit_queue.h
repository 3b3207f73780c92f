#pragma once

#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

namespace commpare {

// The memory of a VisitQueue, kept from one run to the next.
struct VisitQueueMemory {
    std::vector<int> places;             // the ring
    std::vector<unsigned char> waiting;  // per node, whether it is in the ring

    // Every node waits, in `order`.
    void start(std::span<const int> order) {
        places.assign(order.begin(), order.end());
        waiting.assign(order.size(), 1);
    }
};

// The nodes 0 .. n - 1 waiting for a visit, first in, first out, each at
// most once: a ring of n places. Label propagation and the optimiser's local
// moving visit their nodes from it; a visited node that moves pushes those
// of its neighbours that are not waiting and not in its new group.
// ahead(k) tells the prefetcher the visits to come.
//
// A view over `memory` for one run, meant to live in a local variable: the
// compiler then keeps the head and the count in registers, which a queue in
// the workspace would have to reload after every store of a waiting flag.
// (So the constructor leaves the filling of the memory, which need not be
// inlined, to VisitQueueMemory: a constructor called out of line would
// give the queue an address and keep it in memory.)
class VisitQueue {
  public:
    // Every node waits, in `order` (a permutation of 0 .. order.size() - 1).
    VisitQueue(std::span<const int> order, VisitQueueMemory& memory)
        : places_(order.size()), count_(order.size()) {
        memory.start(order);
        ring_ = memory.places.data();
        waiting_ = memory.waiting.data();
    }

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool waiting(int v) const { return waiting_[v] != 0; }

    // The node `k` places after the head (the head itself at 0), -1 when
    // only k or fewer wait.
    int ahead(std::size_t k) const { return count_ > k ? ring_[placeAfterHead(k)] : -1; }

    // Removes the head and returns it; the queue must not be empty.
    int pop() {
        assert(count_ > 0);
        const int v = ring_[head_];
        waiting_[v] = 0;
        head_ = head_ + 1 == places_ ? 0 : head_ + 1;
        --count_;
        return v;
    }
    // Puts v at the tail; v must not be waiting, so the n places suffice.
    void push(int v) {
        assert(waiting_[v] == 0);
        waiting_[v] = 1;
        ring_[placeAfterHead(count_)] = v;
        ++count_;
    }

  private:
    std::size_t placeAfterHead(std::size_t k) const {
        const std::size_t place = head_ + k;
        return place >= places_ ? place - places_ : place;
    }

    int* ring_;
    unsigned char* waiting_;
    std::size_t places_;
    std::size_t head_ = 0;
    std::size_t count_;
};

}  // namespace commpare
