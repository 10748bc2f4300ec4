// Reading a whole input and writing an output that only replaces its target once complete.
// "-" names standard input or standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pcxtool {

// Inputs are read whole; larger ones are refused rather than exhausting memory.
constexpr size_t kMaxInputBytes = size_t{1} << 30;

// The name used in messages: "-" reads as "standard input".
std::string InputName(const std::string& path);
std::string OutputName(const std::string& path);

// Reads the whole file (or standard input). False with *error a phrase on failure.
bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);

// An output file written beside its target under a temporary name and renamed over it by
// Commit, so a failed conversion never leaves a torn file or destroys the old one.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    bool Open(const std::string& path, std::string* error);
    std::FILE* File() { return file_; }
    bool Write(const void* data, size_t size);
    // Writes a large block with one system call, past the stream's buffer (whatever is in the
    // buffer goes first, so the two kinds of write keep their order). False with errno set.
    bool WriteDirect(const void* data, size_t size);
    // Flushes and, for a named file, renames it into place. False with *error on failure.
    bool Commit(std::string* error);
    // Drops a named output's temporary file (standard output cannot be taken back).
    void Abort();

private:
    std::string path_;
    std::string temp_;
    std::FILE* file_ = nullptr;
    bool isStdout_ = false;
};

}  // namespace pcxtool
