// The DOS and language run time the toolkit and the DOS programs are written against: a heap
// with a free-memory figure, files of record size 1, full-path expansion, time of day, free disk
// space, the exit-procedure chain with Halt, console output, KeyPressed and Delay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace dos {

// ---------------------------------------------------------------------------------------------
// Heap. The free total starts at PCXKIT_HEAP; every block given back returns its size. A request
// that does not fit gives nullptr, never an abort.

void* GetMem(uint32_t size);
void FreeMem(void* block, uint32_t size);
int32_t MemAvail();  // total of all free heap bytes
// Tests: start over with a heap of this many free bytes (blocks still out are forgotten).
void ResetHeap(int32_t freeBytes);

// An owned heap block: taken with its size, given back with the same size when the owner goes.
// Empty (data() == nullptr) when the heap had no room.
class Block {
public:
    Block() = default;
    explicit Block(uint32_t size);
    ~Block();
    Block(Block&& other) noexcept;
    Block& operator=(Block&& other) noexcept;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }
    void Reset();  // gives the block back now

private:
    uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

// Objects that live on the DOS heap, as the toolkit's objects do: `new` takes the object's size
// from the heap and gives nullptr when it does not fit; deleting gives it back.
struct HeapObject {
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size) noexcept;
};

// ---------------------------------------------------------------------------------------------
// Files of record size 1 (Assign, Reset, Rewrite, CreateNew, BlockRead, BlockWrite, Seek, FilePos,
// FileSize, Eof, Close, Erase). Every operation sets IOResult, and a write that did not store
// every byte (a full disk, a failing device) is an error the caller sees there: callers test it
// after each write, not only after opening.
//
// Names are DOS names relative to the current directory of the host process. A name spelled
// exactly as an existing file finds that file; only when there is none is an existing file found
// case-insensitively (as DOS would see it). A new file is created as spelled.

class File {
public:
    File() = default;
    ~File();  // closes
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void Assign(std::string_view name);
    void Reset();    // open existing, read and write (read only when writing is refused)
    void Rewrite();  // create, replacing; never follows a symbolic link planted under the name
    // Creates a file that must not exist yet, open for reading and writing (DOS "create new
    // file"): when the name is taken, by anything, IOResult is 80 and what is there is untouched.
    void CreateNew();
    // Reads up to count bytes; *got (when given) receives how many were read.
    void BlockRead(void* buffer, uint32_t count, uint32_t* got = nullptr);
    void BlockWrite(const void* buffer, uint32_t count, uint32_t* written = nullptr);
    void Seek(int32_t position);
    int32_t FilePos();
    int32_t FileSize();
    bool Eof();
    void Close();  // a write the host reports only on closing is a write error here
    // Closes the file (when open) and deletes it, but only while its name still leads to the file
    // this File last had open: a file put under the name since (by another program) is left
    // alone (IOResult 5).
    void CloseAndErase();
    bool IsOpen() const;
    const std::string& Name() const;

private:
    // The run time's own host-side read-ahead, so that a program's small reads do not each
    // reach the host: bufLen_ bytes of the file from bufStart_. Writes go to the host at once
    // (a program, or the person beside it, may look at the file while it is being written) and
    // drop what was read ahead, here and in every other open File of this program on the same
    // host file, so each of them reads what was written.
    void Opened(int fd, uint64_t device, uint64_t inode);  // joins the open files
    bool CloseHandle();   // false when the host reported an error on closing
    bool EnsureBuffer();  // false when no buffer could be had: reads then go to the host
    uint32_t ReadAt(uint8_t* to, uint32_t count, int64_t at, bool* failed);
    uint32_t WriteAt(const uint8_t* from, uint32_t count, int64_t at);
    bool InReadAhead(int64_t at) const { return at >= bufStart_ && at - bufStart_ < bufLen_; }

    std::string name_;
    int fd_ = -1;
    uint64_t device_ = 0, inode_ = 0;  // which host file, to find other Files on it
    int64_t pos_ = 0;                  // the program's file position
    std::unique_ptr<uint8_t[]> buffer_;
    int64_t bufStart_ = 0;
    uint32_t bufLen_ = 0;
};

// The result of the last file operation: 0 on success, a DOS error code otherwise (2 file not
// found, 3 path not found, 5 access denied, 80 file exists, 100 read error, 101 write error, 103
// not open). Reading it resets it to 0.
int16_t IOResult();

// Deletes the file; errors only set IOResult.
void Erase(std::string_view name);

// Whether a finished file could be put under `name` by ReplaceFile: 0 when the name is free or
// holds a regular file that may be written, 3 when its directory is missing, 5 when it is a
// directory, a device, a read-only file or anything else that must not be replaced.
int16_t CheckReplace(std::string_view name);
// Puts the closed file `from` in place of `to` in one step, so that `to` is at every moment
// either the old file whole or the new one whole. A `to` that CheckReplace refuses is left as it
// is (IOResult 5 or 3); an existing one passes its permission bits on to the new file.
void ReplaceFile(std::string_view from, std::string_view to);

// Tests: from now on writes store at most this many more bytes, all files together, and then
// fail as on a full disk (IOResult 101); a negative figure lifts the limit.
void FailWritesAfter(int64_t bytes);

// The name as a full DOS path: the current drive (C:) and directory added to a relative name,
// "." and ".." resolved, upper case, backslashes. The program's current host directory is the
// root of drive C:, so COLOR256.PCX is C:\COLOR256.PCX wherever the program runs: full names stay
// short enough for the 79 characters the toolkit keeps.
std::string FExpand(std::string_view name);
// The host path for a DOS name (relative or as FExpand made it), for the file operations: each
// component finds the entry spelled exactly so, else one equal to it ignoring case; a new name
// keeps its spelling.
std::string HostPath(std::string_view dosName);

// ---------------------------------------------------------------------------------------------
// Time of day, free disk space.

struct Time {
    uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
};
Time GetTime();
// Tests: the clock reads this time from now on (advancing from it).
void SetTime(const Time& time);

// Free bytes on the current drive: PCXKIT_DISK_FREE, else the host file system's free space
// capped at 2^31 - 1.
int64_t DiskFree();
// Tests: report this figure from now on; a negative figure goes back to the setting.
void SetDiskFree(int64_t bytes);

// ---------------------------------------------------------------------------------------------
// Program termination. Exit procedures form a chain: ExitProc holds the most recently installed
// one; at termination by any path the run time repeatedly takes ExitProc, clears it, and calls
// the procedure, which reinstalls its predecessor before its own work.

using ExitProcedure = void (*)();
extern ExitProcedure ExitProc;
extern int ExitCode;

// Ends the program with the exit code: unwinds to RunProgram, which runs the exit chain.
[[noreturn]] void Halt(int code = 0);

// Runs a DOS program's main code on the process's machine: the settings are read (a bad value
// ends the process with status 2 before anything runs), the machine and its presenter are set
// up, then body runs; on its return or a Halt the exit chain runs, exit.png is written and the
// exit code returned.
int RunProgram(const std::function<void()>& body);

// ---------------------------------------------------------------------------------------------
// Console and keyboard.

// Writes text and a line end to the console: the emulated text screen and standard output.
void WriteLn(std::string_view text = {});
void Write(std::string_view text);
// false: console text goes through the video BIOS instead of straight into text memory (the
// graphics setup units switch this).
extern bool DirectVideo;

bool KeyPressed();
void Delay(uint32_t milliseconds);

}  // namespace dos
