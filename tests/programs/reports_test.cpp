// The copy and show programs' last lines in text mode: what each state of a shown picture and of
// its save says, so that the named cause is the real one (the disk, the swap file or the input).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/pc/pc.h"
#include "programs/dos/program_units.h"

namespace {

using pcxkit::TLoadShortfall;
using programs::TShownPicture;

// Hands hand-built picture states to ReportNotWritten and ReportDamage and compares all they print
// with the expected text, so even a changed full stop or line end fails. NotShown and Whole build
// those states without loading a picture. The save's status is not part of them: it travels in the
// global PcxStatus, which has to be set before ReportNotWritten is called. The fixture gives each
// test its own machine.
class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pc::InstallMachine(std::make_unique<pc::Machine>(pc::MachineConfig{}));
    }
    void TearDown() override {
        // The status is a global that outlives the machine, so a value set by one test would still
        // be there for the next.
        pcxkit::PcxStatus = pcxkit::pcxOk;
        pc::InstallMachine(nullptr);
    }
};

// A picture that did not load or show: Opened, not Whole, with the failed step's status.
TShownPicture NotShown(int16_t status, TLoadShortfall why = TLoadShortfall::None) {
    TShownPicture shown;
    shown.Opened = true;
    shown.Status = status;
    shown.Shortfall = why;
    return shown;
}

// A picture of 48 rows that loaded and showed. The default dataRows of -1 stands for data that are
// complete, unlike 0, which means there are none at all.
TShownPicture Whole(int32_t dataRows = -1) {
    TShownPicture shown;
    shown.Opened = true;
    shown.Whole = true;
    shown.DataRows = dataRows;
    shown.Rows = 48;
    return shown;
}

TEST_F(ReportsTest, TheNotWrittenLineNamesTheRealCause) {
    struct Case {
        TShownPicture shown;
        int16_t saveStatus;  // PcxStatus after the save
        const char* why;
    };
    // With a Whole picture the cause follows the save's status; otherwise it follows the picture's
    // own Status while the save's stays pcxOk. pcxNoRoom alone is ambiguous, so Shortfall splits
    // it: SwapFile, NoRoom and LinesTooLong each have a sentence, and None gives plain lack of
    // memory.
    const Case cases[] = {
        {Whole(), pcxkit::pcxImageWrite, "the disk is full or cannot be written"},
        {Whole(), pcxkit::pcxFinishWrite, "the disk is full or cannot be written"},
        {Whole(), pcxkit::pcxSetupFailed, "it cannot be created in this directory"},
        {Whole(), pcxkit::pcxNoRoom, "there is not enough memory"},
        {NotShown(pcxkit::pcxNoRoom, TLoadShortfall::SwapFile), pcxkit::pcxOk,
         "the swap file for COLOR256.PCX could not be written to the disk"},
        {NotShown(pcxkit::pcxNoRoom, TLoadShortfall::NoRoom), pcxkit::pcxOk,
         "there is no room for COLOR256.PCX in memory or on the disk"},
        {NotShown(pcxkit::pcxNoRoom, TLoadShortfall::LinesTooLong), pcxkit::pcxOk,
         "COLOR256.PCX has rows too long to load"},
        {NotShown(pcxkit::pcxNoRoom), pcxkit::pcxOk, "there is not enough memory"},
        {NotShown(pcxkit::pcxSwapRead), pcxkit::pcxOk,
         "the swap file for COLOR256.PCX could not be read back"},
        {NotShown(pcxkit::pcxBadKind), pcxkit::pcxOk,
         "COLOR256.PCX cannot be shown on this screen"},
        {NotShown(pcxkit::pcxOffScreen), pcxkit::pcxOk,
         "COLOR256.PCX cannot be shown on this screen"},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ does not end the loop, so a failure needs the case's text beside it.
        SCOPED_TRACE(c.why);
        pcxkit::PcxStatus = c.saveStatus;
        ::testing::internal::CaptureStdout();
        programs::ReportNotWritten("TEST256.PCX", "COLOR256.PCX", c.shown);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(),
                  std::string("TEST256.PCX was not written: ") + c.why + ".\n");
    }
}

TEST_F(ReportsTest, ADamagedPictureGetsOneLineAndAWholeOneNone) {
    struct Case {
        TShownPicture shown;
        const char* says;
    };
    // Same row counts as the first case, 30 of 48, so only Opened being false can account for the
    // silence.
    TShownPicture unopened = Whole(30);
    unopened.Opened = false;
    const Case cases[] = {
        {Whole(30), "COLOR256.PCX is damaged: its picture data end in row 30 of 48.\n"},
        {Whole(1), "COLOR256.PCX is damaged: its picture data end in row 1 of 48.\n"},
        {Whole(0), "COLOR256.PCX is damaged: it holds no picture data.\n"},
        {Whole(-1), ""},
        {unopened, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ::testing::internal::CaptureStdout();
        programs::ReportDamage("COLOR256.PCX", c.shown);
        // An empty expected text means nothing is printed, not even a line end.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.says);
    }
}

}  // namespace
