// Registration of driver and font images: the project's own images are accepted, and every kind
// of damage a file or a careless build could do is refused with a negative result.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/graph/driver_image.h"
#include "platform/graph/font_image.h"
#include "platform/graph/graph.h"
#include "platform/graph/images.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Images come as read-only spans, so each test damages its own vector and the shared image stays
// whole for the next one.
Bytes Copy(std::span<const uint8_t> image) { return Bytes(image.begin(), image.end()); }

// Damage that keeps the checksum right, so the check behind it is the one that must refuse.
void Reseal(Bytes& bytes) {
    // The stored sum is 16 bits, low byte first: 0x1234 is written as 0x34, 0x12. The buffer must
    // reach past kChecksumOffset + 1, so damage that empties or cuts an image inside its header
    // must not call this.
    const uint16_t sum = graph::image::BodyChecksum(bytes);
    bytes[graph::image::kChecksumOffset] = static_cast<uint8_t>(sum & 0xFF);
    bytes[graph::image::kChecksumOffset + 1] = static_cast<uint8_t>(sum >> 8);
}

// Driver and font tables belong to the library, not to the fixture object, so they are cleared on
// both sides of a test. Otherwise a driver installed by one test would make its image acceptable
// in the next.
class ImageTest : public ::testing::Test {
protected:
    void SetUp() override { graph::ResetLibrary(); }
    void TearDown() override { graph::ResetLibrary(); }
};

// A negative answer declines the adapter. The tests here only register images and never call
// InitGraph, so the routine just fills the parameter.
int16_t DetectNothing() { return -1; }

TEST_F(ImageTest, OwnImagesAreAccepted) {
    // A user driver is matched by name, so its table entry must exist before the image arrives.
    // Registration then returns the same number that installation gave.
    ASSERT_EQ(graph::InstallUserDriver("BGI256", DetectNothing), graph::FirstUserDriver);
    EXPECT_EQ(graph::RegisterBGIdriver(graph::Bgi256DriverImage()), graph::FirstUserDriver);
    EXPECT_EQ(graph::RegisterBGIdriver(graph::EgaVgaDriverImage()), graph::VGA);
    EXPECT_EQ(graph::RegisterBGIfont(graph::LittFontImage()), graph::SmallFont);
    EXPECT_EQ(graph::GraphResult(), graph::grOk);
}

TEST_F(ImageTest, DriverImageNeedsItsUserDriverInstalledFirst) {
    EXPECT_EQ(graph::RegisterBGIdriver(graph::Bgi256DriverImage()), graph::grInvalidDriver);
    EXPECT_EQ(graph::GraphResult(), graph::grInvalidDriver);
    // This call puts the name into the table, and the same image that was just refused is accepted
    // on the next line.
    graph::InstallUserDriver("bgi256", DetectNothing);  // names match without regard to case
    EXPECT_EQ(graph::RegisterBGIdriver(graph::Bgi256DriverImage()), graph::FirstUserDriver);
}

// One entry serves drivers and fonts alike, because each edit touches only the common header or
// the last byte. The two result fields are needed since the error code differs by kind of image.
struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
    int16_t driverResult;
    int16_t fontResult;
};

// The edits differ in whether they reseal. Those that do leave a matching checksum, so the size or
// the name itself must cause the refusal; "body byte changed" leaves the sum stale on purpose, to
// show that the checksum is compared at all.
const Damage kDamages[] = {
    {"empty", [](Bytes& b) { b.clear(); }, graph::grInvalidDriver, graph::grInvalidFont},
    {"cut inside the header", [](Bytes& b) { b.resize(graph::image::kHeaderSize - 1); },
     graph::grInvalidDriver, graph::grInvalidFont},
    {"cut inside the body", [](Bytes& b) { b.resize(b.size() - 1); }, graph::grInvalidDriver,
     graph::grInvalidFont},
    {"wrong magic", [](Bytes& b) { b[0] = 'X'; }, graph::grInvalidDriver, graph::grInvalidFont},
    {"no name",
     [](Bytes& b) {
         for (size_t i = 0; i < graph::image::kNameSize; ++i) {
             b[graph::image::kNameOffset + i] = 0;
         }
     },
     graph::grInvalidDriver, graph::grInvalidFont},
    {"name with a blank", [](Bytes& b) { b[graph::image::kNameOffset + 1] = ' '; },
     graph::grInvalidDriver, graph::grInvalidFont},
    {"body byte changed", [](Bytes& b) { b.back() ^= 0x40; }, graph::grInvalidDriver,
     graph::grInvalidFont},
    {"size beyond the buffer",
     [](Bytes& b) {
         // The size field is raised while the vector keeps its length, so the claim has to be
         // compared with the length of the span that was passed in.
         b[graph::image::kSizeOffset + 2] = 1;
         Reseal(b);
     },
     graph::grInvalidDriver, graph::grInvalidFont},
    {"other version", [](Bytes& b) { b[graph::image::kVersionMajorOffset] = 9; },
     graph::grInvalidVersion, graph::grInvalidVersion},
    {"unknown name",
     [](Bytes& b) {
         // The name stays well formed but matches nothing: "LITT" becomes "QITT", for example. It
         // is refused with the same code as a malformed name.
         b[graph::image::kNameOffset] = 'Q';
         Reseal(b);
     },
     graph::grInvalidDriver, graph::grInvalidFont},
};

TEST_F(ImageTest, DamagedDriverImagesAreRefused) {
    // Without this entry the undamaged image would be refused with grInvalidDriver too, and most
    // cases would pass without testing their damage.
    graph::InstallUserDriver("BGI256", DetectNothing);
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        // A fresh copy for each case keeps one kind of damage from hiding the next.
        Bytes bytes = Copy(graph::Bgi256DriverImage());
        damage.apply(bytes);
        EXPECT_EQ(graph::RegisterBGIdriver(bytes), damage.driverResult);
        EXPECT_EQ(graph::GraphResult(), damage.driverResult);
    }
}

// No installation comes first here, since the library already knows the font name LITT.
TEST_F(ImageTest, DamagedFontImagesAreRefused) {
    for (const auto& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        Bytes bytes = Copy(graph::LittFontImage());
        damage.apply(bytes);
        EXPECT_EQ(graph::RegisterBGIfont(bytes), damage.fontResult);
    }
    // A font image is not a driver image, nor the other way round.
    EXPECT_EQ(graph::RegisterBGIdriver(graph::LittFontImage()), graph::grInvalidDriver);
    // Both images are intact, so only their kind can be the reason for refusal.
    EXPECT_EQ(graph::RegisterBGIfont(graph::EgaVgaDriverImage()), graph::grInvalidFont);
}

// Checksummed but inconsistent bodies: a decoder must not trust offsets and counts.
TEST_F(ImageTest, InconsistentBodiesAreRefused) {
    using namespace graph::image;
    // No result field is needed: whatever the inconsistency, a font gives grInvalidFont and a
    // driver gives grInvalidDriver. The flag selects both the image to damage and the function to
    // call.
    struct Case {
        const char* what;
        bool font;
        std::function<void(Bytes&)> apply;
    };
    // Glyph entries begin with a 16-bit stroke offset, low byte first. Writing 0x7F to the second
    // byte of the first entry therefore makes its offset at least 0x7F00, or 32512, while adding 1
    // to the low byte of the second entry points it between two steps.
    const Case cases[] = {
        {"driver with no modes", false, [](Bytes& b) { b[kDriverModeCountOffset] = 0; }},
        {"driver claims more modes than it holds", false,
         [](Bytes& b) { b[kDriverModeCountOffset] = 7; }},
        {"driver of unknown kind", false, [](Bytes& b) { b[kDriverKindOffset] = 9; }},
        {"mode of zero width", false,
         [](Bytes& b) { b[kDriverModesOffset + 2] = b[kDriverModesOffset + 3] = 0; }},
        {"glyph strokes beyond the image", true, [](Bytes& b) { b[kFontGlyphsOffset + 1] = 0x7F; }},
        {"glyph offset between steps", true, [](Bytes& b) { b[kFontGlyphsOffset + 4] += 1; }},
        {"more glyphs than entries", true, [](Bytes& b) { b[kFontCountOffset] = 250; }},
        {"glyph point below the cell", true,
         [](Bytes& b) {
             // The stroke area starts right after the glyph table, whose length is the glyph count
             // times the entry size. Offsets in the table are relative to that area, so the second
             // glyph's first step is found by adding its offset to the area's start.
             const size_t area = kFontGlyphsOffset + b[kFontCountOffset] * kFontGlyphEntrySize;
             const size_t bang =
                 area + (b[kFontGlyphsOffset + 4] | (b[kFontGlyphsOffset + 5] << 8));
             b[bang + 2] = 200;
         }},
        {"stroke area without an end", true,
         [](Bytes& b) {
             // With its end step turned into a draw step, the last glyph has nothing to stop a
             // decoder before the end of the buffer.
             b[b.size() - kFontStepSize] = kOpDraw;  // the last glyph's end step
         }},
    };
    graph::InstallUserDriver("BGI256", DetectNothing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = Copy(c.font ? graph::LittFontImage() : graph::Bgi256DriverImage());
        c.apply(bytes);
        // Done here for every case, so the edits in the table need not do it themselves.
        Reseal(bytes);
        if (c.font) {
            EXPECT_EQ(graph::RegisterBGIfont(bytes), graph::grInvalidFont);
        } else {
            EXPECT_EQ(graph::RegisterBGIdriver(bytes), graph::grInvalidDriver);
        }
    }
}

TEST_F(ImageTest, ImagesCutAnywhereAreRefused) {
    graph::InstallUserDriver("BGI256", DetectNothing);
    const Bytes driver = Copy(graph::Bgi256DriverImage());
    // The loop stops one byte short of the full size, because the whole image would be accepted.
    // Size 0 passes an empty span. Only the sign is checked, so the test does not depend on which
    // check notices the cut.
    for (size_t size = 0; size < driver.size(); ++size) {
        EXPECT_LT(graph::RegisterBGIdriver(std::span(driver).first(size)), 0) << size;
    }
    const Bytes font = Copy(graph::LittFontImage());
    for (size_t size = 0; size < font.size(); ++size) {
        EXPECT_LT(graph::RegisterBGIfont(std::span(font).first(size)), 0) << size;
    }
}

// Random damage behind a valid checksum: registration refuses it, or what it accepts keeps
// every glyph inside its image.
TEST_F(ImageTest, RandomDamageIsRefusedOrHarmless) {
    // The fixed seed makes a failing round repeatable. Unsigned arithmetic wraps at 32 bits, and
    // the shift drops the low bits, which repeat after short periods in such a generator. The
    // first call sets the seed to 3554416254 and returns 13884438; modulo 4 that is 2, so the
    // first round makes three changes.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const Bytes original = Copy(graph::LittFontImage());
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        Bytes bytes = original;
        const int changes = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < changes; ++i) {
            // Positions start behind the header, so its fields stay valid and the damage reaches
            // the glyph table and the strokes. Two changes may hit the same byte or write the
            // value already there.
            const size_t at =
                graph::image::kHeaderSize + next() % (bytes.size() - graph::image::kHeaderSize);
            bytes[at] = static_cast<uint8_t>(next());
        }
        Reseal(bytes);
        // Parsing directly, not through RegisterBGIfont, gives a FontInfo whose glyphs can be
        // looked up. Their steps point into bytes, which must therefore live as long as font does.
        graph::image::FontInfo font;
        if (graph::image::ParseFontImage(bytes, font) != graph::image::FontCheck::Ok) {
            continue;
        }
        ++accepted;
        for (int ch = 0; ch < 256; ++ch) {
            const auto glyph = graph::image::FindGlyph(font, static_cast<uint8_t>(ch));
            // An empty span needs no valid address, so only glyphs with steps are compared. All
            // 256 codes are tried, including those outside the font's range.
            ASSERT_TRUE(glyph.steps.empty() ||
                        (glyph.steps.data() >= bytes.data() &&
                         glyph.steps.data() + glyph.steps.size() <= bytes.data() + bytes.size()));
        }
    }
    // If every round were refused, the range checks above would never have run.
    EXPECT_GT(accepted, 0);  // stroke coordinates changed within the grid are still a font
}

TEST(LittFont, EveryPrintableCharacterHasStrokesAndAnAdvance) {
    graph::image::FontInfo font;
    ASSERT_EQ(graph::image::ParseFontImage(graph::LittFontImage(), font),
              graph::image::FontCheck::Ok);
    EXPECT_EQ(font.Name(), "LITT");
    // The range is '!' to '~'. The blank is left out because it needs an advance but no strokes,
    // and it is checked separately below.
    for (int ch = 0x21; ch <= 0x7E; ++ch) {
        SCOPED_TRACE(static_cast<char>(ch));
        const auto glyph = graph::image::FindGlyph(font, static_cast<uint8_t>(ch));
        // A glyph closes with an end step, so two steps is the least that leaves room for anything
        // else.
        EXPECT_GE(glyph.steps.size(), 2 * graph::image::kFontStepSize);
        EXPECT_GT(glyph.advance, 1);
    }
    EXPECT_GT(graph::image::FindGlyph(font, ' ').advance, 0);
    EXPECT_EQ(graph::image::FindGlyph(font, 0x7F).advance, 0);  // outside the font
}

}  // namespace
