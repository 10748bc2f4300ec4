// Files the pcx tool writes, PCX and PNG, are read by netpbm, ImageMagick, GraphicsMagick and
// Pillow to the same pixels, and files those peers write are read by the tool to the same pixels.
// Every picture is made here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

bool Shell(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }

bool Installed(const char* program) {
    return Shell(std::string("command -v ") + program + " > /dev/null");
}

// A width x height PPM whose pixel i takes colour i % colours of a spread of colours; two
// colours are black and white.
Bytes Ppm(int width, int height, int colours) {
    std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    Bytes out(head.begin(), head.end());
    for (int i = 0; i < width * height; ++i) {
        const int c = (i * 7 + i / width) % colours;
        if (colours == 2) {
            out.insert(out.end(), 3, static_cast<uint8_t>(c ? 255 : 0));
        } else {
            out.insert(out.end(),
                       {static_cast<uint8_t>(c * 37), static_cast<uint8_t>(c / 256 * 90 + 3),
                        static_cast<uint8_t>(255 - c % 256)});
        }
    }
    return out;
}

// Each peer's way of reading a PCX file into a binary PPM of 8-bit samples.
struct Peer {
    const char* name;
    const char* program;
    const char* read;   // %IN% and %OUT%; %PY% is a Python with Pillow
    const char* write;  // a PPM %IN% to the PCX %OUT%
    // ImageMagick 6 shows every one-bit PCX file with clear bits white, whatever its palette
    // says, so it shows a black and white picture from any writer inverted.
    bool invertsMonochrome = false;
    // The kinds it reads uncompressed, between blanks: netpbm reads no uncompressed file, and
    // Pillow only those of one plane.
    const char* uncompressedKinds = " mono 16 256 rgb ";
    // Reading a PNG into a PPM, where that takes another command than `read`.
    const char* readPng = nullptr;
};

const Peer kPeers[] = {
    {"netpbm", "pcxtoppm", "pcxtoppm %IN% > %OUT%", "ppmtopcx %IN% > %OUT%", false, " ",
     "pngtopnm %IN% | ppmtoppm > %OUT%"},
    {"ImageMagick", "convert", "convert %IN% -depth 8 ppm:%OUT%", "convert %IN% pcx:%OUT%", true},
    {"GraphicsMagick", "gm", "gm convert %IN% -depth 8 ppm:%OUT%", "gm convert %IN% pcx:%OUT%"},
    {"Pillow", "python3",
     "%PY% -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGB'); "
     "open(sys.argv[2], 'wb').write(b'P6\\n%d %d\\n255\\n' % im.size + im.tobytes())\" %IN% %OUT%",
     "%PY% -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).save(sys.argv[2], "
     "'PCX')\" %IN% %OUT%",
     false, " mono 256 "},
};

// A Python that has Pillow: the system's own when the first on the path has none.
std::string PillowPython() {
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        if (Shell(std::string(python) + " -c 'import PIL'")) {
            return python;
        }
    }
    return "";
}

std::string Fill(std::string cmd, const std::string& in, const std::string& out) {
    for (size_t at; (at = cmd.find("%PY%")) != std::string::npos;) {
        cmd.replace(at, 4, PillowPython());
    }
    for (auto [key, value] : {std::pair{"%IN%", in}, std::pair{"%OUT%", out}}) {
        for (size_t at; (at = cmd.find(key)) != std::string::npos;) {
            cmd.replace(at, std::string(key).size(), Quote(value));
        }
    }
    return cmd;
}

bool PillowInstalled() { return !PillowPython().empty(); }

class Interop : public pcxkit::test::ScratchDir<testing::TestWithParam<Peer>> {
protected:
    void SetUp() override {
        const Peer& peer = GetParam();
        if (!Installed(peer.program) ||
            (std::string(peer.name) == "Pillow" && !PillowInstalled())) {
            GTEST_SKIP() << peer.name << " is not installed";
        }
        ScratchDir::SetUp();
    }
};

struct Picture {
    const char* kind;  // what frompng writes
    int width, height, colours;
};

const Picture kPictures[] = {
    {"mono", 19, 5, 2},
    {"16", 9, 5, 13},
    {"256", 17, 9, 150},
    {"rgb", 25, 20, 400},
};

TEST_P(Interop, PeersReadWhatTheToolWrites) {
    const Peer& peer = GetParam();
    for (const Picture& pic : kPictures) {
        for (const char* compression : {"", "--uncompressed"}) {
            const Bytes source = Ppm(pic.width, pic.height, pic.colours);
            Write("in.ppm", source);
            std::string cmd = Quote(PCX_TOOL_PATH) + " frompng " + compression + " " +
                              Quote(Path("in.ppm")) + " " + Quote(Path("out.pcx"));
            ASSERT_TRUE(Shell(cmd)) << cmd;
            Bytes pcx = Read(Path("out.pcx"));
            ASSERT_GT(pcx.size(), 128u);
            const int bits = pcx[3], planes = pcx[65];
            EXPECT_EQ(std::string(pic.kind), bits == 1 && planes == 1   ? "mono"
                                             : bits == 1 && planes == 4 ? "16"
                                             : planes == 1              ? "256"
                                                                        : "rgb");
            const std::string kind = pic.kind;
            if ((peer.invertsMonochrome && kind == "mono") ||
                (*compression != '\0' &&
                 std::string(peer.uncompressedKinds).find(" " + kind + " ") == std::string::npos)) {
                continue;
            }
            ASSERT_TRUE(Shell(Fill(peer.read, Path("out.pcx"), Path("back.ppm"))))
                << peer.name << " cannot read the " << pic.kind
                << " file: " << Fill(peer.read, Path("out.pcx"), Path("back.ppm"));
            EXPECT_EQ(Read(Path("back.ppm")), source)
                << peer.name << " reads the " << pic.kind << " file " << compression
                << " to other pixels";
        }
    }
}

// Pictures large enough that topng compresses them in several parts joined into one stream.
const Picture kLargePictures[] = {
    {"mono", 2500, 600, 2},
    {"16", 1100, 500, 13},
    {"256", 700, 500, 150},
    {"rgb", 400, 300, 400},
};

TEST_P(Interop, PeersReadThePngsTheToolWrites) {
    const Peer& peer = GetParam();
    for (const Picture& pic : kLargePictures) {
        const Bytes source = Ppm(pic.width, pic.height, pic.colours);
        Write("in.ppm", source);
        const std::string tool = Quote(PCX_TOOL_PATH);
        std::string cmd = tool + " frompng " + Quote(Path("in.ppm")) + " " + Quote(Path("in.pcx")) +
                          " && " + tool + " topng " + Quote(Path("in.pcx")) + " " +
                          Quote(Path("out.png"));
        ASSERT_TRUE(Shell(cmd)) << cmd;
        const std::string read =
            Fill(peer.readPng ? peer.readPng : peer.read, Path("out.png"), Path("back.ppm"));
        ASSERT_TRUE(Shell(read)) << peer.name << " cannot read the " << pic.kind
                                 << " PNG: " << read;
        EXPECT_EQ(Read(Path("back.ppm")), source)
            << peer.name << " reads the " << pic.kind << " PNG to other pixels";
    }
}

TEST_P(Interop, TheToolReadsWhatPeersWrite) {
    const Peer& peer = GetParam();
    for (const Picture& pic : kPictures) {
        const Bytes source = Ppm(pic.width, pic.height, pic.colours);
        Write("in.ppm", source);
        ASSERT_TRUE(Shell(Fill(peer.write, Path("in.ppm"), Path("theirs.pcx"))))
            << peer.name << " cannot write " << pic.colours << " colours";
        std::string cmd = Quote(PCX_TOOL_PATH) + " topnm --format ppm " +
                          Quote(Path("theirs.pcx")) + " " + Quote(Path("ours.ppm"));
        ASSERT_TRUE(Shell(cmd)) << cmd;
        EXPECT_EQ(Read(Path("ours.ppm")), source) << "the tool reads " << peer.name << "'s file of "
                                                  << pic.colours << " colours to other pixels";
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, Interop, testing::ValuesIn(kPeers),
                         [](const testing::TestParamInfo<Peer>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
