// Reading a whole input and writing an output that only replaces its target once complete.
// "-" names standard input or standard output.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pcxtool {

// Inputs are read whole; larger ones are refused rather than exhausting memory.
constexpr size_t kMaxInputBytes = size_t{1} << 30;

// The name used in messages: "-" reads as "standard input".
std::string InputName(const std::string& path);
std::string OutputName(const std::string& path);

// A whole input in memory. It is read, never mapped: a mapped file that someone else cuts short
// while the tool works on it turns every touch of the lost pages into a bus error, and reading
// the largest input the tool takes costs a fraction of converting it. The buffer is not cleared
// before the read fills it: for a large picture, clearing would cost as much as the read itself.
class InputBytes {
public:
    InputBytes() = default;
    InputBytes(const InputBytes&) = delete;
    InputBytes& operator=(const InputBytes&) = delete;
    InputBytes(InputBytes&& other) noexcept { *this = std::move(other); }
    InputBytes& operator=(InputBytes&& other) noexcept;
    ~InputBytes() { FreeBuffer(); }

    const uint8_t* data() const { return buffer_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const uint8_t& operator[](size_t i) const { return buffer_[i]; }
    const uint8_t* begin() const { return buffer_; }
    const uint8_t* end() const { return buffer_ + size_; }

    // Room for at least `capacity` bytes, keeping the first size() of them; false when there is
    // no memory for it (nothing changed then).
    bool Reserve(size_t capacity);
    uint8_t* Room() { return buffer_ + size_; }
    size_t Capacity() const { return capacity_; }
    void Grow(size_t added) { size_ += added; }
    void Clear();

    // The bytes of the inputs' shared memory budget this input holds (see ReadInput), given
    // back when its buffer is freed.
    size_t Budgeted() const;
    void AddBudgeted(size_t n);
    // Gives back what the input holds of the budget beyond its size.
    void KeepBudgetedToSize();

private:
    void FreeBuffer();

    uint8_t* buffer_ = nullptr;  // an anonymous mapping of capacity_ bytes
    size_t capacity_ = 0;
    size_t size_ = 0;
    size_t budgeted_ = 0;
};

// Reads the whole file (or standard input). False with *error a phrase on failure. The inputs
// held at once, on every thread together, take no more than one input at the limit: a read
// waits for room.
bool ReadInput(const std::string& path, InputBytes& bytes, std::string* error);
bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string* error);

// Where a command's result goes. A regular file (also one reached through symbolic links: the
// target is replaced, the links stay) is written under a short temporary name in its directory
// and put in place by Commit only once complete, with the old file's owner, group, permission
// bits, access control list and user attributes; a file with several hard links, or one whose
// owner or attributes the new file cannot be given, gets the finished content copied into it
// instead, so that every name keeps showing it and nothing it carries is lost. Anything else that
// can be opened for writing (a device, a FIFO, a terminal, standard output) is written straight
// through and never replaced. Open refuses, before any work is done, what a shell redirection would
// refuse: a directory, a missing directory, a file that may not be written; a file whose permission
// bits allow no writing at all counts as one that may not be written even for a user who could
// override them.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    bool Open(const std::string& path, std::string* error);
    // Whether Open(path) would write under a temporary name that only Commit puts in place, as
    // for a regular file or one not there yet: work on such an output can still be taken back
    // when it turns out wrong late, leaving nothing behind. False for anything written straight
    // through and for a path Open would refuse.
    static bool WritesAside(const std::string& path);
    // Whether the open output is written under a temporary name.
    bool WritesAside() const { return kind_ == Kind::Replace || kind_ == Kind::CopyInto; }
    // The stream to write through; its writes are checked, and Commit reports any that failed.
    std::FILE* File() { return file_; }
    bool Write(const void* data, size_t size);
    // Writes a large block with one system call, past the stream's buffer (whatever is in the
    // buffer goes first, so the two kinds of write keep their order). False with errno set.
    bool WriteDirect(const void* data, size_t size);
    // Writes at a place of an output written under a temporary name (WritesAside()), past the
    // stream, whose buffer must hold nothing: several threads may write at once, each a part of
    // its own. False with errno set.
    bool WriteAt(const void* data, size_t size, uint64_t offset);
    // Claims the disk space of an output of known size before it is written, so a disk too full
    // for it fails at once rather than after most of the work, and the writes that follow need
    // not claim space page by page. A filesystem that cannot do this goes without. False, with
    // errno set, only when there is no room.
    bool ClaimSpace(uint64_t size);
    // Flushes and closes, and for a replaced file puts it in place. False with *error on failure.
    bool Commit(std::string* error);
    // Drops a replaced file's temporary file; what went straight through cannot be taken back.
    void Abort();
    // Whether Abort leaves the target as it was: false for what is written straight through.
    bool TakesBack() const { return kind_ == Kind::Replace || kind_ == Kind::CopyInto; }

    enum class Kind { None, Stream, Replace, CopyInto };

private:
    bool OpenStream(int fd, std::string* error);
    bool StreamTo(int fd, bool owned, std::string* error);
    bool OpenDescriptor(const std::string& path, std::string* error);
    bool OpenTemporary(const std::string& target, const struct stat* old, std::string* error);
    void CloseFile();
    bool Written(bool ok);

    Kind kind_ = Kind::None;
    std::string target_;  // the regular file Commit puts the result in
    std::string temp_;
    int fd_ = -1;
    bool ownsFd_ = false;  // standard output is written, never closed
    std::FILE* file_ = nullptr;
    std::atomic<int> failedErrno_{0};  // why the first write that failed did, 0 while none has
};

// Whether outputs can be made in the folder dir, checked before a batch or a file's pages are
// converted into it: false with *error a phrase when it is not a folder or may not be written.
bool CheckOutputFolder(const std::string& dir, std::string* error);

// Makes sure descriptors 0 to 2 are open (on /dev/null when the tool was started without them),
// so that no file the tool opens takes their place, and remembers which were missing.
void GuardStandardStreams();
// Flushes standard output and tells whether everything written to it arrived: false, with
// *error a phrase, when a write failed or the tool was started without a standard output.
bool FinishStandardOutput(std::string* error);

// Which file a path names, after following links: a device and inode number.
struct FileId {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};
// The file `path` names ("-": what standard input is); false when there is none.
bool IdentifyFile(const std::string& path, FileId* id);

// An input as the messages name it, and the file it is.
struct NamedFile {
    std::string name;
    FileId id;
};
// The files of the paths that name one; those that name none are left out.
std::vector<NamedFile> IdentifyFiles(const std::vector<std::string>& paths);

// From now on SIGINT, SIGTERM and SIGHUP (those not ignored) make the tool remove every
// temporary file it has made and then end by that same signal, as if it had not caught it. A
// copy into an output in place is finished first, so each output is either the old file or the
// new one. Called once, before any other thread is started.
void RemoveTemporariesOnSignals();

#ifdef PCX_TOOL_TEST_HOOKS
// Tests: from now on outputs take at most this many more bytes and then fail with `error` (as a
// full disk does); a negative figure lifts the limit.
void FailOutputWritesAfter(int64_t bytes, int error);
#endif

}  // namespace pcxtool
