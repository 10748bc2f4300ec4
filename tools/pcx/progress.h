// The progress line of a batch, on standard error when it is a terminal. Error lines printed
// meanwhile go above it.
#pragma once

#include <cstddef>

namespace pcxtool {

class Progress {
public:
    explicit Progress(size_t total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    // One more input finished.
    void Done();

    // For the report lines, under their lock.
    void Draw();
    void Clear();

private:
    size_t total_;
    size_t done_ = 0;
    bool shown_;
};

}  // namespace pcxtool
