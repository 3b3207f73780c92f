// commpare._core: the compiled half of the Python package. It speaks in node
// indexes 0 .. n-1 and compressed adjacency; python/commpare/api.py maps the
// caller's graphs and node ids onto that.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "model/individual.h"
#include "model/network.h"
#include "objectives/objectives.h"

namespace py = pybind11;

namespace commpare {

namespace {

// Ids that may name an objective; the table has holes (12 to 15).
constexpr int kLargestObjectiveId = 17;

// Objective messages ("Out of Memory", ...) go nowhere: the module prints
// nothing unless asked.
std::FILE* silentStream() {
    static std::FILE* stream = std::fopen("/dev/null", "w");
    return stream;
}

Network networkFrom(std::vector<int> offsets, std::vector<int> neighbours) {
    if (offsets.size() < 2 || offsets.front() != 0 ||
        offsets.back() != static_cast<int>(neighbours.size())) {
        throw py::value_error("the adjacency offsets do not match the neighbour list");
    }
    const int nodeCount = static_cast<int>(offsets.size()) - 1;
    for (std::size_t v = 1; v < offsets.size(); ++v) {
        if (offsets[v] <= offsets[v - 1]) {
            throw py::value_error("node " + std::to_string(v - 1) + " has no neighbour");
        }
    }
    for (int w : neighbours) {
        if (w < 0 || w >= nodeCount) {
            throw py::value_error("neighbour " + std::to_string(w) + " is not a node");
        }
    }
    return Network(std::move(offsets), std::move(neighbours));
}

// Genes whose decoding gives the partition: in each community a breadth-first
// tree of its induced subgraph from its smallest node, every node's gene
// naming its parent and the root's naming itself. A community that the
// network does not connect cannot be written as genes and raises ValueError.
Individual encodePartition(const Network& network, const std::vector<int>& membership) {
    const int n = network.nodeCount();
    if (static_cast<int>(membership.size()) != n) {
        throw py::value_error("the partition gives " + std::to_string(membership.size()) +
                              " labels for " + std::to_string(n) + " nodes");
    }
    std::vector<int> genes(n, -1);
    std::vector<int> queue;
    queue.reserve(n);
    std::vector<int> firstNode;  // smallest node of each label seen, by label
    for (int root = 0; root < n; ++root) {
        if (genes[root] >= 0) {
            continue;
        }
        const int label = membership[root];
        if (label < 0) {
            throw py::value_error("community labels must not be negative");
        }
        if (static_cast<int>(firstNode.size()) <= label) {
            firstNode.resize(label + 1, -1);
        }
        if (firstNode[label] >= 0) {
            throw py::value_error("community " + std::to_string(label) +
                                  " is not connected in the network (nodes " +
                                  std::to_string(firstNode[label]) + " and " +
                                  std::to_string(root) +
                                  " have no path inside it); a candidate's communities are "
                                  "always connected");
        }
        firstNode[label] = root;
        genes[root] = root;
        queue.assign(1, root);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const int v = queue[head];
            for (int w : network.neighbours(v)) {
                if (genes[w] < 0 && membership[w] == label) {
                    genes[w] = v;
                    queue.push_back(w);
                }
            }
        }
    }
    Individual individual;
    individual.mutableGenes() = std::move(genes);
    return individual;
}

py::list objectiveTable() {
    py::list rows;
    for (ObjectiveId id = 1; id <= kLargestObjectiveId; ++id) {
        if (isKnownObjective(id)) {
            rows.append(py::make_tuple(id, std::string(objectiveName(id))));
        }
    }
    return rows;
}

std::vector<double> evaluatePartition(std::vector<int> offsets, std::vector<int> neighbours,
                                      const std::vector<int>& membership,
                                      const std::vector<int>& ids) {
    for (int id : ids) {
        if (!isKnownObjective(id)) {
            throw py::value_error("objective " + std::to_string(id) + " is not in the table");
        }
    }
    const Network network = networkFrom(std::move(offsets), std::move(neighbours));
    Individual individual = encodePartition(network, membership);
    std::vector<double> values;
    values.reserve(ids.size());
    py::gil_scoped_release unlocked;
    ObjectiveEvaluator evaluator(silentStream());
    for (int id : ids) {
        values.push_back(evaluator.evaluate(id, individual, network));
    }
    return values;
}

}  // namespace

}  // namespace commpare

PYBIND11_MODULE(_core, module) {
    using namespace commpare;
    module.doc() = "The compiled half of commpare: node indexes 0 .. n-1, compressed adjacency.";
    module.attr("version") = COMMPARE_VERSION;
    module.def("objective_table", &objectiveTable,
               "(id, name) of every objective, in ascending order of id.");
    module.def("evaluate", &evaluatePartition, py::arg("offsets"), py::arg("neighbours"),
               py::arg("membership"), py::arg("ids"),
               "The values of the objectives `ids` for the partition `membership` (community "
               "label per node), computed as a run computes its candidates'.");
}
