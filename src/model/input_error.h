#pragma once

#include <stdexcept>
#include <string>

namespace commpare {

// Bad input from outside (a file or the command line). The message is one
// complete line without its line end, naming the file, the line and the fault;
// the entry point prints it to standard error and exits with status 1.
class InputError : public std::runtime_error {
  public:
    explicit InputError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace commpare
