#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "community/label_propagation.h"
#include "community/leiden.h"
#include "community/random.h"
#include "model/individual.h"
#include "model/network.h"
#include "search/guided_operators.h"
#include "search/pair_ladders.h"
#include "search/scale_operators.h"

namespace commpare {

// How the guided search makes candidates.
struct GuidedSettings {
    // Share of the initial population built by label propagation; the rest
    // are random-neighbour genes, for diversity.
    double structuredShare = 0.5;
    // Of the structured members, the share propagated by plain majority; the
    // others use a resolution drawn evenly from [minResolution,
    // maxResolution].
    double plainShare = 0.25;
    double minResolution = 0.5;
    double maxResolution = 2.0;
    int maxSweeps = 30;
    // Rate at which a mutated position takes a random neighbour instead of
    // its neighbours' majority community.
    double randomLinkRate = 0.2;
    // Positions tried per community move until one node moves.
    int moveAttempts = 4;
    // The structured members span the scales. The first is the
    // Leiden optimiser's partition at resolution 1. Of the others,
    // half (rounded down) at most are coarser partitions of it, merged
    // down by a factor coarseRatio in community count from one to the next
    // (coarsenPartition; coarseSteps at most; when fewer come out, the rest
    // are label propagation's from the plans drawn for them); the next half
    // at most are the optimiser's at the first resolutions of
    // fineResolutions, in order. The optimiser runs optimiseIterations times
    // at resolution 1 and fineIterations times at the others, whose members
    // are starting points that the search refines. Label propagation builds
    // at most propagationSeeds others, as described above; the rest of the
    // population is random-neighbour genes.
    int optimiseIterations = 2;
    int fineIterations = 1;
    int coarseSteps = 10;
    double coarseRatio = 1.4142135623730951;
    std::vector<double> fineResolutions{1.4142135623730951,
                                        2,
                                        2.8284271247461903,
                                        4,
                                        5.6568542494923806,
                                        8,
                                        11.313708498984761,
                                        16,
                                        22.627416997969522,
                                        32,
                                        64,
                                        1024};
    int propagationSeeds = 8;
    // Bounds on the optimiser's cost on large networks, in adjacency entries
    // (each link counts twice). At most fineWorkEntries / entries finer
    // members are made (no finer member beyond 16 million entries: one run
    // there takes seconds). Beyond sharedOptimiserEntries the optimiser runs
    // take turns in one scratch memory, so that threads do not each hold
    // its aggregate networks (about 300 MB at 20 million entries), and that
    // memory is freed after each run.
    long long fineWorkEntries = 16'000'000;
    long long sharedOptimiserEntries = 4'000'000;
    // Shares of the mutations that merge two linked communities, and that
    // split one into its own best parts; the others move nodes.
    double mergeRate = 0.15;
    double splitRate = 0.04;
    // Ladders for the run's objective pair (pair_ladders.h), offered after
    // the initial population: joins from every node alone on networks of at
    // most ladderSingletonNodes nodes (from the optimiser's member above),
    // and at most cutOffCount partitions that cut the optimiser's weakest
    // communities off the rest. None beyond ladderEntries adjacency entries.
    int ladderSingletonNodes = 3000;
    long long ladderEntries = 4'000'000;
    int cutOffCount = 30;
    LadderSettings ladder;
    // Above ladderLevelEntries / everyLevelUpTo entries a ladder keeps every
    // partition up to ladderLevelEntries / entries communities only (8 at
    // least) and then one per fall of a quarter: each kept partition costs a
    // scoring.
    long long ladderLevelEntries = 2'000'000;
    // Further runs of the optimiser at resolution 1, each of startIterations
    // iterations at most, offered with the ladders: startWorkEntries /
    // entries of them, at most maxStarts. On small networks a single run
    // often stops short of the best partition; many runs from other draws
    // reach it for the cost of one generation.
    // For a pair with an objective that rewards dense cores
    // (rewardsDenseCores: the community score, internal density), the
    // constant Potts model's partitions (QualityModel::constantPotts) at
    // pottsResolutions resolutions spread evenly in log from a quarter of
    // the network's density to 1, pottsIterations iterations each, offered
    // with the ladders: dense cores among single nodes.
    int pottsResolutions = 20;
    // For the same pairs, the optimiser's partitions (modularity,
    // pottsIterations iterations each) at these resolutions too, offered
    // with the ladders: the many small communities around and beyond the fine
    // ladder's last steps, which the Potts ladder's dense cores do not reach.
    std::vector<double> coreResolutions{45.254833995939045,
                                        90.50966799187808,
                                        128,
                                        181.01933598375618,
                                        256,
                                        362.03867196751236,
                                        512};
    // Each resolution runs pottsWorkEntries / entries times from other
    // draws (at least once, at most maxPottsRepeats times): on small
    // networks one run often misses the densest cores.
    long long pottsWorkEntries = 100'000;
    int maxPottsRepeats = 3;
    int pottsIterations = 4;
    long long startWorkEntries = 100'000;
    int maxStarts = 64;
    int startIterations = 8;
};

// What one label propagation run of the initial population starts from,
// drawn from the run's generator: its variant (resolution 0 is plain
// majority) and the seed of its own generator, which draws its node order and
// tie breaks. Runs with their plans drawn in population order can then run
// anywhere, in any order.
struct PropagationPlan {
    double resolution = 0.0;
    std::uint32_t seed = 1;
    // Built by the Leiden optimiser (leidenPartition) at `resolution` instead.
    bool leiden = false;
    // A coarser partition of the optimiser's member when there is one
    // (GuidedSearch::coarseGenes), else this label propagation plan.
    bool coarsen = false;
    // The optimiser's iterations; 0 for the settings' count at the plan's
    // resolution.
    int iterations = 0;
};

// The candidate makers of the guided search over one network: structured
// initial members, community-aware mutation and community-preserving
// crossover. Draws only from the generators it is given, in a fixed order, so
// a seed fixes everything. Owns its scratch memory and, when the network
// lists some link one way only, a copy of the links listed both ways.
class GuidedSearch {
  public:
    GuidedSearch(const Network& network, int mutationCount, GuidedSettings settings = {});

    // Whether initial member `index` (of populationSize) is structured: the
    // first structuredShare of the population, and of those no more than the
    // optimiser's, the coarser, the finer and propagationSeeds members that
    // drawPlan gives that many. The run builds the others as random-neighbour
    // genes.
    bool isStructured(int index, int populationSize) const;
    // Draws a label propagation plan: a unit for the variant, a resolution
    // when it is not the plain one, then two 15-bit draws joined into the
    // seed.
    PropagationPlan drawPlan(RandomSource& random) const;
    // The plan of structured member `index` of `structuredCount`: the
    // optimiser's first (a seed of two draws), then the coarser ones (drawn
    // as label propagation's, their fallback), then the finer ones (a
    // resolution fixed by the place, a seed of two draws), then the plans
    // drawn as above.
    PropagationPlan drawPlan(RandomSource& random, int index, int structuredCount) const;
    int coarseCount(int structuredCount) const;
    int fineCount(int structuredCount) const;
    // Genes of the partitions that coarsenPartition makes of `genes` (the
    // optimiser's member), at most out.size() of them, written into out[0],
    // out[1], ...; returns how many.
    int coarseGenes(const std::vector<int>& genes, std::span<std::vector<int>* const> out);
    // Scratch memory for `count` structured members built at once; slot s
    // serves one thread.
    void reserveSlots(int count);
    // Genes of the plan's label propagation run, built in slot `slot`'s
    // scratch memory. Calls with different slots may run at the same time.
    void structuredGenes(const PropagationPlan& plan, std::vector<int>& genes, int slot);
    // Frees the slots' scratch memory (label propagation's and the trees'),
    // once the initial members are built: the generations do not use it.
    void releaseSlots();
    // A drawn plan's genes, in slot 0.
    Individual structuredIndividual(RandomSource& random);

    // One draw chooses a merge (mergeRate), a split (splitRate) or moves of
    // nodes; a merge or split that finds nothing to change moves nodes
    // instead. `knownLabels`, when not empty, are the individual's
    // communities as labelsOf gives them: the mutation reads them instead of
    // decoding.
    void mutate(Individual& individual, RandomSource& random,
                std::span<const int> knownLabels = {});
    // The same in mutation slot `slot`'s scratch memory: calls with
    // different slots may run at the same time. Slot 0 is the one that
    // every other operator uses.
    void mutate(Individual& individual, RandomSource& random, std::span<const int> knownLabels,
                int slot);
    // Scratch memory for `count` mutations at once.
    void reserveMutationSlots(int count);
    // The individual's communities as the operators read them (decodeLabels),
    // into `labels`, decoded in mutation slot `slot`'s scratch memory.
    void labelsOf(const Individual& individual, std::vector<int>& labels, int slot);
    void crossover(Individual& first, Individual& second, RandomSource& random, int slot = 0);

    // The ladders: part 0 joins by the first objective's terms, part 1 by
    // the second's, part 2 by both alike, part 3 cuts off weak communities
    // of `optimiserLabels` (the optimiser's member), each part from 4 on is
    // the constant Potts model's partition at one resolution, and the last
    // coreResolutions.size() parts the optimiser's at one of those, each drawn
    // from a generator seeded with `seed`. Parts may be built at the same
    // time.
    int ladderParts(ObjectiveId first, ObjectiveId second) const;
    int pottsRepeats() const;
    LadderSettings ladderLevels() const;
    int pottsResolutionCount() const;
    bool laddersWanted() const;
    // How many further optimiser runs the ladders bring (startWorkEntries).
    int optimiserStarts() const;
    void ladderPartitions(int part, ObjectiveId first, ObjectiveId second,
                          std::span<const int> optimiserLabels, std::uint32_t seed,
                          std::vector<std::vector<int>>& out) const;
    // Genes of a partition (encodePartition) in mutation slot `slot`.
    void encode(std::span<const int> labels, std::vector<int>& genes, int slot);

    const GuidedSettings& settings() const { return settings_; }

  private:
    // The network's adjacency entries, at least 1: what the work bounds
    // divide.
    long long workEntries() const;

    struct Slot {
        GuidedWorkspace workspace;
        LabelPropagationWorkspace propagation;
        LeidenWorkspace optimiser;
        std::vector<int> labels;
    };

    // The network's links listed both ways: every tree and move uses these.
    // The network itself when it lists every link both ways, else ownLinks_.
    Network ownLinks_;
    const Network& links_;
    int mutationCount_;
    GuidedSettings settings_;
    struct MutationSlot {
        GuidedWorkspace workspace;
        ScaleWorkspace scale;
        std::vector<int> labels;
    };
    std::vector<MutationSlot> mutationSlots_;
    std::vector<Slot> slots_;
    // The optimiser's scratch memory while its runs take turns.
    std::mutex sharedOptimiserMutex_;
    LeidenWorkspace sharedOptimiser_;
};

}  // namespace commpare
