/*
 * Gathers a run's inputs in a fixed order: settings, network, weight check, listing, reference
 * file and, for one measure type, the ground truth. A failure at any step leaves by exception, so
 * a caller gets complete inputs or none. Warnings from the network and ground-truth readers
 * collect in the caller's vector.
 */
#include "cli/run_inputs.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/network_listing.h"
#include "model/ground_truth.h"
#include "model/input_error.h"
#include "model/network_reader.h"
#include "model/text_fields.h"

namespace commpare {

SearchSettings searchSettingsFor(const RunParameters& parameters, const RunOptions& options,
                                 std::uint32_t seed) {
    SearchSettings settings;
    settings.archiveSize = parameters.archiveSize;
    settings.populationSize = parameters.populationSize;
    settings.generationCount = parameters.generationCount;
    settings.crossoverRate = parameters.crossoverRate;
    settings.mutationRate = parameters.mutationRate;
    settings.firstObjective = parameters.firstObjective;
    settings.secondObjective = parameters.secondObjective;
    // Selection and measure are derived from the parameters by helpers; the other fields are plain
    // copies.
    settings.selection = selectionType(parameters);
    settings.measure = measureType(parameters);
    settings.search = options.search;
    settings.threads = options.threads;
    settings.convergeAfter = options.convergeAfter;
    settings.seed = seed;
    return settings;
}

RunInputs loadRunInputs(const RunParameters& parameters, const RunOptions& options,
                        std::uint32_t seed, std::FILE* console,
                        std::vector<std::string>& warnings) {
    RunInputs inputs;
    inputs.settings = searchSettingsFor(parameters, options, seed);
    inputs.network =
        readNetwork(parameters.networkFile,
                    options.weights ? WeightColumn::Read : WeightColumn::Ignored, &warnings);
    // Both objectives are checked before the listing, so a network refused for its weights prints
    // none of it.
    for (const ObjectiveId id : {parameters.firstObjective, parameters.secondObjective}) {
        if (auto refusal = weightRefusal(id, inputs.network)) {
            throw InputError(printableName(parameters.networkFile) + ":" +
                             (refusal->entry >= 0 ? std::to_string(refusal->entry + 1) + ": "
                                                  : std::string(" ")) +
                             refusal->reason);
        }
    }
    if (!options.quiet) {
        printNetworkListing(inputs.network, console, consoleWantsGbk());
    }

    // Opened for reading and update, as the tool always has: a reference file
    // that exists but cannot be written is refused like a missing one.
    checkReadableKind(parameters.referenceFile, "reference file");  // /dev/zero never ends
    // Mode "r+" neither creates nor truncates the file. The unique_ptr closes it even if reading
    // throws, and does not call fclose on a null pointer.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> reference(
        std::fopen(parameters.referenceFile.c_str(), "r+"), &std::fclose);
    if (!reference) {
        // Copied at once, since building the message may call functions that change errno.
        const int error = errno;
        throw FatalStop{
            "Warning: Can not open file1!\n",
            printableName(parameters.referenceFile) +
                ": cannot open the reference file for reading and update: " + std::strerror(error) +
                "; it must exist and be writable whatever the selection type"};
    }
    inputs.referenceData = readReferenceFile(reference.get());
    // Closes the reference file before the ground truth is read, rather than at return.
    reference.reset();

    // With other measure types truthFile is not read and groundTruth stays as RunInputs
    // initialised it.
    if (measureType(parameters) == MeasureType::GroundTruth) {
        inputs.groundTruth = readGroundTruth(options.truthFile, &warnings);
    }
    return inputs;
}

}  // namespace commpare
