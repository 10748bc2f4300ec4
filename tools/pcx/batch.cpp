// Batches: every input converted into one output folder, on every core at once. Each input is
// a job of its own; a bad one gets its error line and the others go on.
#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/files.h"
#include "tools/pcx/progress.h"

namespace pcxtool {
namespace {

namespace fs = std::filesystem;

std::string Stem(const std::string& in) { return fs::path(in).stem().string(); }

int ConvertOne(const std::string& command, const std::string& in, const Options& options) {
    const fs::path dir(options.outDir);
    if (command == "frompng") {
        return RunFromPng(in, (dir / (Stem(in) + ".pcx")).string(), options);
    }
    const auto name = [&](size_t page, size_t pages, const char* extension) {
        const std::string file = (dir / (Stem(in) + "." + extension)).string();
        return options.allPages ? NumberedName(file, page, pages) : file;
    };
    if (command == "topng") {
        return ConvertInput(
            in, options, [&] { return MakePngSink(options); }, name);
    }
    return ConvertInput(
        in, options, [&] { return MakePnmSink(options); }, name);
}

}  // namespace

int RunBatch(const std::string& command, const std::vector<std::string>& inputs,
             const Options& options) {
    std::string error;
    if (!CheckOutputFolder(options.outDir, &error)) {
        ReportError(options.outDir, error + " (-o names the folder the outputs go to)");
        return kExitBadFile;
    }
    // Two inputs of the same name would write the same outputs: the later ones are refused.
    std::map<std::string, std::string> firstOfStem;
    std::vector<char> refused(inputs.size(), 0);
    std::atomic<bool> failed{false};
    for (size_t i = 0; i < inputs.size(); ++i) {
        const auto [at, fresh] = firstOfStem.emplace(Stem(inputs[i]), inputs[i]);
        if (!fresh) {
            ReportError(InputName(inputs[i]),
                        "its output would replace that of " + at->second + "; it is left out");
            refused[i] = 1;
            failed = true;
        }
    }
    Options all = options;
    all.inputs = IdentifyFiles(inputs);
    Progress progress(inputs.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < inputs.size(); i = next++) {
            if (!refused[i] && ConvertOne(command, inputs[i], all) != kExitOk) {
                failed = true;
            }
            progress.Done();
        }
    };
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> threads;
    for (size_t t = 1; t < std::min(cores, inputs.size()); ++t) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& t : threads) {
        t.join();
    }
    return failed ? kExitBadFile : kExitOk;
}

}  // namespace pcxtool
