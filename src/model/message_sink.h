#pragma once

#include <cstdio>
#include <string>

namespace commpare {

// Where the tool's own fixed messages ("ERROR!", "Warning: err!", ...) go
// while a candidate is made, scored, archived or selected: the end of a text
// while one is given to capture them, otherwise a stream; with neither they
// are dropped. A run captures them and hands them to its observer; a caller
// outside a run may name a stream.
struct MessageSink {
    std::FILE* stream = nullptr;
    std::string* capture = nullptr;

    MessageSink(std::FILE* to = nullptr,
                std::string* text = nullptr)  // NOLINT: implicit from a stream
        : stream(to), capture(text) {}

    void put(const char* text) {
        if (capture != nullptr) {
            capture->append(text);
        } else if (stream != nullptr) {
            std::fputs(text, stream);
        }
    }
};

}  // namespace commpare
