// The system font (font.cpp): one face for frames, menus, dialogs and controls. Programs
// never include this.
#pragma once

#include <string>
#include <vector>

#include "platform/win/gdi/canvas.h"

namespace win::detail {

constexpr int kFontHeight = 16;  // the cell: one line of text
// The rows at the top of the cell above the capitals. A control shorter than a cell (a dialog
// template's 8-unit line) lifts its text by them so the letters and descenders fit.
constexpr int kFontLeading = 2;
int TextWidth(const std::string& text, bool bold = false);
// Draws text with its top at y; returns the width drawn. '&' marks a mnemonic that is
// underlined when mnemonics is true ("&&" a plain '&').
int DrawString(Canvas& c, int x, int y, const std::string& text, Pixel color, bool bold = false,
               bool mnemonics = false);
std::string StripMnemonic(const std::string& text);
// Breaks text into lines at its line ends and between words so that no line is wider than width
// (a single longer word keeps its own line). With mnemonics, '&' markers take no width.
std::vector<std::string> WrapText(const std::string& text, int width, bool mnemonics = false);
char MnemonicOf(const std::string& text);  // lower-case letter after '&', or 0
// Greyed text as Windows 3.x drew it: the text in the given gray, with a white copy one pixel
// down and right when etched.
void DrawGrayString(Canvas& c, int x, int y, const std::string& text, bool mnemonics, bool etched);

}  // namespace win::detail
