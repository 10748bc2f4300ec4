/*
 * Sends each report line to the calling thread's sink if it has one, otherwise to standard error,
 * where it is kept apart from the progress line. A Progress registers itself while it lives, so
 * that Line can erase it, print and draw it again under one lock.
 */
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "tools/pcx/commands.h"
#include "tools/pcx/progress.h"

namespace pcxtool {

namespace {

// Guards activeProgress, the count and the terminal output. Draw and Clear must not take it: their
// callers hold it already, and it is not recursive.
std::mutex reportLock;
Progress* activeProgress = nullptr;
thread_local const ReportSink* threadSink = nullptr;

void Line(const std::string& file, const std::string& text) {
    if (threadSink) {
        (*threadSink)(file, text);
        return;
    }
    std::lock_guard<std::mutex> hold(reportLock);
    std::fflush(stdout);
    if (activeProgress) {
        activeProgress->Clear();
    }
    std::fprintf(stderr, "pcx: %s: %s\n", file.c_str(), text.c_str());
    if (activeProgress) {
        activeProgress->Draw();
    }
}

}  // namespace

void SetThreadReportSink(const ReportSink* sink) { threadSink = sink; }

void ReportError(const std::string& file, const std::string& problem) { Line(file, problem); }

void ReportNote(const std::string& file, const std::string& note) { Line(file, note); }

Progress::Progress(size_t total) : total_(total), shown_(::isatty(STDERR_FILENO) == 1) {
    std::lock_guard<std::mutex> hold(reportLock);
    activeProgress = this;
    Draw();
}

Progress::~Progress() {
    std::lock_guard<std::mutex> hold(reportLock);
    Clear();
    activeProgress = nullptr;
}

void Progress::Done() {
    std::lock_guard<std::mutex> hold(reportLock);
    ++done_;
    Draw();
}

void Progress::Draw() {
    if (shown_) {
        // Returns to the line's start without erasing: the count only grows, so new text covers
        // the old.
        std::fprintf(stderr, "\rpcx: %zu of %zu files", done_, total_);
        std::fflush(stderr);
    }
}

void Progress::Clear() {
    if (shown_) {
        std::fputs("\r\033[K", stderr);
    }
}

}  // namespace pcxtool
