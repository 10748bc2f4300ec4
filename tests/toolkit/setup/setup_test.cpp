// The two setup units as the programs use them: graphics entered through compiled-in images,
// ColorBase, the VESA mode table, and the exit procedure that leaves graphics however a
// program ends.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/graph/graph.h"
#include "platform/host/settings.h"
#include "platform/pc/pc.h"
#include "toolkit/setup/setup_bgi256.h"
#include "toolkit/setup/setup_egavga.h"
#include "toolkit/video/vga_screen.h"

namespace {

using namespace pcxkit;

// Each of the 80 x 25 cells has a character byte and an attribute byte.
constexpr int kTextBytes = 80 * 25 * 2;

pc::MachineConfig Config(host::Adapter adapter, uint32_t vramKb = 1024) {
    pc::MachineConfig config;
    config.adapter = adapter;
    config.vramKb = vramKb;
    config.fastTime = true;
    return config;
}

// Every case starts on a VESA adapter; a case that needs another adapter, less video memory or a
// small heap calls Use again, which ends the previous program before it builds the new machine.
class SetupTest : public ::testing::Test {
protected:
    void SetUp() override { Use(host::Adapter::Vesa); }
    // The exit procedures close graphics and so need the library and the machine, which are taken
    // away after them.
    void TearDown() override {
        RunExitChain();
        graph::ResetLibrary();
        pc::InstallMachine(nullptr);
    }

    // As at program start: text mode, the library started with the small font registered,
    // ColorBase 0, no exit procedure. What the previous program left in the chain runs first,
    // as it would have when that program ended.
    void Use(host::Adapter adapter, uint32_t vramKb = 1024, int32_t heap = 409600) {
        // Comes before anything is replaced, so the old procedures still meet the machine they
        // were installed on.
        RunExitChain();
        host::Settings settings;
        settings.display = host::Display::Headless;
        settings.adapter = adapter;
        settings.vramKb = vramKb;
        settings.heap = heap;
        host::OverrideSettings(settings);
        graph::ResetLibrary();
        dos::ResetHeap(heap);
        pc::InstallMachine(std::make_unique<pc::Machine>(Config(adapter, vramKb)));
        bgi256::StartUp();
        // InitBgi256 changes both globals, to 240 and false, and neither belongs to the machine or
        // the library, so they are put back by hand.
        ColorBase = 0;
        dos::DirectVideo = true;
    }

    pc::Machine& M() { return pc::TheMachine(); }

    std::vector<uint8_t> TextScreen() {
        std::vector<uint8_t> text(kTextBytes);
        M().ReadBlock(0xB800, 0, text.data(), text.size());
        return text;
    }

    // Runs the exit chain as the run time does at termination.
    static void RunExitChain() {
        // The limit of 16 turns a procedure that keeps reinstalling itself into a failed check
        // instead of an endless loop.
        for (int i = 0; i < 16 && dos::ExitProc != nullptr; ++i) {
            const auto proc = dos::ExitProc;
            // Cleared before the call, because a procedure continues the chain by storing its
            // predecessor here. One that stores nothing ends it.
            dos::ExitProc = nullptr;
            proc();
        }
        ASSERT_EQ(dos::ExitProc, nullptr) << "the exit chain does not end";
    }
};

// Graph mode 1 is the first row. Mode 0 is 320 x 200 and has no VBE mode, so its index is -1 and
// must not be used as a subscript.
TEST_F(SetupTest, VesaModeIndexSelectsTheTableRow) {
    EXPECT_EQ(VesaModeTable[VesaModeIndex(1)], 0x100);
    EXPECT_EQ(VesaModeTable[VesaModeIndex(2)], 0x101);
    EXPECT_EQ(VesaModeTable[VesaModeIndex(5)], 0x107);
    EXPECT_EQ(VesaModeIndex(0), -1);
    EXPECT_EQ(VesaModeTable[7], 0x106);
}

// Without VBE mode 0 is the highest, and the setup still moves ColorBase to 240 and installs its
// exit procedure.
TEST_F(SetupTest, InitBgi256WithoutVbeLeaves320x200x256) {
    Use(host::Adapter::Vga);
    EXPECT_EQ(ColorBase, 0);
    ASSERT_TRUE(InitBgi256());
    EXPECT_EQ(M().VideoMode(), 0x13);
    EXPECT_EQ(graph::GetMaxX(), 319);
    EXPECT_EQ(graph::GetMaxY(), 199);
    EXPECT_EQ(graph::GetMaxColor(), 255);
    EXPECT_EQ(graph::GetMaxMode(), 0);
    EXPECT_EQ(ColorBase, 240);
    EXPECT_FALSE(dos::DirectVideo);
    EXPECT_EQ(dos::ExitProc, bgi256::CloseGraphOnExit);
}

// What the VESA programs do after InitBgi256: the table row of GetMaxMode is the VBE mode that
// SetGraphMode entered.
TEST_F(SetupTest, MaxModeAndTheTableAgreeWithTheAdapter) {
    struct Case {
        uint32_t vramKb;
        int16_t maxMode;
        uint16_t vbeMode;
    };
    // The highest mode is the largest that fits the memory at one byte a pixel. 1024 x 768 needs
    // 786432 bytes and fits in 1024 KB; 512 KB hold 800 x 600, which needs 480000; 1280 x 1024
    // needs 1310720 and so 2048 KB.
    for (const Case c : {Case{1024, 4, 0x105}, Case{512, 3, 0x103}, Case{2048, 5, 0x107}}) {
        SCOPED_TRACE(c.vramKb);
        Use(host::Adapter::Vesa, c.vramKb);
        ASSERT_TRUE(InitBgi256());
        EXPECT_EQ(M().VideoMode(), 0x13);  // mode 0 until the program switches
        const int16_t m = graph::GetMaxMode();
        EXPECT_EQ(m, c.maxMode);
        graph::SetGraphMode(m);
        EXPECT_EQ(M().VideoMode(), c.vbeMode);
        EXPECT_EQ(VesaModeTable[VesaModeIndex(m)], c.vbeMode);
        // Leaves graphics on this machine before the next round installs another.
        RunExitChain();
        EXPECT_EQ(M().VideoMode(), 0x03);
    }
}

// ColorBase moves to 240 on success alone, and InitEgaVga leaves it at 0. A program may therefore
// add it to its colours after either setup.
TEST_F(SetupTest, ColorBaseBeforeAfterFailedAndAfterSuccessfulSetup) {
    Use(host::Adapter::Vga, 256, 1000);  // too little heap for the driver
    EXPECT_EQ(ColorBase, 0);
    EXPECT_FALSE(InitBgi256());
    EXPECT_EQ(ColorBase, 0);
    EXPECT_EQ(M().VideoMode(), 0x03);
    // What stays in place after a failure: the exit procedure and the console switch.
    EXPECT_EQ(dos::ExitProc, bgi256::CloseGraphOnExit);
    EXPECT_FALSE(dos::DirectVideo);
    RunExitChain();
    Use(host::Adapter::Vga);
    EXPECT_TRUE(InitBgi256());
    EXPECT_EQ(ColorBase, 240);
    RunExitChain();
    Use(host::Adapter::Vga);
    EXPECT_TRUE(InitEgaVga());
    EXPECT_EQ(ColorBase, 0);
}

TEST_F(SetupTest, InitBgi256FailsWhenTheDriverTableIsFull) {
    for (int i = 0; i < graph::MaxUserDrivers; ++i) {
        // The names differ in their last character, so each call adds an entry of its own until no
        // place is left for the driver InitBgi256 needs.
        const char name[] = {'U', static_cast<char>('0' + i), '\0'};
        graph::InstallUserDriver(name, nullptr);
    }
    EXPECT_FALSE(InitBgi256());
    EXPECT_EQ(M().VideoMode(), 0x03);
    EXPECT_EQ(ColorBase, 0);
}

TEST_F(SetupTest, InitEgaVgaOnAVgaGives640x480ForTheScreenObject) {
    Use(host::Adapter::Vga);
    auto screen = Make<TVgaScreen>();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(InitEgaVga());
    EXPECT_EQ(M().VideoMode(), 0x12);
    // The screen object was made in text mode and does not follow the switch by itself; its size
    // is valid after ModeChanged has succeeded.
    ASSERT_TRUE(screen->ModeChanged());
    EXPECT_EQ(screen->MaxX(), 639);
    EXPECT_EQ(screen->MaxY(), 479);
    EXPECT_EQ(graph::GetMaxColor(), 15);
    EXPECT_EQ(dos::ExitProc, egavga::CloseGraphOnExit);
}

// An EGA has no mode 12h, so the highest is 10h with 640 x 350 pixels.
TEST_F(SetupTest, InitEgaVgaOnAnEgaTakesItsHighestMode) {
    Use(host::Adapter::Ega);
    ASSERT_TRUE(InitEgaVga());
    EXPECT_EQ(M().VideoMode(), 0x10);
    EXPECT_EQ(graph::GetMaxY(), 349);
}

TEST_F(SetupTest, SetupWithoutAGraphicsAdapterFailsInTextMode) {
    Use(host::Adapter::None);
    EXPECT_FALSE(InitEgaVga());
    EXPECT_FALSE(InitBgi256());
    EXPECT_EQ(M().VideoMode(), 0x03);
    EXPECT_EQ(ColorBase, 0);
}

TEST_F(SetupTest, SmallFontIsRegisteredAtStartUp) {
    Use(host::Adapter::Vga);
    ASSERT_TRUE(InitBgi256());
    graph::SetTextStyle(graph::SmallFont, graph::HorizDir, 4);
    // SetTextStyle returns nothing, so a font that could not be loaded would show up here.
    EXPECT_EQ(graph::GraphResult(), graph::grOk);
    EXPECT_EQ(graph::TextHeight("Mg"), 11);
}

// A predecessor in the exit chain: it records that it ran and what the library said then.
bool gPredecessorRan = false;
int16_t gResultSeen = 0;
// Runs after CloseGraphOnExit, so the result it records is the one that CloseGraph left.
void Predecessor() {
    gPredecessorRan = true;
    gResultSeen = graph::GraphResult();
}

TEST_F(SetupTest, ProgramThatHaltsAfterAFailedSetupRunsCloseGraphOnExit) {
    Use(host::Adapter::None);
    gPredecessorRan = false;
    std::vector<uint8_t> textBefore;
    const int code = dos::RunProgram([&] {
        // Installed before the setup, which saves it and has to put it back when the program ends.
        dos::ExitProc = Predecessor;
        dos::WriteLn("starting");
        // Taken after the program's own output, so any later difference would come from the setup
        // or the exit chain.
        textBefore = TextScreen();
        if (!InitBgi256()) {
            // Halt ends the program at once and RunProgram returns its code, so the failure line
            // below is not reached.
            dos::Halt(0);
        }
        ADD_FAILURE() << "the setup should have failed";
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(gPredecessorRan);                  // CloseGraphOnExit reinstalled it ...
    EXPECT_EQ(gResultSeen, graph::grNoInitGraph);  // ... after its harmless CloseGraph
    EXPECT_EQ(M().VideoMode(), 0x03);
    EXPECT_EQ(TextScreen(), textBefore);
}

TEST_F(SetupTest, ProgramEndingInGraphicsIsBackInTextMode) {
    // In the second round the program closes graphics itself and the exit procedure closes it
    // again, which must do no harm.
    for (bool closesItself : {false, true}) {
        SCOPED_TRACE(closesItself);
        Use(host::Adapter::Vesa);
        gPredecessorRan = false;
        const int code = dos::RunProgram([&] {
            dos::ExitProc = Predecessor;
            ASSERT_TRUE(InitBgi256());
            graph::SetGraphMode(graph::GetMaxMode());
            if (closesItself) {
                graph::CloseGraph();
            }
        });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(gPredecessorRan);
        EXPECT_EQ(M().VideoMode(), 0x03);
    }
}

TEST_F(SetupTest, SecondSetupCallKeepsTheExitChainFinite) {
    Use(host::Adapter::Vga);
    gPredecessorRan = false;
    dos::ExitProc = Predecessor;
    ASSERT_TRUE(InitBgi256());
    // By now ExitProc is CloseGraphOnExit itself. Were it saved as its own predecessor, it would
    // reinstall itself each time it ran and the chain would not end, so SavedExitProc must still
    // be Predecessor.
    ASSERT_TRUE(InitBgi256());
    EXPECT_EQ(bgi256::SavedExitProc, Predecessor);
    RunExitChain();
    EXPECT_TRUE(gPredecessorRan);
    EXPECT_EQ(M().VideoMode(), 0x03);
}

TEST_F(SetupTest, EgaVgaProgramThatHaltsAfterAFailedSetupStaysInTextMode) {
    // The adapter would do, but 1000 bytes of heap are too few for the driver.
    Use(host::Adapter::Vga, 256, 1000);
    gPredecessorRan = false;
    const int code = dos::RunProgram([&] {
        dos::ExitProc = Predecessor;
        if (!InitEgaVga()) {
            dos::Halt(0);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(gPredecessorRan);
    EXPECT_EQ(M().VideoMode(), 0x03);
}

}  // namespace
