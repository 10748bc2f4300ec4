// Reading a whole input and writing an output that only replaces its target once complete.
// "-" names standard input or standard output.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pcxtool {

// Inputs are read whole; larger ones are refused rather than exhausting memory.
constexpr size_t kMaxInputBytes = size_t{1} << 30;

// Why an input is refused when its file was truncated while the tool read it.
constexpr const char* kInputShrank = "it became shorter while it was being read";

// The name used in messages: "-" reads as "standard input".
std::string InputName(const std::string& path);
std::string OutputName(const std::string& path);

// A whole input in memory: a regular file is mapped, anything else (standard input, a pipe) is
// read into a buffer. The buffer is not cleared before the read fills it: for a large picture,
// clearing would cost as much as the read itself.
class InputBytes {
public:
    InputBytes() = default;
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;
    InputBytes(InputBytes&& other) noexcept { *this = std::move(other); }
    InputBytes& operator=(InputBytes&& other) noexcept;
    ~InputBytes() { Unmap(); }

    const uint8_t* data() const { return mapped_ ? mapped_ : buffer_.get(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t& operator[](size_t i) const { return data()[i]; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size_; }

    // Whether the mapped file became shorter after it was mapped. The bytes then read as zeros
    // instead of killing the process, and whatever was made from them must be thrown away.
    bool Shrank() const;

    // Room for at least `capacity` bytes, keeping the first size() of them.
    void Reserve(size_t capacity);
    uint8_t* Room() { return buffer_.get() + size_; }
    size_t Capacity() const { return capacity_; }
    void Grow(size_t added) { size_ += added; }
    void Clear();

    // Maps `size` bytes of the open regular file; false (and nothing changed) when it cannot.
    bool Map(int fd, size_t size);

private:
    void Unmap();

    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    const uint8_t* mapped_ = nullptr;
    int guard_ = -1;  // the slot that watches the mapping for the file shrinking
    size_t size_ = 0;
};

// Reads the whole file (or standard input). False with *error a phrase on failure.
bool ReadInput(const std::string& path, InputBytes& bytes, std::string* error);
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
    // Claims the disk space of an output of known size before it is written, so a disk too full
    // for it fails at once rather than after most of the work, and the writes that follow need
    // not claim space page by page. A filesystem that cannot do this goes without. False, with
    // errno set, only when there is no room.
    bool ClaimSpace(uint64_t size);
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
