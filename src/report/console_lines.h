#pragma once

#include <cstdio>

#include "search/evolution_run.h"

namespace commpare {

// An observer that writes a run's events on `console` as the tool's console
// lines: "there are N generation." per generation (left off when
// `generationLines` is false), every message as the run produced it, and
// "\n normalized values:\n" followed by "first, second" per archive member.
// The progress events are left unset for the caller.
RunObserver consoleObserver(std::FILE* console, bool generationLines);

}  // namespace commpare
