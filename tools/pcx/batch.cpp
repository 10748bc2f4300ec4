// Batches: every input converted into one output folder, on every core at once. Each input is
// a job of its own; a bad one gets its error line and the others go on. However many run side
// by side, the inputs they hold share one memory budget (see ReadInput).
#include <atomic>
#include <exception>
#include <filesystem>
#include <map>

#include "tools/pcx/commands.h"
#include "tools/pcx/convert.h"
#include "tools/pcx/files.h"
#include "tools/pcx/progress.h"
#include "tools/pcx/work_pool.h"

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

// A job of the pool may not throw: running out of memory for one input is that input's failure.
int ConvertOneCaught(const std::string& command, const std::string& in,
                     const Options& options) noexcept {
    try {
        return ConvertOne(command, in, options);
    } catch (const std::exception& e) {
        ReportError(InputName(in), std::string("it cannot be converted: ") + e.what());
    } catch (...) {
        ReportError(InputName(in), "it cannot be converted");
    }
    return kExitBadFile;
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
    // Each input is a job of the tool's one pool, whose threads the conversions inside a job
    // share as well.
    WorkPool::Shared().Reserve(UsableProcessors() - 1);
    WorkPool::Shared().Run(inputs.size(), [&](size_t i) noexcept {
        if (!refused[i] && ConvertOneCaught(command, inputs[i], all) != kExitOk) {
            failed = true;
        }
        progress.Done();
    });
    return failed ? kExitBadFile : kExitOk;
}

}  // namespace pcxtool
