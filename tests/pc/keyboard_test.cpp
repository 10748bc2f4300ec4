// The BIOS keyboard buffer and the waits: key presses from the key script enter the buffer as
// (scan << 8 | character) words when the program looks at an empty buffer.
#include <string>

#include "pc_fixture.h"
#include "platform/host/input.h"

namespace pc::testing {
namespace {

// Feeds keys to a machine, either from a key script or straight through PushKey, and checks the
// words that reach the program. The script is parsed into steps that a headless presenter holds,
// and a look at an empty buffer takes the next step and stores its keys. Tests therefore look
// first, usually with KeyPressed, and then drain the buffer. The last test swaps in a presenter
// that sends a quit event instead of keys.
std::unique_ptr<host::Presenter> ScriptedPresenter(const std::string& script,
                                                   const std::string& shots = {}) {
    std::string error;
    auto steps = host::ParseKeyScript(script, &error);
    // A script that does not parse is reported here, but the function still has to return a
    // presenter, so it goes on with an empty list of steps.
    EXPECT_TRUE(steps) << error;
    return host::CreateHeadlessPresenter(steps ? *steps : std::vector<host::ScriptStep>{}, true,
                                         shots);
}

// Reading the pointers with Peek would be a wait once the buffer is empty; a block read is not.
bool BufferHoldsKeys(Machine& m) {
    uint8_t pointers[4];
    m.ReadBlock(kBiosData, 0x1A, pointers, 4);
    // The BIOS data area holds the head pointer at 1Ah and the tail at 1Ch; equal pointers mean an
    // empty buffer.
    return pointers[0] != pointers[2] || pointers[1] != pointers[3];
}

// Asks BufferHoldsKeys before each ReadKey, because ReadKey on an empty buffer would take another
// script step. The result is just the keys already stored.
std::vector<uint16_t> DrainBuffer(Machine& m) {
    std::vector<uint16_t> words;
    while (BufferHoldsKeys(m)) {
        words.push_back(m.ReadKey());
    }
    return words;
}

TEST(KeyWords, ScriptKeysBecomeStandardScanCodeWords) {
    struct Case {
        const char* step;
        uint16_t word;
    };
    // "a" and "A" share scan code 1Eh and differ in the character, 61h against 41h. Keys without a
    // character have a zero low byte, as F1 does with 3B00h, and ctrl+o keeps the letter's low
    // five bits, 0Fh.
    const Case cases[] = {
        {"enter", 0x1C0D},  {"esc", 0x011B},       {"a", 0x1E61},    {"A", 0x1E41},
        {"z", 0x2C7A},      {"7", 0x0837},         {".", 0x342E},    {"space", 0x3920},
        {"tab", 0x0F09},    {"backspace", 0x0E08}, {"f1", 0x3B00},   {"f10", 0x4400},
        {"f12", 0x8600},    {"up", 0x4800},        {"pgdn", 0x5100}, {"alt+f", 0x2100},
        {"ctrl+o", 0x180F}, {"shift+tab", 0x0F00},
    };
    for (const Case& c : cases) {
        Machine m(MachineConfig{});
        m.AttachPresenter(ScriptedPresenter(c.step));
        // This look brings the step's key into the buffer; without it DrainBuffer would find equal
        // pointers and return nothing.
        EXPECT_TRUE(m.KeyPressed()) << c.step;
        EXPECT_EQ(DrainBuffer(m), std::vector<uint16_t>{c.word}) << c.step;
    }
}

TEST(KeyWords, AQuotedTextTypesEachCharacterInOneStep) {
    Machine m(MachineConfig{});
    m.AttachPresenter(ScriptedPresenter("\"Hi!\""));
    ASSERT_TRUE(m.KeyPressed());
    // One look stored three words, since draining takes no further step: H is 23h and 48h, i is
    // 17h and 69h, ! is 02h and 21h.
    EXPECT_EQ(DrainBuffer(m), (std::vector<uint16_t>{0x2348, 0x1769, 0x0221}));
}

TEST(KeyWaits, LookingAtAnEmptyBufferTakesOneScriptStep) {
    Machine m(MachineConfig{});
    m.AttachPresenter(ScriptedPresenter("a b"));
    // The program reads head and tail as WaitKey does, then empties the buffer.
    const uint16_t head = m.PeekWord(kBiosData, 0x1A);
    const uint16_t tail = m.PeekWord(kBiosData, 0x1C);
    EXPECT_NE(head, tail) << "the first look waited and the key arrived";
    // The pointers are offsets in segment 40h, so the head serves directly as the address of the
    // waiting word.
    EXPECT_EQ(m.PeekWord(kBiosData, head), 0x1E61);
    // Moving the tail back to the head drops "a" without ReadKey, so the next look takes the step
    // for "b".
    m.PokeWord(kBiosData, 0x1C, head);

    ASSERT_TRUE(m.KeyPressed());
    EXPECT_EQ(m.ReadKey(), 0x3062);
}

TEST(KeyWaits, KeysWaitingAreAnsweredWithoutAScriptStep) {
    Machine m(MachineConfig{});
    m.AttachPresenter(ScriptedPresenter("x"));
    // PushKey takes the character first and the scan code second, the reverse of their places in
    // the word 1071h.
    ASSERT_TRUE(m.PushKey('q', 0x10));
    EXPECT_TRUE(m.KeyPressed());
    EXPECT_EQ(m.ReadKey(), 0x1071);
    EXPECT_EQ(m.ReadKey(), 0x2D78) << "the script step is still there for the next wait";
}

TEST(KeyWaits, WithoutAPresenterWaitsEndAtOnce) {
    Machine m(MachineConfig{});
    EXPECT_FALSE(m.KeyPressed());
    EXPECT_EQ(m.ReadKey(), 0);
    EXPECT_FALSE(BufferHoldsKeys(m));
}

TEST(KeyBuffer, HoldsFifteenKeysInOrderAndRefusesTheSixteenth) {
    Machine m(MachineConfig{});
    // Using the index as scan code makes the words distinct, from 0061h to 0E6Fh, so a lost or
    // swapped key would show.
    for (uint8_t i = 0; i < 15; ++i) {
        EXPECT_TRUE(m.PushKey(static_cast<uint8_t>('a' + i), i));
    }
    EXPECT_FALSE(m.PushKey('!', 0x02));
    for (uint8_t i = 0; i < 15; ++i) {
        EXPECT_EQ(m.ReadKey(), static_cast<uint16_t>(i << 8 | ('a' + i)));
    }
    // Wrapped around the end of the buffer and still in order.
    EXPECT_TRUE(m.PushKey('1', 0x02));
    // Seventeen accepted keys in a ring of sixteen words must have passed its end at least once.
    EXPECT_TRUE(m.PushKey('2', 0x03));
    EXPECT_EQ(m.ReadKey(), 0x0231);
    EXPECT_EQ(m.ReadKey(), 0x0332);
}

TEST(KeyBuffer, PointersOutsideTheBufferAreNeverFollowed) {
    Machine m(MachineConfig{});
    m.PokeWord(kBiosData, 0x1A, 0x0100);  // head far outside
    m.PokeWord(kBiosData, 0x1C, 0x0021);  // tail odd
    EXPECT_FALSE(m.KeyPressed());
    // A push still succeeds and its key can be read back, so bad pointers do not leave the buffer
    // unusable.
    EXPECT_TRUE(m.PushKey('k', 0x25));
    EXPECT_EQ(m.ReadKey(), 0x256B);
}

TEST(KeyWaits, AQuitEventRunsTheQuitHandler) {
    class QuittingPresenter final : public host::Presenter {
    public:
        bool Headless() const override { return false; }
        void Refresh(const host::RenderFn&) override {}
        // Delivers a single Quit event and then reports nothing more, so a loop that polls until
        // false comes to an end.
        bool PollEvent(host::InputEvent& e) override {
            if (sent_) {
                return false;
            }
            sent_ = true;
            e = host::InputEvent{};
            e.type = host::InputEvent::Type::Quit;
            return true;
        }
        void WaitForInput(const host::RenderFn&) override {}
        void ProgramEnded(const host::RenderFn&) override {}
        bool QuitRequested() const override { return sent_; }

    private:
        bool sent_ = false;
    };
    Machine m(MachineConfig{});
    m.AttachPresenter(std::make_unique<QuittingPresenter>());
    int quits = 0;
    m.SetQuitHandler([&quits] { ++quits; });
    // The port read is here for its side effect: it makes the machine poll the presenter, which
    // hands over the Quit event.
    m.In(0x3DA);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(m.ReadKey(), 0) << "a closed window does not keep the program waiting";
}

}  // namespace
}  // namespace pc::testing
