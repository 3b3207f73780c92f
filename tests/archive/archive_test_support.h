#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/individual.h"

namespace commpare::testing_support {

// A candidate whose only gene is its id, so that every copy can be told
// apart, with the two objective values given.
inline Individual candidate(int id, double first, double second) {
    Individual individual;
    individual.appendGene(id);
    individual.setFirstObjectiveValue(first);
    individual.setSecondObjectiveValue(second);
    return individual;
}

inline int idOf(const Individual& individual) {
    return individual.gene(0);
}

// Collects what is written to file() in memory.
class CapturedOutput {
  public:
    CapturedOutput() : file_(open_memstream(&data_, &size_)) {}
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    ~CapturedOutput() {
        std::fclose(file_);
        std::free(data_);
    }

    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace commpare::testing_support
