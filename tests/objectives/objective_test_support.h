#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "model/individual.h"
#include "model/network.h"
#include "support/network_lists.h"

namespace commpare::testing_support {

Individual individualWithGenes(const std::vector<int>& genes);

// True when both are the same double bit for bit.
bool sameBits(double a, double b);

// A temporary file that collects what is printed to it.
class CapturedOutput {
  public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    std::FILE* file() const { return file_; }
    // Everything printed since construction.
    std::string text() const;

  private:
    std::FILE* file_;
};

}  // namespace commpare::testing_support
