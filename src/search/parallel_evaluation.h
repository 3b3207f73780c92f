#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "model/individual.h"
#include "model/network.h"
#include "objectives/objective_id.h"
#include "objectives/objectives.h"
#include "search/thread_count.h"

namespace commpare {

// A worker thread that the system would not start (a thread or memory
// limit): the run stops cleanly with this, naming how many were asked for.
struct ThreadStartFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Scores batches of candidates on the run's two objectives with a fixed set of
// threads: the calling thread and threadCount - 1 workers that wait between
// batches. Every thread has its own ObjectiveEvaluator (scratch memory and
// ln(x!) table), so no evaluation writes what another one reads. A
// candidate's values depend on its genes alone and the stored ln(x!) sums are
// the literal running sums, so every thread computes the same bits; what an
// evaluation prints is kept per candidate for the caller to print in candidate
// order.
class ParallelEvaluator {
  public:
    ParallelEvaluator(int threadCount, ObjectiveId first, ObjectiveId second,
                      const Network& network);
    ~ParallelEvaluator();
    ParallelEvaluator(const ParallelEvaluator&) = delete;
    ParallelEvaluator& operator=(const ParallelEvaluator&) = delete;

    int threadCount() const { return static_cast<int>(evaluators_.size()); }

    // Stores both objective values in every candidate, as
    // ObjectiveEvaluator::evaluateObjectives does; returns when all are done.
    // Afterwards messages(i) holds what the evaluation of candidates[i]
    // printed. The candidates must not be touched by anyone else meanwhile.
    // When a scoring throws, on any thread, the others stop taking
    // candidates; once every thread has left the batch, the first exception
    // is rethrown here, so no thread still writes to `candidates` or the
    // messages when the caller sees it. The pool stays usable.
    void evaluate(std::span<Individual> candidates);
    const std::string& messages(std::size_t i) const { return messages_[i]; }

    // Runs task(thread, i) for every i in 0 .. count - 1 on the same threads
    // (thread 0 is the caller's), each i once, in no fixed order; returns
    // when all are done. A task must write only what belongs to its i or to
    // its thread. Exceptions are handled as in evaluate.
    using Task = std::function<void(int thread, std::size_t index)>;
    void run(std::size_t count, const Task& task);

    // While on, evaluate also keeps each candidate's partitionKey, from the
    // decoding its scoring made. computeKeys decodes candidates for their
    // keys alone. partitionKey(i) is the key of the latest batch's i-th.
    void keepPartitionKeys(bool on) { keepKeys_ = on; }
    void computeKeys(std::span<const Individual> candidates);
    std::uint64_t partitionKey(std::size_t i) const { return keys_[i].key; }
    // The number of communities of the latest batch's i-th, kept with its key.
    int communityCount(std::size_t i) const { return keys_[i].communities; }

    // Frees every thread's scratch memory (decodings, statistics); the next
    // batch builds it again. Only between batches.
    void releaseScratch();

    // Tests only: called on the scoring thread (0 is the caller's) before each
    // candidate is scored, so that a test can make a scoring fail.
    using ScoringHook = std::function<void(int thread, std::size_t candidate)>;
    void setScoringHookForTesting(ScoringHook hook) { scoringHook_ = std::move(hook); }

  private:
    // A candidate's partitionKey and its number of communities.
    struct Kept {
        std::uint64_t key = 0;
        int communities = 0;
    };

    // Takes indexes of the current batch until none is left; an exception
    // is kept in failure_ (the first one only) and ends the batch early.
    void work(int thread) noexcept;
    void runBatch(int thread);
    void waitForBatches(int thread);
    // Ends the workers and waits for them.
    void stopWorkers() noexcept;
    void score(int thread, std::size_t i);
    Kept keyOf(int thread, const Individual& candidate);

    ObjectiveId first_;
    ObjectiveId second_;
    const Network& network_;
    std::vector<std::unique_ptr<ObjectiveEvaluator>> evaluators_;
    std::vector<std::string> messages_;
    ScoringHook scoringHook_;
    bool keepKeys_ = false;
    std::vector<Kept> keys_;
    // Per thread: decodings made for keys alone.
    std::vector<DecodedPartition> decodings_;

    // The current batch: candidates to score, or a task; its size and the
    // index of the next one to take.
    std::span<Individual> candidates_;
    const Task* task_ = nullptr;
    std::size_t batchSize_ = 0;
    std::atomic<std::size_t> next_{0};

    // Guards what follows; workers wait on `start_` for a new round, the
    // caller on `done_` for busy_ to reach 0.
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::uint64_t round_ = 0;
    int busy_ = 0;
    bool stopping_ = false;
    // The first exception thrown while scoring the current batch.
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;
};

}  // namespace commpare
