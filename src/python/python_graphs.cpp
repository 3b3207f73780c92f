/*
 * Reads graphs out of Python containers through the C API and returns their node indexes as 32-bit
 * arrays. Both readers pass each node through indexOf, which converts it and checks its range.
 * Problems surface as Python exceptions, and the caller must hold the GIL throughout.
 */
#include "python/python_graphs.h"

#include <string>

namespace py = pybind11;

namespace commpare {

namespace {

// The index of one node: looked up in `index`, or the node itself.
std::int32_t indexOf(PyObject* node, PyObject* index, std::int64_t nodeCount) {
    PyObject* value = node;
    if (index != nullptr) {
        value = PyDict_GetItemWithError(index, node);
        // A null result means either a missing key or an error raised by the lookup, such as an
        // unhashable node; only the latter leaves an exception set, which is passed on unchanged.
        if (value == nullptr) {
            if (PyErr_Occurred() != nullptr) {
                throw py::error_already_set();
            }
            throw py::value_error("neighbour " + py::repr(node).cast<std::string>() +
                                  " is not a node of the graph");
        }
    }
    const long long number = PyLong_AsLongLong(value);
    // -1 is also a valid conversion result, so only a pending exception marks a failure. A genuine
    // -1 falls through to the range check.
    if (number == -1 && PyErr_Occurred() != nullptr) {
        throw py::error_already_set();
    }
    if (number < 0 || number >= nodeCount) {
        throw py::value_error("node index " + std::to_string(number) + " lies outside 0 to " +
                              std::to_string(nodeCount - 1));
    }
    return static_cast<std::int32_t>(number);
}

}  // namespace

py::array_t<std::int32_t> dictionaryNeighbours(const py::dict& adjacency, const py::object& index,
                                               std::int64_t entries) {
    if (!index.is_none() && !PyDict_Check(index.ptr())) {
        throw py::type_error("the node index must be a dict");
    }
    PyObject* lookup = index.is_none() ? nullptr : index.ptr();
    // The outer dictionary's size bounds the indexes, including those that come from the lookup.
    const Py_ssize_t nodeCount = PyDict_Size(adjacency.ptr());
    py::array_t<std::int32_t> out(static_cast<py::ssize_t>(entries));
    std::int32_t* target = out.mutable_data();
    std::int64_t filled = 0;
    Py_ssize_t position = 0;
    PyObject* node = nullptr;
    PyObject* row = nullptr;
    while (PyDict_Next(adjacency.ptr(), &position, &node, &row)) {
        if (!PyDict_Check(row)) {
            throw py::type_error("the adjacency of node " + py::repr(node).cast<std::string>() +
                                 " is not a dict");
        }
        Py_ssize_t inner = 0;
        PyObject* neighbour = nullptr;
        PyObject* data = nullptr;
        while (PyDict_Next(row, &inner, &neighbour, &data)) {
            // Tested before each write, since rows longer than `entries` promised would run past
            // the end of the array.
            if (filled == entries) {
                throw py::value_error("the adjacency changed while it was read");
            }
            target[filled++] = indexOf(neighbour, lookup, nodeCount);
        }
    }
    // Rows that end early would leave the tail of the array unwritten.
    if (filled != entries) {
        throw py::value_error("the adjacency changed while it was read");
    }
    return out;
}

py::array_t<std::int32_t> pairListIndexes(const py::list& pairs, std::int64_t nodeCount) {
    const Py_ssize_t m = PyList_GET_SIZE(pairs.ptr());
    py::array_t<std::int32_t> out({static_cast<py::ssize_t>(m), py::ssize_t{2}});
    std::int32_t* target = out.mutable_data();
    for (Py_ssize_t i = 0; i < m; ++i) {
        PyObject* pair = PyList_GET_ITEM(pairs.ptr(), i);
        if (!PyTuple_Check(pair) || PyTuple_GET_SIZE(pair) != 2) {
            throw py::type_error("edge " + std::to_string(i) + " is not a pair");
        }
        // The array is row-major, so pair 3 lands in elements 6 and 7.
        target[2 * i] = indexOf(PyTuple_GET_ITEM(pair, 0), nullptr, nodeCount);
        target[2 * i + 1] = indexOf(PyTuple_GET_ITEM(pair, 1), nullptr, nodeCount);
    }
    return out;
}

}  // namespace commpare
