// A small application on the Windows layer, driven headless by a key script: a menu with a
// grayed item, a dialog, the file dialog, a scrolling child window showing a bitmap (copied or
// stretched) and the exit command. What it saw is kept in a record the tests look at.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/host/input.h"
#include "platform/host/presenter.h"
#include "platform/win/owl.h"
#include "platform/win/resource.h"

namespace testapp {

// Command ids of the test menu.
constexpr win::UINT kCmDialog = 101;
constexpr win::UINT kCmGrayed = 102;
constexpr win::UINT kCmOpen = 103;
constexpr win::UINT kCmPicture = 104;
constexpr win::UINT kCmStretch = 105;
constexpr win::UINT kCmMessage = 106;

// The main window's place on the 640 x 480 test desktop.
constexpr int kMainX = 20, kMainY = 10, kMainW = 500, kMainH = 400;
// The picture child: its place in the main window's client area, its picture and scroll start.
constexpr int kChildX = 10, kChildY = 10, kChildW = 200, kChildH = 150;
constexpr int kPictureW = 300, kPictureH = 240;
constexpr int kScrollX = 30, kScrollY = 20;

// Settings for a headless desktop of the given size, as every test of the layer runs on.
void UseHeadlessDesktop(int width, int height);

struct Record {
    std::vector<win::UINT> commands;
    std::vector<int> dialogResults;
    int fileResult = 0;
    std::string filePath;
    int messageResult = 0;
    bool mainDestroyed = false;
    win::RECT mainRect{};  // the main window's place on the screen as it closed
    long pictureY = -1;    // the picture child's scroll position as it closed, if it was open
    // The system commands the main window got (SC_CLOSE, ...) and the menu-bar popups it was
    // told of opening (their places on the bar), in order.
    std::vector<win::WPARAM> sysCommands;
    std::vector<int> popups;
    // The texts of the framework's message boxes, in order.
    std::vector<std::string> boxes;
    // The file dialog as each OK found it: the directory it showed and its Directories list.
    std::vector<std::string> dialogPaths;
    std::vector<std::vector<std::string>> dirLists, fileLists;
};

const win::ResourceScript& Resources();

// The colour of the test picture at (x, y): a pattern no two nearby pixels share.
win::COLORREF PicturePixel(int x, int y);

// Sets a 640 x 480 headless desktop, installs the resources and runs the application with the
// script (a PCXKIT_KEYS-style text); screenshots go to shotsDir when it is not empty, and the
// program starts in startDir (its drive C:) when that is given.
Record RunApp(const std::string& keys, const std::string& shotsDir = "",
              const std::string& startDir = "");

// Runs the application on a desktop of the given size shown through the given presenter.
Record RunAppWith(std::unique_ptr<host::Presenter> presenter, bool haveScript,
                  const std::string& startDir = "");

}  // namespace testapp
