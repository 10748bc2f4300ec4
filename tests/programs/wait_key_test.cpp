// WaitKey as the programs share it: a burst of keys typed ahead ends one wait, and the wait
// empties the buffer without reading a key, so the next wait needs a new key.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/host/input.h"
#include "platform/host/presenter.h"
#include "platform/pc/pc.h"
#include "programs/dos/program_units.h"

namespace {

constexpr uint16_t kBiosData = 0x0040;
constexpr uint16_t kHead = 0x001A;

struct Pointers {
    uint16_t head, tail;
};

// Read as a block: looking at the pointers of an empty buffer word by word would be a wait.
Pointers KeyboardPointers(pc::Machine& machine) {
    uint8_t bytes[4];
    machine.ReadBlock(kBiosData, kHead, bytes, sizeof bytes);
    return {static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)),
            static_cast<uint16_t>(bytes[2] | (bytes[3] << 8))};
}

class WaitKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::InstallMachine(std::make_unique<pc::Machine>(pc::MachineConfig{}));
        std::string error;
        auto steps = host::ParseKeyScript("x", &error);
        ASSERT_TRUE(steps) << error;
        pc::TheMachine().AttachPresenter(host::CreateHeadlessPresenter(*steps, true, {}));
    }
    void TearDown() override { pc::InstallMachine(nullptr); }
};

TEST_F(WaitKeyTest, ABurstOfTypedAheadKeysSatisfiesOneWait) {
    pc::Machine& machine = pc::TheMachine();
    ASSERT_TRUE(machine.PushKey('a', 0x1E));
    ASSERT_TRUE(machine.PushKey('b', 0x30));
    ASSERT_TRUE(machine.PushKey('c', 0x2E));
    const uint16_t head = KeyboardPointers(machine).head;

    programs::WaitKey();
    const Pointers after = KeyboardPointers(machine);
    EXPECT_EQ(after.tail, after.head) << "every waiting key is gone";
    EXPECT_EQ(after.head, head) << "no key was read: the tail was moved back to the head";

    // The next wait takes the next key that arrives (the script's one), not a leftover.
    programs::WaitKey();
    const Pointers later = KeyboardPointers(machine);
    EXPECT_EQ(later.tail, later.head);
    EXPECT_EQ(later.head, head);
}

}  // namespace
