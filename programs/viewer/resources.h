// Lookit's resources: the menu, the About box and its picture, the icon, and the command ids
// the menu and the main window share.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win/resource.h"

namespace lookit {

// Menu commands. Exit is the framework's own command.
constexpr win::UINT CM_OPEN = 101;
constexpr win::UINT CM_ABOUT = 102;
constexpr win::UINT CM_ZOOMIN = 103;
constexpr win::UINT CM_ZOOMOUT = 104;
constexpr win::UINT CM_ACTUALSIZE = 105;

inline constexpr char kMenuName[] = "COMMANDS";
inline constexpr char kAboutDialogName[] = "ZEBABOUT";
inline constexpr char kIconName[] = "ZEBIcon";  // the icon group is ZEBICON: names ignore case
constexpr int kAboutPictureButton = 112;
constexpr int kAboutPictureId = 1112;  // the bitmap button's face, 1000 + its id
constexpr int kAboutPictureWidth = 296;
constexpr int kAboutPictureHeight = 199;
constexpr int kIconSide = 32;

// The program's resource table, drawn on first use; it lives as long as the program.
const win::ResourceScript& Resources();

// Colour indices of the About picture and the icon, rows top down (exposed for their tests).
std::vector<uint8_t> DrawAboutPicture();
std::vector<uint8_t> DrawIcon();

}  // namespace lookit
