/*
 * Spreads the indexes of a batch over the calling thread and a fixed pool of workers. run
 * publishes a task and its size under the mutex and raises round_, which wakes the workers in
 * waitForBatches; caller and workers then draw indexes from the shared counter next_ until it
 * reaches batchSize_. The last worker to finish brings busy_ to 0, and only then does run clear
 * the batch and rethrow a stored failure. evaluate and computeKeys both go through run. There is
 * one set of batch members, so calls to run must not overlap or nest.
 */
#include "search/parallel_evaluation.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace commpare {

ParallelEvaluator::ParallelEvaluator(int threadCount, ObjectiveId first, ObjectiveId second,
                                     const Network& network)
    : first_(first), second_(second), network_(network) {
    // A count of zero or less becomes 1: the caller scores alone and no worker is started.
    const int count = std::max(threadCount, 1);
    for (int t = 0; t < count; ++t) {
        // Every message is captured, so the stream is never written.
        evaluators_.push_back(std::make_unique<ObjectiveEvaluator>(nullptr));
    }
    // Sized before the first thread starts, because workers index these vectors without a lock.
    decodings_.resize(static_cast<std::size_t>(count));
    workers_.reserve(static_cast<std::size_t>(count - 1));
    for (int t = 1; t < count; ++t) {
        try {
            workers_.emplace_back([this, t] { waitForBatches(t); });
        } catch (const std::system_error& error) {
            // The threads already started must end before the members go.
            stopWorkers();
            // The caller is thread 0, so t = 2 failing with 4 asked for reads "thread 3 of the 4".
            throw ThreadStartFailure("could not start thread " + std::to_string(t + 1) +
                                     " of the " + std::to_string(count) + " asked for (" +
                                     error.code().message() + "); ask for fewer threads");
        } catch (...) {
            // A constructor that throws gets no destructor call, and destroying a joinable
            // std::thread terminates the program.
            stopWorkers();
            throw;
        }
    }
}

ParallelEvaluator::~ParallelEvaluator() {
    stopWorkers();
}

void ParallelEvaluator::stopWorkers() noexcept {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
}

void ParallelEvaluator::releaseScratch() {
    for (auto& evaluator : evaluators_) {
        evaluator = std::make_unique<ObjectiveEvaluator>(nullptr);
    }
    for (DecodedPartition& decoding : decodings_) {
        decoding = DecodedPartition();
    }
}

void ParallelEvaluator::evaluate(std::span<Individual> candidates) {
    if (candidates.empty()) {
        return;
    }
    // The buffers only grow, so after a smaller batch the entries past its end are left over from
    // earlier ones.
    if (messages_.size() < candidates.size()) {
        messages_.resize(candidates.size());
    }
    if (keepKeys_ && keys_.size() < candidates.size()) {
        keys_.resize(candidates.size());
    }
    candidates_ = candidates;
    // run keeps only the address of this local; that holds because run returns after the workers
    // have left the batch.
    const Task scoring = [this](int thread, std::size_t i) { score(thread, i); };
    run(candidates.size(), scoring);
}

void ParallelEvaluator::run(std::size_t count, const Task& task) {
    if (count == 0) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        batchSize_ = count;
        next_.store(0, std::memory_order_relaxed);
        // Counts workers, not indexes: each worker must report back once per round, even if it
        // found no index left.
        busy_ = static_cast<int>(workers_.size());
        ++round_;
    }
    start_.notify_all();
    work(0);
    std::exception_ptr failure;
    {
        // Every worker leaves the batch before the caller may see an error
        // and free what the workers write.
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [this] { return busy_ == 0; });
        task_ = nullptr;
        batchSize_ = 0;
        candidates_ = {};
        // Emptying failure_ here lets the next batch start without the old error.
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void ParallelEvaluator::work(int thread) noexcept {
    try {
        runBatch(thread);
    } catch (...) {
        // Indexes still waiting are left alone: the batch has failed.
        next_.store(batchSize_, std::memory_order_relaxed);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) {
            failure_ = std::current_exception();
        }
    }
    // Reached after a failure too, so the evaluator keeps no pointer into messages_, which a later
    // evaluate may reallocate.
    evaluators_[thread]->captureMessages(nullptr);
}

void ParallelEvaluator::runBatch(int thread) {
    for (;;) {
        // Each index goes to one thread. The counter overshoots by one per thread: 3 candidates on
        // 2 threads leave it at 5.
        const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
        if (i >= batchSize_) {
            break;
        }
        (*task_)(thread, i);
    }
}

void ParallelEvaluator::score(int thread, std::size_t i) {
    if (scoringHook_) {
        scoringHook_(thread, i);
    }
    ObjectiveEvaluator& evaluator = *evaluators_[thread];
    messages_[i].clear();
    evaluator.captureMessages(&messages_[i]);
    evaluator.evaluateObjectives(first_, second_, candidates_[i], network_);
    if (keepKeys_) {
        const DecodedPartition* decoded = evaluator.lastDecoding();
        keys_[i] = decoded != nullptr
                       ? Kept{commpare::partitionKey(*decoded), decoded->communityCount()}
                       : keyOf(thread, candidates_[i]);
    }
}

ParallelEvaluator::Kept ParallelEvaluator::keyOf(int thread, const Individual& candidate) {
    DecodedPartition& decoded = decodings_[static_cast<std::size_t>(thread)];
    decodeGenes(candidate.genes(), decoded);
    return {commpare::partitionKey(decoded), decoded.communityCount()};
}

void ParallelEvaluator::computeKeys(std::span<const Individual> candidates) {
    if (keys_.size() < candidates.size()) {
        keys_.resize(candidates.size());
    }
    run(candidates.size(),
        [&](int thread, std::size_t i) { keys_[i] = keyOf(thread, candidates[i]); });
}

void ParallelEvaluator::waitForBatches(int thread) {
    // Matches the initial round_, so a worker that first runs after round 1 was published still
    // joins it, as busy_ expects.
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) {
                return;
            }
            seen = round_;
        }
        work(thread);
        const std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) {
            done_.notify_one();
        }
    }
}

}  // namespace commpare
