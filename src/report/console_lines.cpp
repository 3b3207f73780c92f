/*
 * Builds an observer whose callbacks print to a stream; they hold only the pointer, so the stream
 * must stay open as long as they may be called.
 */
#include "report/console_lines.h"

namespace commpare {

RunObserver consoleObserver(std::FILE* console, bool generationLines) {
    RunObserver observer;
    if (generationLines) {
        observer.onGenerationStart = [console](int generation) {
            std::fprintf(console, "there are %d generation.\n", generation);
        };
    }
    observer.onMessage = [console](std::string_view text) {
        // Written by length, because a string_view need not end in a null character.
        std::fwrite(text.data(), 1, text.size(), console);
    };
    observer.onNormalisedValues = [console](std::span<const std::pair<double, double>> values) {
        std::fputs("\n normalized values:\n", console);
        for (const auto& [first, second] : values) {
            std::fprintf(console, "%lf, %lf\n", first, second);
        }
    };
    return observer;
}

}  // namespace commpare
