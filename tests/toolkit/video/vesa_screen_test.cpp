/*
 * Checks how TVesaScreen picks its best mode from the BIOS list, changes modes, chooses the
 * windows for reading and writing, and reports failures through VesaStatus. A test shapes the
 * emulated machine first, with a mode list, blocks in fakeModes or status words in failingModes,
 * because Init queries the BIOS while Make runs. It then compares the screen's values with the
 * logged INT 10h calls. VesaStatus is shared by all screens and keeps an error until a new Init or
 * GetVbeInfo clears it.
 */
#include "toolkit/video/vesa_screen.h"

#include "video_fixture.h"

namespace pcxkit::testing {
namespace {

class VesaScreenTest : public VideoTest {
protected:
    // These attributes reach only the mode blocks the emulated BIOS builds itself, since a
    // FakeMode carries its own winA and winB. The defaults describe a single window A that is both
    // readable and writable.
    void InstallModes(std::vector<uint16_t> modes, uint8_t winA = 0x07, uint8_t winB = 0x00) {
        pc::MachineConfig config;
        config.vesaModes = std::move(modes);
        config.winAAttributes = winA;
        config.winBAttributes = winB;
        // Replaces the whole machine, so earlier hooks, modes and log entries are gone, while
        // fakeModes and failingModes belong to the fixture and stay.
        Install(config);
    }
};

TEST_F(VesaScreenTest, TheLastQualifyingModeOfTheListIsBest) {
    InstallModes({0x101, 0x100, 0x103});
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(VesaStatus, vesaOk);
    EXPECT_EQ(screen->VideoModes(), (std::vector<uint16_t>{0x101, 0x100, 0x103}));
    EXPECT_EQ(screen->BestMode, 0x103);
    EXPECT_EQ(screen->CurrentMode, 0x103) << "before any mode is set it is the best mode";
    // The limits are the last valid coordinates, so 800 by 600 gives 799 and 599.
    EXPECT_EQ(screen->MaxX(), 799);
    EXPECT_EQ(screen->MaxY(), 599);
}

TEST_F(VesaScreenTest, AnUnsupportedModeIsPassedOver) {
    InstallModes({0x101, 0x100, 0x103});
    FakeMode unsupported;
    // Bit 0 is the flag for a supported mode. With it clear, the size and the default memory model
    // 4, which would qualify, do not count.
    unsupported.attributes = 0x0000;
    unsupported.width = 800;
    unsupported.height = 600;
    fakeModes[0x103] = unsupported;
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    // Position in the list decides, not size or number: 100h stands after 101h and wins, although
    // its 640 by 400 is smaller than 640 by 480.
    EXPECT_EQ(screen->BestMode, 0x100);
    EXPECT_EQ(screen->MaxX(), 639);
    EXPECT_EQ(screen->MaxY(), 399);
}

TEST_F(VesaScreenTest, OnlyPaletteGraphicsModelsQualify) {
    struct Case {
        uint8_t model;
        bool qualifies;
    };
    // Models 1 to 5 qualify, and the table also covers the neighbours on both sides, 0 below and 6
    // and 7 above.
    const Case cases[] = {{0, false}, {1, true}, {2, true},  {3, true},
                          {4, true},  {5, true}, {6, false}, {7, false}};
    for (const Case& c : cases) {
        InstallModes({0x100, 0x101});
        FakeMode candidate;
        candidate.memoryModel = c.model;
        fakeModes[0x101] = candidate;
        // Mode 100h is made a text mode in every round, so whether a listed mode qualifies depends
        // on 101h alone.
        FakeMode text;
        text.memoryModel = 0;
        fakeModes[0x100] = text;
        // Mode 00FFh is not in the list. Init turns to it when nothing qualifies, and it must be
        // describable then, or Make would return null instead of showing the fallback.
        FakeMode fallback;
        fallback.width = 320;
        fallback.height = 200;
        fakeModes[0x00FF] = fallback;
        auto screen = Make<TVesaScreen>();
        ASSERT_TRUE(screen) << "model " << int(c.model);
        EXPECT_EQ(screen->BestMode, c.qualifies ? 0x101 : 0x00FF) << "model " << int(c.model);
        // The next InstallModes would not empty this map, so the round removes its own blocks.
        fakeModes.clear();
    }
}

TEST_F(VesaScreenTest, NoQualifyingModeNeedsTheBiosToDescribeModeFFh) {
    InstallModes({0x100, 0x101});
    FakeMode text;
    text.memoryModel = 0;
    FakeMode direct;
    direct.memoryModel = 6;
    fakeModes[0x100] = text;
    fakeModes[0x101] = direct;
    // In 014Fh, AL = 4Fh says the function exists and AH = 01h that it failed. The two listed
    // modes are describable, so only the fallback query fails.
    failingModes[0x00FF] = 0x014F;
    const int32_t freeBefore = dos::MemAvail();

    EXPECT_EQ(Make<TVesaScreen>(), nullptr);
    EXPECT_EQ(VesaStatus, vesaModeInfoFailed);
    EXPECT_EQ(dos::MemAvail(), freeBefore);
    const auto queries = CallsWithAx(0x4F01);
    ASSERT_FALSE(queries.empty());
    // The last query names the fallback, which shows that the listed modes were rejected first and
    // that the error came from 00FFh.
    EXPECT_EQ(queries.back().in.cx, 0x00FF);
}

// An unsupported mode is skipped, but a mode whose query fails ends Init, even with good modes
// before and after it in the list.
TEST_F(VesaScreenTest, AnUndescribableListedModeFailsInit) {
    InstallModes({0x100, 0x101, 0x103});
    failingModes[0x101] = 0x014F;
    const int32_t freeBefore = dos::MemAvail();
    EXPECT_EQ(Make<TVesaScreen>(), nullptr);
    EXPECT_EQ(VesaStatus, vesaModeInfoFailed);
    EXPECT_EQ(dos::MemAvail(), freeBefore);
}

// Success is AX = 004Fh. 014Fh is wrong in AH only and gives the "failed" codes, while 0000h and
// 004Eh are wrong in AL only and give the "no" codes.
TEST_F(VesaScreenTest, FailedVbeCallsStoreTheirStatusCodes) {
    struct Case {
        uint16_t ax;
        int16_t controllerStatus;
        int16_t modeStatus;
    };
    // When both halves of AX are wrong, the "failed" code stands.
    const Case cases[] = {{0x0000, vesaNoVbe, vesaNoModeInfo},
                          {0x014F, vesaVbeFailed, vesaModeInfoFailed},
                          {0x0100, vesaVbeFailed, vesaModeInfoFailed},
                          {0x004E, vesaNoVbe, vesaNoModeInfo}};
    for (const Case& c : cases) {
        InstallModes({0x101});
        auto screen = Make<TVesaScreen>();
        ASSERT_TRUE(screen);
        // The hook goes in only after Make, because Init needs working VBE calls.
        Machine().SetBiosHook([&c](uint8_t, pc::Regs& regs) {
            if (regs.ah() != 0x4F) {
                return false;
            }
            regs.ax = c.ax;
            return true;
        });
        screen->GetModeInfo(0x101);
        EXPECT_EQ(VesaStatus, c.modeStatus) << std::hex << c.ax;
        // Each query stores its own result, so the controller's code replaces the one GetModeInfo
        // has just left.
        screen->GetVbeInfo();
        EXPECT_EQ(VesaStatus, c.controllerStatus) << std::hex << c.ax;
    }
}

TEST_F(VesaScreenTest, AnAdapterWithoutVbeGivesNoScreenAndKeepsTheHeap) {
    pc::MachineConfig config;
    config.adapter = host::Adapter::Vga;
    Install(config);
    const int32_t freeBefore = dos::MemAvail();
    EXPECT_EQ(Make<TVesaScreen>(), nullptr);
    // Either code is accepted, since the choice between them depends on what the BIOS leaves in AX
    // for a call it does not know.
    EXPECT_TRUE(VesaStatus == vesaNoVbe || VesaStatus == vesaVbeFailed) << VesaStatus;
    EXPECT_EQ(dos::MemAvail(), freeBefore);
}

TEST_F(VesaScreenTest, EveryHeapShortageGivesEverythingBack) {
    // Walk the heap size up through the object and both blocks: each attempt either makes the
    // screen or fails, and in both cases leaves the heap as it found it.
    InstallModes({0x101});
    bool made = false;
    // Counts the object and its two VBE blocks. The loop may go 256 bytes beyond this sum and
    // stops at the first size that succeeds.
    const int32_t needed = static_cast<int32_t>(sizeof(TVesaScreen) + 2 * kVbeBlockBytes);
    for (int32_t heap = 0; heap <= needed + 256 && !made; heap += 4) {
        dos::ResetHeap(heap);
        {
            // The inner scope destroys the screen before MemAvail is read, so a successful attempt
            // must also return its memory.
            auto screen = Make<TVesaScreen>();
            made = screen != nullptr;
            if (made) {
                EXPECT_TRUE(screen->VbeInfo && screen->ModeInfo);
            }
        }
        EXPECT_EQ(dos::MemAvail(), heap) << "heap of " << heap << " bytes";
    }
    EXPECT_TRUE(made);
}

TEST_F(VesaScreenTest, ANewInitClearsAnEarlierError) {
    // A leftover error would make SetMode and SelectMode refuse every mode, so Init has to start
    // from a clear status.
    VesaStatus = vesaModeInfoFailed;
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(VesaStatus, vesaOk);
}

TEST_F(VesaScreenTest, SetModeSetsADescribableMode) {
    InstallModes({0x101, 0x103});
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->MaxX(), 799);
    // Drops the calls Init made, so the counts below belong to SetMode alone.
    ClearLog();

    screen->SetMode(0x101);

    const auto sets = CallsWithAx(0x4F02);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].in.bx, 0x101);
    EXPECT_EQ(Machine().VideoMode(), 0x101);
    EXPECT_EQ(screen->CurrentMode, 0x101);
    EXPECT_EQ(screen->MaxX(), 639);
    EXPECT_EQ(screen->MaxY(), 479);
    EXPECT_EQ(screen->MemoryModel(), 4);
    EXPECT_EQ(screen->BytesPerScanLine(), 640);
    EXPECT_EQ(screen->WinSize(), 64);
    EXPECT_EQ(CallsWithAx(0x1B00).size(), 1u) << "the BIOS state is read for the new mode";
}

// VesaStatus acts as a latch here: after a failed mode query, SetMode and SelectMode refuse even
// good modes until GetVbeInfo succeeds.
TEST_F(VesaScreenTest, SetModeRefusesAnUndescribableModeUntilVbeInfoIsReadAgain) {
    InstallModes({0x101, 0x103});
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    failingModes[0x155] = 0x014F;
    ClearLog();

    screen->SetMode(0x155);
    EXPECT_TRUE(CallsWithAx(0x4F02).empty());
    EXPECT_EQ(VesaStatus, vesaModeInfoFailed);
    EXPECT_EQ(screen->CurrentMode, 0x103);
    EXPECT_EQ(screen->MaxX(), 799) << "the information describes the current mode again";
    const auto queries = CallsWithAx(0x4F01);
    // The first query is for 155h and fails. The second reads 103h again to refill the block, and
    // its success does not clear the error.
    ASSERT_EQ(queries.size(), 2u);
    EXPECT_EQ(queries[1].in.cx, 0x103);

    screen->SetMode(0x101);
    EXPECT_TRUE(CallsWithAx(0x4F02).empty()) << "the error code still stands";
    EXPECT_FALSE(screen->SelectMode(0x101));

    screen->GetVbeInfo();
    ASSERT_EQ(VesaStatus, vesaOk);
    screen->SetMode(0x101);
    EXPECT_EQ(CallsWithAx(0x4F02).size(), 1u);
    EXPECT_EQ(screen->CurrentMode, 0x101);
}

// SelectMode does the bookkeeping of SetMode, reading the mode block and the BIOS state, but
// leaves out the 4F02h call.
TEST_F(VesaScreenTest, SelectModeAdoptsAModeWithoutSettingIt) {
    InstallModes({0x101, 0x103});
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    ClearLog();
    EXPECT_TRUE(screen->SelectMode(0x101));
    EXPECT_TRUE(CallsWithAx(0x4F02).empty());
    EXPECT_EQ(screen->CurrentMode, 0x101);
    EXPECT_EQ(screen->MaxX(), 639);
    EXPECT_EQ(CallsWithAx(0x1B00).size(), 1u);

    failingModes[0x155] = 0x0100;
    EXPECT_FALSE(screen->SelectMode(0x155));
    EXPECT_EQ(screen->CurrentMode, 0x101);
}

// One pair of attribute bytes with the window and segment expected for each direction. Bit 0 means
// the window exists, bit 1 that it can be read and bit 2 that it can be written, so 03h is
// read-only and 05h write-only.
struct WindowCase {
    uint8_t winA;
    uint8_t winB;
    uint16_t writeWindow;
    uint16_t writeSegment;
    uint16_t readWindow;
    uint16_t readSegment;
};

class VesaWindowTest : public VesaScreenTest, public ::testing::WithParamInterface<WindowCase> {};

// Window A at A400h and B at B000h, so each segment shows which field it came from and the
// fallback A000h stands apart from both.
TEST_P(VesaWindowTest, WindowsFollowTheirAttributes) {
    const WindowCase& c = GetParam();
    FakeMode mode;
    mode.winA = c.winA;
    mode.winB = c.winB;
    mode.winASegment = 0xA400;
    mode.winBSegment = 0xB000;
    fakeModes[0x101] = mode;
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->SelectMode(0x101));

    // 99 is no window number, so an output the call leaves untouched would show.
    uint16_t window = 99, segment = 0;
    screen->WriteWindow(window, segment);
    EXPECT_EQ(window, c.writeWindow);
    EXPECT_EQ(segment, c.writeSegment);
    window = 99;
    screen->ReadWindow(window, segment);
    EXPECT_EQ(window, c.readWindow);
    EXPECT_EQ(segment, c.readSegment);
}

// In the row 06h, 07h window A lacks the existence bit, so B serves both directions despite A's
// other bits. In the row 01h, 01h both windows exist but neither can be read or written, which
// gives window 0 at A000h.
INSTANTIATE_TEST_SUITE_P(Attributes, VesaWindowTest,
                         ::testing::Values(WindowCase{0x07, 0x00, 0, 0xA400, 0, 0xA400},
                                           WindowCase{0x03, 0x05, 1, 0xB000, 0, 0xA400},
                                           WindowCase{0x05, 0x03, 0, 0xA400, 1, 0xB000},
                                           WindowCase{0x00, 0x00, 0, 0xA000, 0, 0xA000},
                                           WindowCase{0x06, 0x07, 1, 0xB000, 1, 0xB000},
                                           WindowCase{0x01, 0x01, 0, 0xA000, 0, 0xA000}));

TEST_F(VesaScreenTest, WindowsComeFromTheBiosModeInformation) {
    // No fake block is used: A is read-only and B write-only in the machine's own configuration,
    // so writes go to window 1 and reads to window 0.
    InstallModes({0x101}, 0x03, 0x05);
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    screen->SetMode(0x101);
    uint16_t window = 99, segment = 0;
    screen->WriteWindow(window, segment);
    EXPECT_EQ(window, 1);
    EXPECT_EQ(segment, screen->WinBSegment());
    screen->ReadWindow(window, segment);
    EXPECT_EQ(window, 0);
    EXPECT_EQ(segment, screen->WinASegment());
}

TEST_F(VesaScreenTest, SetBankPassesWindowAndBank) {
    InstallModes({0x101});
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    screen->SetMode(0x101);
    ClearLog();
    screen->SetBank(0, 3);
    const auto calls = CallsWithAx(0x4F05);
    ASSERT_EQ(calls.size(), 1u);
    // BH = 0 asks to set the window position and BL names the window.
    EXPECT_EQ(calls[0].in.bx, 0x0000);
    EXPECT_EQ(calls[0].in.dx, 3);
    EXPECT_EQ(Machine().WindowBank(0), 3);
    // The window then shows video memory from 3 * 64 KB on.
    Machine().Poke(0xA000, 0x10, 0x5C);
    EXPECT_EQ(Machine().Vram()[3 * 65536 + 0x10], 0x5C);
}

// The order follows the attributes: with 03h and 05h B takes writes, so window 1 comes before
// window 0. With 07h and 00h both roles fall to A, and window 0 is set twice.
TEST_F(VesaScreenTest, ResetBanksSetsTheWriteWindowFirst) {
    struct Case {
        uint8_t winA;
        uint8_t winB;
        uint8_t firstWindow;
        uint8_t secondWindow;
    };
    const Case cases[] = {{0x03, 0x05, 1, 0}, {0x05, 0x03, 0, 1}, {0x07, 0x00, 0, 0}};
    for (const Case& c : cases) {
        InstallModes({0x101}, c.winA, c.winB);
        auto screen = Make<TVesaScreen>();
        ASSERT_TRUE(screen);
        screen->SetMode(0x101);
        // Banks other than 0 are set first, so that the reset has something to change.
        screen->SetBank(0, 2);
        screen->SetBank(1, 4);
        ClearLog();

        screen->ResetBanks();

        const auto calls = CallsWithAx(0x4F05);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].in.bx, c.firstWindow);
        EXPECT_EQ(calls[1].in.bx, c.secondWindow);
        for (const pc::BiosCall& call : calls) {
            EXPECT_EQ(call.in.dx, 0);
        }
        EXPECT_EQ(Machine().WindowBank(c.firstWindow), 0);
        EXPECT_EQ(Machine().WindowBank(c.secondWindow), 0);
    }
}

TEST_F(VesaScreenTest, AModeListWithoutAnEndStopsAfterOneSegment) {
    // A controller block whose mode list runs through a whole segment of 0101h words.
    for (uint32_t offset = 0; offset < 0x10000; offset += 2) {
        Machine().PokeWord(0x2000, static_cast<uint16_t>(offset), 0x0101);
    }
    Machine().SetBiosHook([](uint8_t, pc::Regs& regs) {
        if (regs.ax == 0x4F00 && regs.buffer) {
            std::memset(regs.buffer, 0, regs.bufferSize);
            std::memcpy(regs.buffer, "VESA", 4);
            // The block reports version 2.0, and the words at 0Eh and 10h are the offset and
            // segment of the mode list, 2000:0000.
            PutWord(regs.buffer, 0x04, 0x0200);
            PutWord(regs.buffer, 0x0E, 0x0000);
            PutWord(regs.buffer, 0x10, 0x2000);
            regs.ax = 0x004F;
            return true;
        }
        return false;
    });
    // The list can cause as many mode queries as it has entries, and nothing here reads the log.
    Machine().SetCallLogging(false);
    auto screen = Make<TVesaScreen>();
    ASSERT_TRUE(screen);
    // A segment of 10000h bytes holds 8000h words. With no FFFFh word to end the list, this count
    // is what stops the reading.
    EXPECT_EQ(screen->VideoModes().size(), 0x8000u);
    EXPECT_EQ(screen->BestMode, 0x101);
}

}  // namespace
}  // namespace pcxkit::testing
