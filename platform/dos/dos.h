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
// Files of record size 1 (Assign, Reset, Rewrite, BlockRead, BlockWrite, Seek, FilePos,
// FileSize, Eof, Close, Erase). After Reset or Rewrite the caller tests IOResult; later reads
// and writes set it too but are not required to be tested.
//
// Names are DOS names relative to the current directory of the host process; an existing file
// is found case-insensitively (as DOS would see it), a new one is created as spelled.

class File {
public:
    File() = default;
    ~File();  // closes
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void Assign(std::string_view name);
    void Reset();    // open existing, read and write (read only when writing is refused)
    void Rewrite();  // create, replacing; never follows a symbolic link planted under the name
    // Reads up to count bytes; *got (when given) receives how many were read.
    void BlockRead(void* buffer, uint32_t count, uint32_t* got = nullptr);
    void BlockWrite(const void* buffer, uint32_t count, uint32_t* written = nullptr);
    void Seek(int32_t position);
    int32_t FilePos();
    int32_t FileSize();
    bool Eof();
    void Close();
    bool IsOpen() const;
    const std::string& Name() const;

private:
    // The run time's own host-side read-ahead, so that a program's small reads do not each
    // reach the host: bufLen_ bytes of the file from bufStart_. Writes go to the host at once
    // (a program, or the person beside it, may look at the file while it is being written) and
    // drop what was read ahead, here and in every other open File of this program on the same
    // host file, so each of them reads what was written.
    void Opened(int fd, uint64_t device, uint64_t inode);  // joins the open files
    void CloseHandle();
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
// found, 3 path not found, 5 access denied, 100 read error, 101 write error, 103 not open).
// Reading it resets it to 0.
int16_t IOResult();

// Deletes the file; errors only set IOResult.
void Erase(std::string_view name);

// The name as a full DOS path: the current drive (C:) and directory added to a relative name,
// "." and ".." resolved, upper case, backslashes. The program's current host directory is the
// root of drive C:, so COLOR256.PCX is C:\COLOR256.PCX wherever the program runs: full names stay
// short enough for the 79 characters the toolkit keeps.
std::string FExpand(std::string_view name);
// The host path for a DOS name (relative or as FExpand made it), for the file operations: each
// component is matched case-insensitively against the existing entries; a new name keeps its
// spelling.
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
