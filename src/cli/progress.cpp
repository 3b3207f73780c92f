/*
 * Keeps one terminal line up to date: update redraws it in place and finish erases it. The
 * constructor decides once whether to draw and starts the clock that elapsed and remaining time
 * are measured from.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <algorithm>

#include "search/evolution_run.h"

namespace commpare {

ProgressDisplay::ProgressDisplay(int totalGenerations, std::FILE* stream, std::FILE* flushFirst)
    : stream_(stream),
      flushFirst_(flushFirst),
      total_(std::max(totalGenerations, 1)),
      enabled_(stream != nullptr && ::isatty(::fileno(stream)) == 1),
      startMs_(millisecondTicks()) {}

void formatDuration(std::int64_t ms, char* out, std::size_t size) {
    const std::int64_t seconds = ms / 1000;
    // Units are cut, not rounded: 3725000 ms is 3725 s and prints as "1h02m".
    if (seconds >= 3600) {
        std::snprintf(out, size, "%lldh%02lldm", static_cast<long long>(seconds / 3600),
                      static_cast<long long>(seconds / 60 % 60));
    } else if (seconds >= 60) {
        std::snprintf(out, size, "%lldm%02llds", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    } else {
        std::snprintf(out, size, "%.1fs", static_cast<double>(ms) / 1000.0);
    }
}

void ProgressDisplay::update(int done) {
    if (!enabled_) {
        return;
    }
    const std::int64_t now = millisecondTicks();
    // The last generation passes the time limit, so the line can reach its total.
    if (now - lastDrawMs_ < 100 && done < total_) {
        return;
    }
    lastDrawMs_ = now;
    const std::int64_t elapsed = now - startMs_;
    char elapsedText[32];
    char leftText[32] = "?";
    formatDuration(elapsed, elapsedText, sizeof elapsedText);
    if (done > 0) {
        // Assumes the remaining generations take as long on average as those done: 50 of 200 after
        // 20000 ms gives 20000 * 150 / 50 = 60000, "1m00s". The min keeps the remainder from going
        // negative.
        formatDuration(elapsed * (total_ - std::min(done, total_)) / done, leftText,
                       sizeof leftText);
    }
    // The console text shares the terminal; let it through first so the
    // progress line stays the last one.
    if (flushFirst_ != nullptr) {
        std::fflush(flushFirst_);
    }
    std::fprintf(stream_, "\r\033[Kgeneration %d of %d, elapsed %s, left ~%s", done, total_,
                 elapsedText, leftText);
    std::fflush(stream_);
    drawn_ = true;
}

void ProgressDisplay::finish() {
    // Clearing drawn_ makes a second call, such as the destructor's, do nothing.
    if (enabled_ && drawn_) {
        std::fputs("\r\033[K", stream_);
        std::fflush(stream_);
        drawn_ = false;
    }
}

}  // namespace commpare
