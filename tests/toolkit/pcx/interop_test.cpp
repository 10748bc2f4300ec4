// Other PCX software and the toolkit read each other's files: netpbm, ImageMagick and Pillow
// decode what the writer makes from a screen, and the reader shows what they encode, with the
// same pixels and the same palette to the DAC's six bits. A peer that is not installed is
// skipped with a message saying so.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "tests/toolkit/pcx/reader_fixture.h"
#include "toolkit/pcx/pcx_reader.h"
#include "toolkit/pcx/pcx_writer.h"
#include "toolkit/transfer/vesa_pcx_writer.h"

namespace pcxkit::readertest {
namespace {

// Debian's own python3, which has Pillow; the first python3 on the path may be another.
constexpr const char* kPython = "/usr/bin/python3";

// The command goes through the shell and runs in the current directory, which is why bare file
// names are enough. A status other than 0 counts as failure, including a shell that cannot find
// the program.
bool Succeeds(const std::string& command) { return std::system(command.c_str()) == 0; }

bool OnPath(const std::string& tool) { return Succeeds("command -v " + tool + " >/dev/null 2>&1"); }

// ImageMagick's convert, and only the real one.
std::string ImageMagick() {
    for (const char* candidate : {"/usr/bin/convert", "convert"}) {
        // Another program may be called convert, so the version text is searched for the name. The
        // status of the pipe is that of grep, which is 0 only if the name was printed.
        if (Succeeds(std::string(candidate) + " -version 2>/dev/null | grep -q ImageMagick")) {
            return candidate;
        }
    }
    return {};
}

// Asks the same interpreter that later runs the conversions; a Pillow installed for another
// python3 would not help them.
bool HasPillow() { return Succeeds(std::string(kPython) + " -c 'import PIL' >/dev/null 2>&1"); }

// Holds 8-bit components from files as well as 6-bit ones from the DAC, and the type does not tell
// them apart. Convert with Six or FileColour before comparing the two kinds.
struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A picture as the peers exchange it: size and one colour a pixel.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    // Pixels lie row by row from the top, and the position is not checked against the size.
    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a binary PPM with 8-bit components. A header with a # comment does not parse as numbers
// and gives false. On false the size may already be filled in while the pixels are not.
bool ReadPpm(const std::string& name, Image& image) {
    const Bytes file = ReadHostFile(name);
    std::string text(file.begin(), file.end());
    std::istringstream in(text);
    std::string magic;
    int maxval = 0;
    in >> magic >> image.width >> image.height >> maxval;
    if (magic != "P6" || maxval != 255 || image.width <= 0 || image.height <= 0) {
        return false;
    }
    // After the last number the stream stands on the single white-space byte that ends the header,
    // and the samples begin right behind it. In a file starting "P6\n2 1\n255\n" the position is
    // 10 and the samples start at 11.
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    const size_t count = static_cast<size_t>(image.width) * image.height;
    // Checked before the loop indexes the file; bytes beyond the last pixel are accepted.
    if (file.size() < start + 3 * count) {
        return false;
    }
    image.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        image.pixels[i] = {file[start + 3 * i], file[start + 3 * i + 1], file[start + 3 * i + 2]};
    }
    return true;
}

void WritePpm(const std::string& name, const Image& image) {
    std::string header =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    Bytes file(header.begin(), header.end());
    for (const Rgb& p : image.pixels) {
        file.insert(file.end(), {p.r, p.g, p.b});
    }
    WriteHostFile(name, file);
}

// One peer: how it decodes a PCX file to a PPM, and how it encodes a picture of at most 256
// (or 16, for four planes) colours as PCX. Commands see only this test's own file names.
struct Peer {
    const char* name;
    std::function<std::string()> missing;    // why it cannot run, or empty
    std::function<std::string()> decode;     // PEER.PCX -> PEER.PPM
    std::function<std::string()> encode256;  // IN.PPM (and IN.PGM, IN.PAL) -> PEER.PCX
    // An empty function means the peer cannot do it, so it has to be tested before it is called.
    std::function<std::string()> encode16;   // the same as four bit planes, when the peer can
};

// The checks and commands are functions, so a tool is looked for when a test is set up and not
// while this table is built. The file names are the same for all peers.
const Peer kPeers[] = {
    {"netpbm",
     [] {
         // Both directions are needed, so one program without the other counts as not installed.
         return OnPath("pcxtoppm") && OnPath("ppmtopcx") ? ""
                                                         : "netpbm (pcxtoppm) is not installed";
     },
     [] { return std::string("pcxtoppm PEER.PCX > PEER.PPM 2>/dev/null"); },
     [] { return std::string("ppmtopcx -8bit IN.PPM > PEER.PCX 2>/dev/null"); },
     [] { return std::string("ppmtopcx IN.PPM > PEER.PCX 2>/dev/null"); }},
    {"ImageMagick",
     [] { return ImageMagick().empty() ? "ImageMagick (convert) is not installed" : ""; },
     [] { return ImageMagick() + " PEER.PCX -depth 8 ppm:PEER.PPM"; },
     // Without +dither ImageMagick dithers even a picture that has no more colours than fit.
     [] { return ImageMagick() + " IN.PPM +dither -type Palette PCX:PEER.PCX"; },
     nullptr},  // ImageMagick writes 16-colour pictures with 8 bits a pixel
    {"Pillow", [] { return HasPillow() ? "" : "Pillow is not installed for /usr/bin/python3"; },
     [] {
         // The picture is converted to RGB because a PPM carries colours and no palette.
         return std::string(kPython) +
                " -c 'import sys; from PIL import Image; "
                "Image.open(sys.argv[1]).convert(\"RGB\").save(sys.argv[2], \"PPM\")' "
                "PEER.PCX PEER.PPM";
     },
     [] {
         // The grey values of IN.PGM are taken over as colour indices and IN.PAL as the palette,
         // so Pillow does not have to reduce the colours of an RGB picture itself.
         return std::string(kPython) +
                " -c 'import sys; from PIL import Image; "
                "g = Image.open(\"IN.PGM\"); p = Image.frombytes(\"P\", g.size, g.tobytes()); "
                "p.putpalette(open(\"IN.PAL\", \"rb\").read()); p.save(\"PEER.PCX\", \"PCX\")'";
     },
     nullptr},  // Pillow writes no four-plane files
};

// GoogleTest finds this by the type of its argument and prints the peer's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const Peer& peer, std::ostream* os) { *os << peer.name; }

// Runs the same tests for each peer, in two directions. A file from the toolkit is decoded to
// PEER.PPM and compared with the screen's colours widened to 8 bits. A file from the peer is shown
// by the reader, and the screen is compared with the source picture reduced to 6 bits.
class InteropTest : public PcxTest, public ::testing::WithParamInterface<Peer> {
protected:
    void SetUp() override {
        // The base goes first because TearDown runs even when the test is skipped below.
        PcxTest::SetUp();
        const std::string missing = GetParam().missing();
        if (!missing.empty()) {
            GTEST_SKIP() << missing;
        }
    }

    // The peer's decoding of PEER.PCX.
    Image Decoded() {
        // The checks are EXPECT because GoogleTest's fatal ones can only be used in a function
        // that returns void.
        Image image;
        EXPECT_TRUE(Succeeds(GetParam().decode())) << GetParam().name << " could not decode";
        EXPECT_TRUE(ReadPpm("PEER.PPM", image)) << GetParam().name << " made no PPM";
        return image;
    }

    // A picture of `colours` colours with 8-bit components, and the index of each pixel.
    static Image MakePicture(int width, int height, int colours, std::vector<uint8_t>& index,
                             std::vector<Rgb>& palette) {
        // The seed comes from the arguments, 203 * 31 + 200 = 6493 for the first 256-colour case,
        // so a failure repeats with the same picture.
        std::mt19937 gen(static_cast<uint32_t>(width * 31 + colours));
        palette.assign(static_cast<size_t>(colours), {});
        for (Rgb& c : palette) {
            // Braces evaluate the three calls from left to right, so red, green and blue get their
            // numbers in a fixed order.
            c = {static_cast<uint8_t>(gen()), static_cast<uint8_t>(gen()),
                 static_cast<uint8_t>(gen())};
        }
        Image image{width, height, {}};
        index.clear();
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // With 16 colours, x = 20 and y = 2 give (60 + 14 + 1) % 16 = 11. The sum grows by
                // 3 or 4 from one pixel to the next, so neighbours in a row differ. More than 256
                // colours would not fit the index.
                const auto i = static_cast<uint8_t>((x * 3 + y * 7 + x / 16) % colours);
                index.push_back(i);
                image.pixels.push_back(palette[i]);
            }
        }
        return image;
    }

    // The inputs every peer encoder takes its picture from.
    static void WriteInputs(const Image& image, const std::vector<uint8_t>& index,
                            const std::vector<Rgb>& palette) {
        // The same picture in two forms: colours in IN.PPM, and indices in IN.PGM with their
        // palette in IN.PAL. A peer that chooses its own palette reads the first, one that takes
        // indices the others.
        WritePpm("IN.PPM", image);
        const std::string header =
            "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
        Bytes pgm(header.begin(), header.end());
        pgm.insert(pgm.end(), index.begin(), index.end());
        WriteHostFile("IN.PGM", pgm);
        Bytes pal;
        for (const Rgb& c : palette) {
            pal.insert(pal.end(), {c.r, c.g, c.b});
        }
        // 256 entries of 3 bytes; a palette of 200 colours fills 600 of them and the rest are
        // black.
        pal.resize(768, 0);
        WriteHostFile("IN.PAL", pal);
    }

    static Rgb DacColour(uint8_t index) {
        const uint8_t* dac = Machine().Dac() + 3 * index;
        return {dac[0], dac[1], dac[2]};
    }

    // From a file's 8 bits to the DAC's 6 by dropping the low two: 255 becomes 63 and 130 becomes
    // 32.
    static Rgb Six(const Rgb& c) {
        return {static_cast<uint8_t>(c.r >> 2), static_cast<uint8_t>(c.g >> 2),
                static_cast<uint8_t>(c.b >> 2)};
    }

    // The way back fills the low bits with 0, so 63 becomes 252 and not 255. The peers' pixels are
    // compared exactly, so the writer has to widen components in this way.
    static Rgb FileColour(const Rgb& dac) {
        return {static_cast<uint8_t>(dac.r << 2), static_cast<uint8_t>(dac.g << 2),
                static_cast<uint8_t>(dac.b << 2)};
    }

    // Colour index of a pixel of a 16-colour planar screen with rowBytes bytes a row.
    static uint8_t PlanarIndex(int x, int y, int rowBytes) {
        // Each plane gives one bit of the index, the leftmost pixel being the top bit of its byte.
        // For x = 10 that is byte 1 of the row and mask 0x20; set in planes 0 and 3 it gives index
        // 9.
        uint8_t index = 0;
        for (int k = 0; k < 4; ++k) {
            const uint8_t byte = Machine().Plane(k)[y * rowBytes + x / 8];
            if (byte & (0x80 >> (x % 8))) {
                index = static_cast<uint8_t>(index | (1 << k));
            }
        }
        return index;
    }

    static void RandomDac(uint32_t seed) {
        std::mt19937 gen(seed);
        for (int i = 0; i < 256; ++i) {
            // The remainder keeps components within the DAC's 0 to 63. The order in which function
            // arguments are evaluated is open, so the seed does not fix which component gets which
            // number; the tests read the colours back from the DAC instead.
            SetDac(i, static_cast<uint8_t>(gen() % 64), static_cast<uint8_t>(gen() % 64),
                   static_cast<uint8_t>(gen() % 64));
        }
    }
};

// In the first case the picture is 3 columns narrower than the screen's row, so bytes beyond its
// right edge must not appear as pixels. The second case has 307200 pixels, more than a 64 KB
// window of video memory holds.
TEST_P(InteropTest, PeersDecode256ColourFilesTheToolkitWrites) {
    struct Case {
        const char* what;
        bool vesa;
        uint16_t mode;
        int width, height, stride;
    };
    const Case cases[] = {
        {"mode 13h, 317 columns", false, 0x13, 317, 200, 320},
        {"mode 101h, a picture larger than a VGA screen", true, 0x101, 640, 480, 640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the branches because the writers are given plain pointers to the
        // screen, which has to outlive them.
        Owner<TVgaScreen> vga;
        Owner<TVesaScreen> vesa;
        if (c.vesa) {
            vesa = Make<TVesaScreen>();
            ASSERT_TRUE(vesa);
            vesa->SetMode(c.mode);
        } else {
            SetVideoMode(c.mode);
            vga = Make<TVgaScreen>();
            ASSERT_TRUE(vga);
        }
        RandomDac(c.mode);
        for (int y = 0; y < c.height; ++y) {
            // Fills the whole row, including columns outside the box, so a writer that takes a
            // wrong width or stride shows.
            for (int x = 0; x < c.stride; ++x) {
                Machine().Vram()[y * c.stride + x] = static_cast<uint8_t>(x * 5 + y * 3 + (x >> 7));
            }
        }
        {
            // Corners are inclusive: 317 columns end at 316.
            auto box = Make<TBox>(0, 0, static_cast<int16_t>(c.width - 1),
                                  static_cast<int16_t>(c.height - 1));
            if (c.vesa) {
                auto writer = Make<TVesaPcxWriter>("PEER.PCX", vesa.get());
                ASSERT_TRUE(writer);
                writer->Save(std::move(box));
            } else {
                auto writer = Make<TPcxWriter>("PEER.PCX", vga.get());
                ASSERT_TRUE(writer);
                writer->Save(std::move(box));
            }
            // Read when the writer is already disposed, so a status set during its disposal is
            // seen too.
            ASSERT_EQ(PcxStatus, pcxOk);
        }
        const Image image = Decoded();
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // Compares colours and not indices, since the peer's PPM has no palette.
                const Rgb want = FileColour(DacColour(Machine().Vram()[y * c.stride + x]));
                ASSERT_EQ(image.At(x, y), want) << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST_P(InteropTest, PeersDecodeFourPlaneFilesTheToolkitWrites) {
    SetVideoMode(0x12);
    auto screen = Make<TVgaScreen>();
    ASSERT_TRUE(screen);
    RandomDac(12);
    for (int k = 0; k < 4; ++k) {
        // 640 pixels at 8 to a byte make 80 bytes a row in each plane. The factor k + 3 gives the
        // planes different patterns, so planes in the wrong order would change the colours.
        for (int i = 0; i < 80 * 480; ++i) {
            Machine().Plane(k)[i] = static_cast<uint8_t>((i * (k + 3)) ^ (i >> 5));
        }
    }
    {
        auto writer = Make<TPcxWriter>("PEER.PCX", screen.get());
        ASSERT_TRUE(writer);
        writer->Save(Make<TBox>(0, 0, 202, 149));  // 203 columns: the last byte is part padding
        ASSERT_EQ(PcxStatus, pcxOk);
    }
    const Image image = Decoded();
    ASSERT_EQ(image.width, 203);
    ASSERT_EQ(image.height, 150);
    for (int y = 0; y < 150; ++y) {
        for (int x = 0; x < 203; ++x) {
            // The four-bit index is used directly as the number of the DAC entry, 0 to 15.
            const Rgb want = FileColour(DacColour(PlanarIndex(x, y, 80)));
            ASSERT_EQ(image.At(x, y), want) << "pixel " << x << ", " << y;
        }
    }
}

// The peer encodes a known picture and the reader puts it on a 320 x 200 screen. The second
// picture, 400 x 260, is placed whole at 0,0, so Display has to cut it at the right and bottom
// edges, and the loops compare just the visible part.
TEST_P(InteropTest, TheToolkitShows256ColourFilesPeersWrite) {
    struct Case {
        const char* what;
        int width, height, colours;
    };
    const Case cases[] = {
        {"203 columns", 203, 150, 200},
        {"larger than the screen", 400, 260, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> index;
        std::vector<Rgb> palette;
        const Image image = MakePicture(c.width, c.height, c.colours, index, palette);
        WriteInputs(image, index, palette);
        ASSERT_TRUE(Succeeds(GetParam().encode256())) << GetParam().name << " could not encode";

        SetVideoMode(0x13);
        auto screen = Make<TVgaScreen>();
        ASSERT_TRUE(screen);
        auto reader = Make<TPcxReader>("PEER.PCX", screen.get());
        ASSERT_TRUE(reader) << "status " << PcxStatus;
        EXPECT_EQ(reader->Kind, kKind256);
        EXPECT_EQ(reader->PicMaxX(), c.width - 1);
        EXPECT_EQ(reader->PicMaxY(), c.height - 1);
        reader->Load(false);
        ASSERT_EQ(PcxStatus, pcxOk);
        reader->ApplyPalette();
        reader->Display(Make<TPlacement>(0, 0, 0, 0, reader->PicMaxX(), reader->PicMaxY()));
        ASSERT_EQ(PcxStatus, pcxOk);
        for (int y = 0; y < std::min(c.height, 200); ++y) {
            for (int x = 0; x < std::min(c.width, 320); ++x) {
                // A peer may number the colours in its own way, so the byte on the screen is
                // looked up in the DAC and not compared with the index from MakePicture.
                ASSERT_EQ(DacColour(Machine().Vram()[y * 320 + x]), Six(image.At(x, y)))
                    << "pixel " << x << ", " << y;
            }
        }
    }
}

TEST_P(InteropTest, TheToolkitShowsFourPlaneFilesPeersWrite) {
    // Checked here and not in SetUp, so these peers still run the other tests.
    if (!GetParam().encode16) {
        GTEST_SKIP() << GetParam().name << " writes no four-plane files";
    }
    struct Case {
        const char* what;
        int width, height;
    };
    // 203 columns end inside a byte, and 700 x 500 is larger than the 640 x 480 screen on both
    // sides.
    const Case cases[] = {{"203 columns", 203, 150}, {"larger than the screen", 700, 500}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> index;
        std::vector<Rgb> palette;
        const Image image = MakePicture(c.width, c.height, 16, index, palette);
        WriteInputs(image, index, palette);
        ASSERT_TRUE(Succeeds(GetParam().encode16())) << GetParam().name << " could not encode";

        SetVideoMode(0x12);
        auto screen = Make<TVgaScreen>();
        ASSERT_TRUE(screen);
        auto reader = Make<TPcxReader>("PEER.PCX", screen.get());
        ASSERT_TRUE(reader) << "status " << PcxStatus;
        // Fatal, because the comparison below is meant for a picture that came from bit planes.
        ASSERT_EQ(reader->Kind, kKindPlanar16) << "the peer did not write bit planes";
        reader->Load(false);
        ASSERT_EQ(PcxStatus, pcxOk);
        reader->ApplyPalette();
        reader->Display(Make<TPlacement>(0, 0, 0, 0, reader->PicMaxX(), reader->PicMaxY()));
        ASSERT_EQ(PcxStatus, pcxOk);
        for (int y = 0; y < std::min(c.height, 480); ++y) {
            for (int x = 0; x < std::min(c.width, 640); ++x) {
                ASSERT_EQ(DacColour(PlanarIndex(x, y, 80)), Six(image.At(x, y)))
                    << "pixel " << x << ", " << y;
            }
        }
    }
}

// The peer's name becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores, so a new peer needs a name without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Peers, InteropTest, ::testing::ValuesIn(kPeers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pcxkit::readertest
