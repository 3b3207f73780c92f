/*
 * Gives tests a FILE* to hand to printing code, then the printed text as a string, through POSIX
 * open_memstream.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace commpare::testing_support {

// An in-memory FILE* whose text can be read back.
class CapturedStream {
  public:
    CapturedStream() : stream_(open_memstream(&data_, &size_)) {}
    ~CapturedStream() {
        // Closing comes first: it may still move the buffer and update data_.
        std::fclose(stream_);
        std::free(data_);
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    std::FILE* get() { return stream_; }
    std::string text() {
        // data_ and size_ are only current after a flush or close.
        std::fflush(stream_);
        return std::string(data_, size_);
    }

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

}  // namespace commpare::testing_support
