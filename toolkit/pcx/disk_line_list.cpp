#include "toolkit/pcx/disk_line_list.h"

namespace pcxkit {
namespace {

constexpr char kSwapSuffix[] = "ZEB.$$$";
constexpr uint16_t kSecondsPerMinute = 60;
constexpr int kSecondsPerHour = 3600;  // every name the pattern has, and some twice
constexpr int16_t kDosFileExists = 80;

// The time of day `seconds` later, for the next name of the pattern.
dos::Time Later(dos::Time time, int seconds) {
    const int within = (time.minute * kSecondsPerMinute + time.second + seconds) % kSecondsPerHour;
    time.minute = static_cast<uint16_t>(within / kSecondsPerMinute);
    time.second = static_cast<uint16_t>(within % kSecondsPerMinute);
    return time;
}

}  // namespace

std::string SwapFileName(const dos::Time& time) {
    return std::to_string(time.minute) + std::to_string(time.second) + kSwapSuffix;
}

bool TDiskLineList::Init(int16_t lineSize) {
    if (!TLineList::Init(lineSize)) {
        return false;
    }
    Owner<TScanLine> transfer = Make<TScanLine>(lineSize);
    if (!transfer) {
        return false;
    }
    const dos::Time now = dos::GetTime();
    for (int tried = 0; tried < kSecondsPerHour && !created_; ++tried) {
        SwapFile.Assign(SwapFileName(Later(now, tried)));
        SwapFile.CreateNew();
        const int16_t result = dos::IOResult();
        if (result == 0) {
            created_ = true;
        } else if (result != kDosFileExists) {
            break;
        }
    }
    if (!created_) {
        return false;  // the transfer line goes with `transfer`
    }
    // The file stays open from here to Done: reopening it by name could open a file someone
    // else has put there since.
    Head = transfer.release();
    return true;
}

TDiskLineList::~TDiskLineList() {
    delete Head;
    Head = nullptr;
    if (created_) {
        SwapFile.CloseAndErase();
    } else if (SwapFile.IsOpen()) {
        SwapFile.Close();
    }
    dos::IOResult();  // errors of closing and deleting are ignored
}

void TDiskLineList::Add(Owner<TScanLine>& line) {
    if (!line || failed_) {
        return;
    }
    const auto size = static_cast<uint32_t>(line->Size);
    uint32_t written = 0;
    SwapFile.BlockWrite(line->DataPtr(), size, &written);
    if (dos::IOResult() != 0 || written != size) {
        failed_ = true;
    }
}

TScanLine* TDiskLineList::First() {
    if (failed_) {
        return nullptr;
    }
    SwapFile.Seek(0);
    dos::IOResult();
    if (Head == nullptr || SwapFile.FileSize() == 0) {
        dos::IOResult();
        return Head;
    }
    const auto size = static_cast<uint32_t>(Head->Size);
    uint32_t got = 0;
    SwapFile.BlockRead(Head->DataPtr(), size, &got);
    if (dos::IOResult() != 0 || got != size) {
        failed_ = true;
        return nullptr;
    }
    return Head;
}

TScanLine* TDiskLineList::Next(TScanLine* line) {
    if (line == nullptr || failed_ || SwapFile.Eof()) {
        dos::IOResult();
        return nullptr;
    }
    const auto size = static_cast<uint32_t>(line->Size);
    uint32_t got = 0;
    SwapFile.BlockRead(line->DataPtr(), size, &got);
    if (dos::IOResult() != 0 || got != size) {
        failed_ = true;
        return nullptr;
    }
    return line;
}

}  // namespace pcxkit
