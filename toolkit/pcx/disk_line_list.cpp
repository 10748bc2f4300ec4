#include "toolkit/pcx/disk_line_list.h"

namespace pcxkit {
namespace {

constexpr char kSwapSuffix[] = "ZEB.$$$";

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
    SwapFile.Assign(SwapFileName(dos::GetTime()));
    // Rewrite replaces a file of that name but refuses a symbolic link planted under it.
    SwapFile.Rewrite();
    if (dos::IOResult() != 0) {
        return false;  // the transfer line goes with `transfer`
    }
    created_ = true;
    SwapFile.Close();
    SwapFile.Reset();
    dos::IOResult();  // the reopening is not tested
    Head = transfer.release();
    return true;
}

TDiskLineList::~TDiskLineList() {
    delete Head;
    Head = nullptr;
    if (SwapFile.IsOpen()) {
        SwapFile.Close();
    }
    if (created_) {
        dos::Erase(SwapFile.Name());
    }
    dos::IOResult();  // errors of closing and deleting are ignored
}

void TDiskLineList::Add(Owner<TScanLine>& line) {
    if (!line) {
        return;
    }
    SwapFile.BlockWrite(line->DataPtr(), static_cast<uint32_t>(line->Size));
}

TScanLine* TDiskLineList::First() {
    SwapFile.Reset();
    if (Head != nullptr) {
        uint32_t got = 0;
        SwapFile.BlockRead(Head->DataPtr(), static_cast<uint32_t>(Head->Size), &got);
    }
    dos::IOResult();
    return Head;
}

TScanLine* TDiskLineList::Next(TScanLine* line) {
    if (line == nullptr || SwapFile.Eof()) {
        return nullptr;
    }
    uint32_t got = 0;
    SwapFile.BlockRead(line->DataPtr(), static_cast<uint32_t>(line->Size), &got);
    dos::IOResult();
    return line;
}

}  // namespace pcxkit
