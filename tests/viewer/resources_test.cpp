// Lookit's resources as the window system finds them: the menu with its texts, mnemonics and
// commands, the About box's controls, its picture and the icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/bwcc.h"
#include "platform/win/owl.h"
#include "platform/win/resource.h"
#include "programs/viewer/resources.h"

namespace {

// Looks up the program's resources through the window system and compares them with values written
// out here. The fixture installs the resources before each test and resets the desktop after it,
// so the tests do not depend on their order. The menu is loaded and walked by position, while the
// dialog, bitmap and icon are examined as resource data, without opening the About box.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { win::InstallResources(lookit::Resources()); }
    void TearDown() override { win::ResetDesktop(); }
};

TEST_F(ResourcesTest, MenuHasTheItemsAndMnemonicsAsWritten) {
    win::HMENU menu = win::LoadMenu(win::ProgramInstance(), "COMMANDS");
    ASSERT_NE(menu, 0);
    struct Item {
        const char* text;
        win::UINT id;  // 0 for a separator
    };
    struct Popup {
        const char* title;
        std::vector<Item> items;
    };
    const Popup expected[] = {
        {"&File", {{"&Open...", 101}, {"", 0}, {"E&xit", 24340}}},
        {"&View", {{"Zoom &In", 103}, {"Zoom &Out", 104}, {"&Actual Size", 105}}},
        {"&Help", {{"About...", 102}}},
    };
    ASSERT_EQ(win::GetMenuItemCount(menu), 3);
    char text[64];
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(expected[p].title);
        // The top entries open popups and have no command id to ask by, so they are read by
        // position.
        win::GetMenuString(menu, p, text, sizeof text, win::MF_BYPOSITION);
        EXPECT_STREQ(text, expected[p].title);
        win::HMENU popup = win::GetSubMenu(menu, p);
        ASSERT_NE(popup, 0);
        // Stops the test on a different count, so an added item is noticed and the loop below asks
        // only for positions that exist.
        ASSERT_EQ(win::GetMenuItemCount(popup), static_cast<int>(expected[p].items.size()));
        for (size_t i = 0; i < expected[p].items.size(); ++i) {
            const Item& item = expected[p].items[i];
            // A separator has neither command nor text to compare; its flag alone identifies it.
            if (item.id == 0) {
                EXPECT_TRUE(
                    win::GetMenuState(popup, static_cast<win::UINT>(i), win::MF_BYPOSITION) &
                    win::MF_SEPARATOR);
                continue;
            }
            EXPECT_EQ(win::GetMenuItemID(popup, static_cast<int>(i)), item.id);
            win::GetMenuString(popup, static_cast<win::UINT>(i), text, sizeof text,
                               win::MF_BYPOSITION);
            EXPECT_STREQ(text, item.text);
        }
    }
    // The menu was never attached to a window, so nothing else would destroy it; its popups go
    // with it.
    win::DestroyMenu(menu);
}

TEST_F(ResourcesTest, AboutBoxTemplate) {
    const win::DialogResource* about = win::FindDialogResource("ZEBABOUT");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->className, "BorDlg");
    EXPECT_EQ(about->style, win::WS_POPUP | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT);
    EXPECT_EQ(about->cx, 225);
    EXPECT_EQ(about->cy, 144);
    EXPECT_EQ(about->fontName, "MS Sans Serif");
    EXPECT_EQ(about->pointSize, 8);
    EXPECT_EQ(about->x, 26);
    EXPECT_EQ(about->y, 20);
    EXPECT_EQ(about->caption, "DIALOG_2");
    // Every control in template order, with its place and size in dialog units and its kind;
    // a control moved by a few units overlaps a frame or leaves it.
    struct Control {
        int id;
        const char* className;
        int x, y, cx, cy;
        win::DWORD style;  // besides WS_VISIBLE (WS_CHILD is implied)
    };
    const win::DWORD text = win::SS_CENTER;
    const Control order[] = {
        {102, "BorShade", 148, 0, 2, 116, 3},
        {103, "BorStatic", 156, 44, 60, 8, text},
        {104, "BorStatic", 156, 52, 60, 8, text},
        {105, "BorShade", 152, 4, 68, 108, 0x101},
        {106, "BorStatic", 156, 60, 60, 8, text},
        {107, "BorStatic", 156, 68, 60, 8, text},
        {108, "BorStatic", 156, 84, 60, 8, text},
        {109, "BorStatic", 156, 92, 60, 8, text},
        {110, "BorShade", 4, 4, 140, 108, 0x8001},
        {1, "BorBtn", 99, 120, 30, 20, win::WS_TABSTOP},
        {111, "BorShade", 0, 116, 225, 2, 2},
        {112, "BorBtn", 8, 8, 132, 100, 0x8000 | win::WS_TABSTOP},
        {113, "BorStatic", 156, 20, 60, 8, text},
    };
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(about->items.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i) {
        const Control& c = order[i];
        const win::DialogItemTemplate& item = about->items[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(item.id, c.id);
        EXPECT_EQ(item.className, c.className);
        EXPECT_EQ(item.x, c.x);
        EXPECT_EQ(item.y, c.y);
        EXPECT_EQ(item.cx, c.cx);
        EXPECT_EQ(item.cy, c.cy);
        // WS_CHILD is masked out, so it may be present or absent in the template. Every other bit
        // must agree, which means an unexpected extra style fails too.
        EXPECT_EQ(item.style & ~win::WS_CHILD, c.style | win::WS_VISIBLE);
    }
    // These positions follow the table above: 9 is id 1, 11 is id 112, 1 is id 103 and 12 is id
    // 113. Reordering the controls means changing them as well.
    EXPECT_EQ(about->items[9].text, "");  // the OK face comes from the library
    EXPECT_EQ(about->items[11].text, "Button");
    EXPECT_EQ(about->items[1].text, "ZEBUtils (tm)");
    EXPECT_EQ(about->items[12].text, "LookIT");
    // The picture button takes its face from bitmap 1000 + its id.
    const win::DialogItemTemplate& button = about->items[11];
    EXPECT_EQ(button.className, "BorBtn");
    EXPECT_TRUE(button.style & win::BBS_BITMAP);
    // For id 112 this is bitmap 1112, the one whose size and colours the next test examines.
    EXPECT_TRUE(win::FindBitmapResource(win::MAKEINTRESOURCE(1000 + button.id)));
    // No author or contact line is left empty.
    for (int id : {104, 106, 107, 108, 109}) {
        for (const auto& item : about->items) {
            // An id that is absent would pass here unnoticed, but the comparison with the table
            // has already reported it.
            if (item.id == id) {
                EXPECT_FALSE(item.text.empty()) << id;
            }
        }
    }
}

TEST_F(ResourcesTest, AboutPictureAndIconAreSixteenColourPictures) {
    const win::BitmapResource* picture = win::FindBitmapResource(win::MAKEINTRESOURCE(1112));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 296);
    EXPECT_EQ(picture->height, 199);
    EXPECT_EQ(picture->colors.size(), 16u);
    // One element a pixel, without padding at the row ends: 296 x 199 gives 58904.
    ASSERT_EQ(picture->pixels.size(), 296u * 199u);
    const win::IconResource* icon = win::FindIconResource("ZEBIcon");
    ASSERT_TRUE(icon) << "the icon group must be found whatever the case of its name";
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    EXPECT_EQ(icon->colors.size(), 16u);
    ASSERT_EQ(icon->pixels.size(), 32u * 32u);
    // Both are pictures, not blank fields: every index is a colour of the table, and many are used.
    for (const auto* px : {&picture->pixels, &icon->pixels}) {
        bool used[16] = {};
        for (uint8_t i : *px) {
            // Has to stop the test before the next line, as used has room for the indices 0 to 15
            // only.
            ASSERT_LT(i, 16);
            used[i] = true;
        }
        // At least 6 of the 16 colours must occur, so a field of one or two colours fails.
        EXPECT_GE(std::count(std::begin(used), std::end(used), true), 6);
    }
    // Finding the resource is not enough: loading it by name must also yield an icon handle.
    EXPECT_NE(win::LoadIcon(win::ProgramInstance(), "ZEBIcon"), 0);
}

}  // namespace
