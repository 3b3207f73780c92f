/*
 * Gives tests a stream to pass wherever a FILE* is expected and reads back what has been written
 * so far.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace commpare::testing_support {

// An in-memory FILE* whose text can be read back.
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
        // The buffer pointer and size are only brought up to date by a flush or close.
        std::fflush(file_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace commpare::testing_support
