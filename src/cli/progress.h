#pragma once

#include <cstdint>
#include <cstdio>

namespace commpare {

// A one-line progress display on a terminal: generation i of N, elapsed time
// and an estimate of the time left. Redrawn at most ten times a second and
// cleared at the end. Does nothing when the stream is not a terminal.
class ProgressDisplay {
  public:
    ProgressDisplay(int totalGenerations, std::FILE* stream, std::FILE* flushFirst);
    ~ProgressDisplay() { finish(); }
    ProgressDisplay(const ProgressDisplay&) = delete;
    ProgressDisplay& operator=(const ProgressDisplay&) = delete;

    void update(int generationsDone);
    void finish();

    bool enabled() const { return enabled_; }

  private:
    std::FILE* stream_;
    std::FILE* flushFirst_;
    int total_;
    bool enabled_;
    bool drawn_ = false;
    std::int64_t startMs_;
    std::int64_t lastDrawMs_ = -1000;
};

// "1h02m", "3m07s", "12.3s".
void formatDuration(std::int64_t milliseconds, char* out, std::size_t size);

}  // namespace commpare
