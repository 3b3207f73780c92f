/*
 * Gathers what a run from files needs into one RunInputs, in a fixed order: network, weight check,
 * network callback, reference points, ground truth, final checks. What the run can live with goes
 * into the caller's diagnostics, while a failure that stops it leaves as an exception.
 * readReferencePoints also serves requests built in memory, which differ in when a file is opened
 * and in how a failure is worded.
 */
#include "request/load_inputs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "model/ground_truth.h"
#include "model/input_error.h"
#include "model/network_reader.h"
#include "model/text_fields.h"
#include "request/run_checks.h"

namespace commpare {

std::vector<ReferencePoint> readReferencePoints(const RunRequest& request) {
    std::vector<ReferencePoint> points;
    const std::string& name = request.referenceFile;
    // A request not built in memory goes through the open even with an empty name; one built in
    // memory opens a file only when it names one.
    if (!request.inMemory || !name.empty()) {
        checkReadableKind(name, "reference file");  // a device such as /dev/zero never ends
        // Mode "r+" neither creates nor empties the file, and a failed open never reaches fclose,
        // since unique_ptr calls its deleter only for a non-null pointer.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> reference(std::fopen(name.c_str(), "r+"),
                                                                  &std::fclose);
        if (!reference) {
            // Saved at once, because building the message may call functions that change errno.
            const int error = errno;
            if (request.inMemory) {
                throw RunFailure({}, name + ": cannot open the reference file (" +
                                         std::strerror(error) +
                                         "); it must exist and be writable whatever the "
                                         "selection");
            }
            throw RunFailure("Warning: Can not open file1!\n",
                             printableName(name) +
                                 ": cannot open the reference file for reading and update: " +
                                 std::strerror(error) +
                                 "; it must exist and be writable whatever the selection type");
        }
        points = readReferenceFile(reference.get());
    }
    for (const auto& [first, second] : request.referencePoints) {
        points.push_back(ReferencePoint{0, 0, first, second, 0});
    }
    return points;
}

std::string pipeWaitNotice(const std::string& networkFile) {
    return printableName(networkFile) +
           ": the network file is a pipe that no process has open for writing; waiting for a "
           "writer";
}

RunInputs loadRunInputs(const RunRequest& request, const SearchSettings& settings,
                        const std::function<void(const Network&)>& networkRead,
                        Diagnostics& diagnostics,
                        const std::function<void(const std::string&)>& notice) {
    RunInputs inputs;
    inputs.settings = settings;
    std::vector<std::string> readerWarnings;
    std::function<void()> waitingForWriter;
    if (notice) {
        waitingForWriter = [&] { notice(pipeWaitNotice(request.networkFile)); };
    }
    inputs.network = readNetwork(request.networkFile,
                                 request.weights ? WeightColumn::Read : WeightColumn::Ignored,
                                 &readerWarnings, waitingForWriter);
    // Moved over before the weight check and the reference file can throw, so the caller keeps
    // these warnings even when loading fails.
    for (std::string& warning : readerWarnings) {
        diagnostics.push_back(Diagnostic{Severity::Warning, std::move(warning), false, -1});
    }
    const ObjectiveId ids[] = {settings.firstObjective, settings.secondObjective};
    // Checked before networkRead, so a network the objectives cannot read is refused without being
    // handed on.
    if (auto refusal = weightCheck(ids, inputs.network, request)) {
        throw InputError(refusal->text);
    }
    if (networkRead) {
        networkRead(inputs.network);
    }
    inputs.referenceData = readReferencePoints(request);
    if (measureTypeOf(request.measureType) == MeasureType::GroundTruth) {
        std::vector<std::string> warnings;
        inputs.groundTruth = readGroundTruth(request.truthFile, &warnings);
        for (std::string& warning : warnings) {
            diagnostics.push_back(Diagnostic{Severity::Warning, std::move(warning), false, -1});
        }
    }
    // Comes last because it looks at the network, the reference points and the ground truth
    // together.
    checkInputs(request, inputs, diagnostics);
    return inputs;
}

}  // namespace commpare
