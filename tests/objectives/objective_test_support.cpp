/*
 * Helpers for the objective tests: building a candidate from genes, comparing doubles by bits, and
 * reading back what was printed to a temporary file.
 */
#include "objective_test_support.h"

#include <bit>
#include <cstdint>
#include <stdexcept>

namespace commpare::testing_support {

Individual individualWithGenes(const std::vector<int>& genes) {
    Individual individual;
    for (int g : genes) {
        individual.appendGene(g);
    }
    return individual;
}

// Stricter than ==, as 0.0 and -0.0 differ, yet a NaN equals itself when the bits agree.
bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

CapturedOutput::CapturedOutput() : file_(std::tmpfile()) {
    if (file_ == nullptr) {
        throw std::runtime_error("cannot open a temporary file");
    }
}

CapturedOutput::~CapturedOutput() {
    // Closing a file from tmpfile also deletes it.
    std::fclose(file_);
}

std::string CapturedOutput::text() const {
    std::fflush(file_);
    // The position is the file's size only because it stands at the end, where printing leaves it.
    const long end = std::ftell(file_);
    std::string text(static_cast<std::size_t>(end), '\0');
    std::rewind(file_);
    const std::size_t read = std::fread(text.data(), 1, text.size(), file_);
    text.resize(read);
    // Back to the end, so that later printing appends and the next call measures the full size
    // again.
    std::fseek(file_, 0, SEEK_END);
    return text;
}

}  // namespace commpare::testing_support
