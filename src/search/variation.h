#pragma once

#include <cstdio>

#include "community/random.h"
#include "model/individual.h"
#include "model/message_sink.h"
#include "model/network.h"

namespace commpare {

// Positions that one mutation re-links, by node count.
int mutationCountFor(int nodeCount);

// A random link for node p: its k-th neighbour with k = randomInt(0,
// degree - 1), or p itself when it has no neighbours (no draw then). A
// neighbour outside the node range (only in a network that was never
// validated) writes "Warning: err!\n" to messages and gives p instead.
int randomNeighbourGene(const Network& network, int p, RandomSource& random, MessageSink messages);

// Uniform crossover: one draw of rand() per gene of first, in gene order; an
// odd draw exchanges gene j between the two individuals, an even one leaves
// it. Every position ends with the old pair or the old pair swapped, so both
// stay valid locus-based genomes. Consumes exactly first.geneCount() draws;
// objective values are left for the caller to refresh. Requires second to
// have at least as many genes as first. O(genes).
void uniformCrossover(Individual& first, Individual& second, RandomSource& random);

// Re-links mutationCount positions, drawn with replacement as
// p = drawBelow(geneCount) (one 15-bit draw up to 32,768 genes, two above,
// so that every gene can be reached): gene p becomes node p's k-th neighbour with
// k = randomInt(0, degree - 1), or p itself when node p has no neighbours (no
// second draw then). The new value may equal the old one. Consumes
// mutationCount position draws plus one per chosen position of positive degree; a
// mutationCount of 0 draws nothing. A neighbour outside the node range
// (only in a network that was never validated) writes "Warning: err!\n" to
// messages and links the node to itself instead. O(mutationCount).
void neighbourMutation(Individual& individual, const Network& network, int mutationCount,
                       RandomSource& random, MessageSink messages = stdout);

}  // namespace commpare
