// Entering and leaving graphics: results, the order of autodetection, the modes each driver
// offers on each adapter, and the way back to text mode.
#include <vector>

#include "graph_fixture.h"
#include "platform/graph/driver_image.h"

namespace {

using graphtest::Config;
using graphtest::GraphTest;

// Reading the result also clears it: the first call gives grNoInitGraph and the second grOk. Code
// that needs the value twice must keep it in a variable.
TEST_F(GraphTest, ResultIsReadOnceAndNamesTheFailure) {
    graph::CloseGraph();  // not in graphics: harmless, only the result says so
    EXPECT_EQ(graph::GraphResult(), graph::grNoInitGraph);
    EXPECT_EQ(graph::GraphResult(), graph::grOk);
    EXPECT_EQ(M().VideoMode(), 0x03);
    EXPECT_FALSE(graph::GraphErrorMsg(graph::grNoLoadMem).empty());
}

TEST_F(GraphTest, InitGraphWithoutARegisteredDriverFindsNoFile) {
    int16_t driver = graph::Detect, mode = 0;
    graph::InitGraph(driver, mode, "");  // built-in detection picks EGAVGA, never registered
    EXPECT_EQ(graph::GraphResult(), graph::grFileNotFound);
    // The driver variable is passed by reference and carries the error code back, so it must be
    // set to Detect again before another attempt.
    EXPECT_EQ(driver, graph::grFileNotFound);
    EXPECT_EQ(M().VideoMode(), 0x03);
}

TEST_F(GraphTest, FailuresOfInitGraphLeaveTextMode) {
    // The result field is expected in two places, from GraphResult and in the driver variable. The
    // heap field is in bytes.
    struct Case {
        const char* what;
        host::Adapter adapter;
        int32_t heap;
        int16_t driver;
        int16_t mode;
        int16_t result;
    };
    // Each case leaves one condition unmet. CGA is a known driver number whose image was not
    // registered, so it gives grFileNotFound, while 99 is no driver number at all and gives
    // grInvalidDriver.
    const Case cases[] = {
        {"no graphics adapter", host::Adapter::None, 409600, graph::Detect, 0,
         graph::grNotDetected},
        {"no heap for the driver", host::Adapter::Vga, 1000, graph::Detect, 0, graph::grNoLoadMem},
        {"VGA mode on an EGA", host::Adapter::Ega, 409600, graph::VGA, graph::VGAHi,
         graph::grInvalidMode},
        {"mode the driver lacks", host::Adapter::Vga, 409600, graph::VGA, 3, graph::grInvalidMode},
        {"a driver only on disk", host::Adapter::Vga, 409600, graph::CGA, 0, graph::grFileNotFound},
        {"no such driver number", host::Adapter::Vga, 409600, 99, 0, graph::grInvalidDriver},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Use(Config(c.adapter));
        // This must follow Use, which sets the heap to 409600 bytes itself and would undo the
        // small heap of the second case.
        dos::ResetHeap(c.heap);
        // Use also empties the library, so the driver is registered again for each case.
        graph::RegisterBGIdriver(graph::EgaVgaDriverImage());
        int16_t driver = c.driver, mode = c.mode;
        graph::InitGraph(driver, mode, "");
        EXPECT_EQ(graph::GraphResult(), c.result);
        EXPECT_EQ(driver, c.result);
        EXPECT_EQ(M().VideoMode(), 0x03);
        // Whatever a failed start took from the heap must have been returned, whichever step it
        // failed at.
        EXPECT_EQ(dos::MemAvail(), c.heap);
    }
}

TEST_F(GraphTest, UserDriverTableHoldsTenDrivers) {
    const char* names[] = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9"};
    // Numbers are handed out in sequence from FirstUserDriver. The names array must hold at least
    // MaxUserDrivers entries, or this loop reads past its end.
    for (int i = 0; i < graph::MaxUserDrivers; ++i) {
        EXPECT_EQ(graph::InstallUserDriver(names[i], nullptr), graph::FirstUserDriver + i);
    }
    EXPECT_EQ(graph::InstallUserDriver("ONEMORE", nullptr), graph::grError);
    EXPECT_EQ(graph::GraphResult(), graph::grError);
    // A name already in the table is found again, full or not.
    EXPECT_EQ(graph::InstallUserDriver("D3", nullptr), graph::FirstUserDriver + 3);
    EXPECT_EQ(graph::GraphResult(), graph::grOk);
    EXPECT_EQ(graph::InstallUserDriver("", nullptr), graph::grError);
}

// Three user drivers with images of their own: the first declines, the second and third both
// accept; the second is entered, in the mode it proposed, and the third is never asked.
std::vector<int> gAsked;
// The routines take no arguments, so they record their calls in the global list. -1 declines.
int16_t DeclineFirst() {
    gAsked.push_back(1);
    return -1;
}
// An answer of zero or more accepts and is also the mode to start in: 1 selects the second entry
// of kTwoModes.
int16_t AcceptSecond() {
    gAsked.push_back(2);
    return 1;
}
int16_t AcceptThird() {
    gAsked.push_back(3);
    return 0;
}

// The position in the table is the mode number a program uses, so mode 0 sets BIOS mode 13h and
// mode 1 sets 0Eh. Reordering the entries would change what AcceptSecond proposes.
constexpr std::array<graph::image::ModeEntry, 2> kTwoModes = {{
    {0x13, 320, 200, graph::image::ModeNeeds::Vga},
    {0x0E, 640, 200, graph::image::ModeNeeds::Ega},
}};
// The three images differ only in name, so nothing but the detect answers can decide which driver
// is entered.
constexpr auto kFirst = graph::image::BuildDriverImage(
    "FIRST", 3, 0, graph::image::DriverKind::Packed256, 255, kTwoModes);
constexpr auto kSecond = graph::image::BuildDriverImage(
    "SECOND", 3, 0, graph::image::DriverKind::Packed256, 255, kTwoModes);
constexpr auto kThird = graph::image::BuildDriverImage(
    "THIRD", 3, 0, graph::image::DriverKind::Packed256, 255, kTwoModes);

TEST_F(GraphTest, DriverInForceCannotBeReplacedByADifferentImage) {
    EnterBgi256(1);
    EXPECT_GE(graph::RegisterBGIdriver(graph::Bgi256DriverImage()), 0);  // the same again
    // Same name but different contents, with two modes only. If it replaced the driver in use, the
    // highest mode could not stay at 4.
    constexpr auto kOther = graph::image::BuildDriverImage(
        "BGI256", 3, 2, graph::image::DriverKind::Packed256, 255, kTwoModes);
    EXPECT_EQ(graph::RegisterBGIdriver(kOther), graph::grError);
    EXPECT_EQ(graph::GetMaxMode(), 4);
    graph::CloseGraph();
    EXPECT_GE(graph::RegisterBGIdriver(kOther), 0);  // out of graphics it may change
}

TEST_F(GraphTest, UserDriversAreAskedInInstallationOrder) {
    // The list is global and outlasts a test, so calls recorded earlier must be dropped first.
    gAsked.clear();
    graph::InstallUserDriver("FIRST", DeclineFirst);
    const int16_t second = graph::InstallUserDriver("SECOND", AcceptSecond);
    graph::InstallUserDriver("THIRD", AcceptThird);
    // Images are registered after all three installations because each needs its name in the
    // table. The order of installation, not of registration, decides who is asked first.
    for (auto image : {std::span<const uint8_t>(kFirst), std::span<const uint8_t>(kSecond),
                       std::span<const uint8_t>(kThird)}) {
        ASSERT_GE(graph::RegisterBGIdriver(image), 0);
    }
    int16_t driver = graph::Detect, mode = 0;
    graph::InitGraph(driver, mode, "");
    ASSERT_EQ(graph::GraphResult(), graph::grOk);
    EXPECT_EQ(driver, second);
    EXPECT_EQ(mode, 1);
    // The missing 3 shows that the search ends at the first driver to accept.
    EXPECT_EQ(gAsked, (std::vector<int>{1, 2}));
    EXPECT_EQ(M().VideoMode(), 0x0E);
}

TEST_F(GraphTest, BuiltInDetectionFollowsWhenEveryUserDriverDeclines) {
    // The image of FIRST is registered as well, so the driver is passed over for its answer and
    // not for a missing image.
    graph::InstallUserDriver("FIRST", DeclineFirst);
    graph::RegisterBGIdriver(kFirst);
    EnterEgaVga();
    EXPECT_EQ(M().VideoMode(), 0x12);
}

TEST_F(GraphTest, ModeProposedByDetectThatTheDriverLacksStartsModeZero) {
    // 127 is beyond the driver's modes. Detection has still accepted, so InitGraph starts mode 0,
    // 320 x 200, and does not fail.
    EnterBgi256();  // its detect routine proposes 127
    EXPECT_EQ(graph::GetGraphMode(), 0);
    EXPECT_EQ(M().VideoMode(), 0x13);
    EXPECT_EQ(graph::GetMaxX(), 319);
    EXPECT_EQ(graph::GetMaxY(), 199);
    EXPECT_EQ(graph::GetMaxColor(), 255);
}

TEST_F(GraphTest, BuiltInDetectionTakesTheHighestPlanarMode) {
    struct Case {
        host::Adapter adapter;
        uint16_t biosMode;
        int16_t maxX, maxY, maxMode;
    };
    // The VESA adapter gives the same answer as plain VGA, since built-in detection picks the
    // planar driver even where larger modes exist. An EGA stops at 350 lines.
    const Case cases[] = {
        {host::Adapter::Vesa, 0x12, 639, 479, graph::VGAHi},
        {host::Adapter::Vga, 0x12, 639, 479, graph::VGAHi},
        {host::Adapter::Ega, 0x10, 639, 349, graph::EGAHi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.adapter));
        Use(Config(c.adapter));
        EnterEgaVga();
        EXPECT_EQ(M().VideoMode(), c.biosMode);
        EXPECT_EQ(graph::GetMaxX(), c.maxX);
        EXPECT_EQ(graph::GetMaxY(), c.maxY);
        EXPECT_EQ(graph::GetMaxMode(), c.maxMode);
        // Four planes give 16 colours, numbered 0 to 15.
        EXPECT_EQ(graph::GetMaxColor(), 15);
    }
}

// An empty list means that the configuration keeps its own modes, as the plain VGA case does.
struct MaxModeCase {
    host::Adapter adapter;
    uint32_t vramKb;
    std::vector<uint16_t> listed;
    int16_t maxMode;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter.
void PrintTo(const MaxModeCase& c, std::ostream* os) {
    *os << c.vramKb << " KB, " << c.listed.size() << " modes listed";
}

class MaxModeTest : public GraphTest, public ::testing::WithParamInterface<MaxModeCase> {};

TEST_P(MaxModeTest, IsTheHighestListedModeThatFits) {
    auto config = Config(GetParam().adapter, GetParam().vramKb);
    if (!GetParam().listed.empty()) {
        config.vesaModes = GetParam().listed;
    }
    Use(config);
    // This enters mode 0, so the maximum has to come from the adapter and its memory, not from the
    // current mode.
    EnterBgi256();
    EXPECT_EQ(graph::GetMaxMode(), GetParam().maxMode);
}

const std::vector<uint16_t> kAll = {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107};

// A mode needs width times height bytes. 1280 x 1024 is 1310720, too much for 1 MB (1048576) but
// not for 2 MB; 640 x 480 is 307200, too much for 256 KB (262144), where 640 x 400 with 256000
// still fits. The shorter lists show that their order does not matter and that a gap does not end
// the search: without 0x101, mode 3 is still found.
INSTANTIATE_TEST_SUITE_P(
    Adapters, MaxModeTest,
    ::testing::Values(MaxModeCase{host::Adapter::Vesa, 1024, kAll, 4},  // 1024 x 768
                      MaxModeCase{host::Adapter::Vesa, 512, kAll, 3},   // 800 x 600
                      MaxModeCase{host::Adapter::Vesa, 256, kAll, 1},   // 640 x 400 only
                      MaxModeCase{host::Adapter::Vesa, 2048, kAll, 5},  // 1280 x 1024
                      MaxModeCase{host::Adapter::Vesa, 1024, {0x101, 0x100}, 2},
                      MaxModeCase{host::Adapter::Vesa, 1024, {0x100, 0x103, 0x107}, 3},
                      MaxModeCase{host::Adapter::Vga, 256, {}, 0}));

TEST_F(GraphTest, SetGraphModeEntersListedModesAndRefusesOthers) {
    EnterBgi256();
    graph::SetGraphMode(4);
    EXPECT_EQ(graph::GraphResult(), graph::grOk);
    EXPECT_EQ(M().VideoMode(), 0x105);
    EXPECT_EQ(graph::GetMaxX(), 1023);
    EXPECT_EQ(graph::GetMaxY(), 767);
    // A refused mode must leave the screen, the mode number and the driver as they were, so the
    // program can go on drawing in mode 4.
    graph::SetGraphMode(5);  // 1280 x 1024 needs more than 1 MB
    EXPECT_EQ(graph::GraphResult(), graph::grInvalidMode);
    EXPECT_EQ(M().VideoMode(), 0x105);
    EXPECT_EQ(graph::GetGraphMode(), 4);
    graph::SetGraphMode(0);
    EXPECT_EQ(M().VideoMode(), 0x13);
}

TEST_F(GraphTest, SetGraphModeClearsTheScreenAndResetsSettings) {
    EnterBgi256(2);
    graph::SetFillStyle(graph::SolidFill, 12);
    graph::Bar(0, 0, 639, 479);
    graph::SetColor(3);
    graph::SetGraphMode(1);
    EXPECT_EQ(graph::GetColor(), 15) << "back to the white a mode starts with";
    // The step of 997 is no multiple of the row length, so the 257 samples fall in changing
    // columns and spread over all of the 256000 visible bytes.
    for (size_t i = 0; i < 640 * 400; i += 997) {
        ASSERT_EQ(M().Vram()[i], 0) << "byte " << i;
    }
}

TEST_F(GraphTest, CloseGraphReturnsToTheModeInForceBeforeInitGraph) {
    // The machine says the program started in mode 07h; CloseGraph sets that mode again.
    bool answered = false;
    // Only the first query for the current mode (AH = 0Fh) is answered here; true tells the
    // machine that the call is handled. AX = 5007h reports 80 columns in AH and mode 07h in AL,
    // and BX = 0 reports page 0. Later queries get the machine's own answer.
    M().SetBiosHook([&](uint8_t, pc::Regs& regs) {
        if (!answered && regs.ah() == 0x0F) {
            answered = true;
            regs.ax = 0x5007;
            regs.bx = 0;
            return true;
        }
        return false;
    });
    EnterEgaVga();
    // Logging starts after graphics is entered, so the mode set found below is the one CloseGraph
    // makes.
    M().SetCallLogging(true);
    graph::CloseGraph();
    EXPECT_EQ(graph::GraphResult(), graph::grOk);
    bool setSeven = false;
    for (const auto& call : M().CallLog()) {
        // AH = 00h sets a mode and AL = 07h names it, so the whole of AX is compared.
        setSeven |= call.in.ax == 0x0007;
    }
    EXPECT_TRUE(setSeven);
    graph::CloseGraph();  // a second time: only the result changes
    EXPECT_EQ(graph::GraphResult(), graph::grNoInitGraph);
}

TEST_F(GraphTest, CloseGraphGivesBackTheHeapAndTextMode) {
    const int32_t before = dos::MemAvail();
    EnterBgi256(3);
    // The driver occupies heap while graphics is on; without this check, the equality after
    // CloseGraph could hold with nothing ever allocated.
    EXPECT_LT(dos::MemAvail(), before);
    graph::CloseGraph();
    EXPECT_EQ(dos::MemAvail(), before);
    EXPECT_EQ(M().VideoMode(), 0x03);
    // Drawing outside graphics changes nothing and says why.
    graph::Bar(0, 0, 10, 10);
    EXPECT_EQ(graph::GraphResult(), graph::grNoInitGraph);
}

}  // namespace
