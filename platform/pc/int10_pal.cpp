// Interrupt 10h DAC services (AH = 10h): set one register (AL = 10h), set a block (12h), read
// one register (15h), read a block (17h) and sum a block to gray (1Bh). Blocks are cut to the
// end of the DAC and to the caller's buffer; the BIOS never reads or writes past either.
//
// Also the standard VGA 256-colour palette the mode sets load.
#include <algorithm>

#include "platform/pc/machine_impl.h"
#include "platform/pc/vga_ports.h"

namespace pc {

using namespace detail;

namespace {

// Gray of the same brightness: 30 % red, 59 % green, 11 % blue, rounded to the nearest step.
constexpr uint32_t kRedWeight = 30, kGreenWeight = 59, kBlueWeight = 11, kWeightSum = 100;

// The 16 colours of the EGA, in DAC form.
constexpr uint8_t kEgaColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Registers 16-31: a gray ramp.
constexpr uint8_t kGrayRamp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// Registers 32-247: nine runs of 24 hues around the colour wheel, for three intensities at
// three saturations each. A run is built from five levels, lowest to highest component.
constexpr uint8_t kHueLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
};
constexpr int kHuesPerRun = 24;

// One run: from blue through magenta, red, yellow, green and cyan back towards blue, one
// component moving a level at a time.
void AddHueRun(const uint8_t (&levels)[5], std::array<uint8_t, vga::kDacBytes>& pal, int& reg) {
    int rgb[3] = {0, 0, 4};  // level indices of red, green, blue
    // (component, direction) for each of the six legs of four steps.
    constexpr int kLegs[6][2] = {{0, +1}, {2, -1}, {1, +1}, {0, -1}, {2, +1}, {1, -1}};
    for (int hue = 0; hue < kHuesPerRun; ++hue) {
        for (int c = 0; c < 3; ++c) {
            pal[reg * 3 + c] = levels[rgb[c]];
        }
        ++reg;
        const auto& leg = kLegs[hue / 4];
        rgb[leg[0]] += leg[1];
    }
}

std::array<uint8_t, vga::kDacBytes> BuildStandardPalette() {
    std::array<uint8_t, vga::kDacBytes> pal{};
    int reg = 0;
    for (const auto& colour : kEgaColours) {
        for (int c = 0; c < 3; ++c) {
            pal[reg * 3 + c] = colour[c];
        }
        ++reg;
    }
    for (uint8_t gray : kGrayRamp) {
        for (int c = 0; c < 3; ++c) {
            pal[reg * 3 + c] = gray;
        }
        ++reg;
    }
    for (const auto& levels : kHueLevels) {
        AddHueRun(levels, pal, reg);
    }
    // Registers 248-255 stay black.
    return pal;
}

uint8_t Gray(const uint8_t* rgb) {
    const uint32_t sum = kRedWeight * rgb[0] + kGreenWeight * rgb[1] + kBlueWeight * rgb[2];
    return static_cast<uint8_t>((sum + kWeightSum / 2) / kWeightSum);
}

// Registers first .. first + n - 1 that exist, for a request of count registers.
int BlockLength(uint16_t first, uint16_t count) {
    if (first >= vga::kDacRegisters) {
        return 0;
    }
    return std::min<int>(count, vga::kDacRegisters - first);
}

}  // namespace

const std::array<uint8_t, vga::kDacBytes>& detail::StandardPalette() {
    static const std::array<uint8_t, vga::kDacBytes> palette = BuildStandardPalette();
    return palette;
}

bool Machine::Impl::Int10Palette(Regs& regs) {
    if (regs.ah() != int10::kPaletteServices) {
        return false;
    }
    switch (regs.al()) {
        case int10::kSetDacRegister:
            dac.Set(regs.bl(), regs.dh(), regs.ch(), regs.cl());
            return true;
        case int10::kGetDacRegister: {
            const uint8_t* entry = dac.Entry(regs.bl());
            regs.set_dh(entry[0]);
            regs.set_ch(entry[1]);
            regs.set_cl(entry[2]);
            return true;
        }
        case int10::kSetDacBlock: {
            const Block block = FarBlock(regs, regs.dx);
            const int n =
                std::min<int>(BlockLength(regs.bx, regs.cx), static_cast<int>(block.size / 3));
            for (int i = 0; i < n; ++i) {
                const uint8_t* rgb = block.data + i * 3;
                dac.Set(static_cast<uint8_t>(regs.bx + i), rgb[0], rgb[1], rgb[2]);
            }
            return true;
        }
        case int10::kGetDacBlock: {
            const Block block = FarBlock(regs, regs.dx);
            const int n =
                std::min<int>(BlockLength(regs.bx, regs.cx), static_cast<int>(block.size / 3));
            for (int i = 0; i < n; ++i) {
                const uint8_t* entry = dac.Entry(static_cast<uint8_t>(regs.bx + i));
                std::copy(entry, entry + 3, block.data + i * 3);
            }
            return true;
        }
        case int10::kSumToGray: {
            const int n = BlockLength(regs.bx, regs.cx);
            for (int i = 0; i < n; ++i) {
                const uint8_t reg = static_cast<uint8_t>(regs.bx + i);
                const uint8_t gray = Gray(dac.Entry(reg));
                dac.Set(reg, gray, gray, gray);
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace pc
