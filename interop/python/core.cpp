// The compiled half of the Python module pcxkit: decoding, encoding and the tool's commands,
// each with the interpreter's lock released while the codec works, so that threads decoding
// different files run at once. The Python half (pcxkit/__init__.py) turns the sources Python
// callers have (paths, bytes, file objects) into what these take.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec/pcx_encoder.h"
#include "interop/picture_io.h"
#include "tools/pcx/commands.h"

namespace py = pybind11;
using pcxkit::PixelFormat;
namespace io = pcxkit::interop;

namespace {

// What raises pcxkit.Error: the tool's sentence, with the file's name before it when there is
// one.
struct PcxError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws in every case, so callers need no else branch after it. With the name "a.pcx" and the
// reason "no memory" the message is "a.pcx: no memory"; with an empty name it is the reason alone.
[[noreturn]] void Raise(const std::string& name, const std::string& why) {
    throw PcxError(name.empty() ? why : name + ": " + why);
}

// What Python holds as pcxkit.Picture. It owns the decoded pixels, and the arrays that Pixels
// hands out point into them, so the picture must not be changed or its pixels reallocated once
// Python has it.
struct PyPicture {
    io::Picture picture;
};

// The span only borrows the buffer's memory, so the buffer_info must outlive each use of it.
// Because the item size must be 1, info.size, which counts items, is also the byte count. A
// two-dimensional array or one of 16-bit items raises TypeError.
std::span<const uint8_t> BufferBytes(const py::buffer_info& info) {
    if (info.ndim != 1 || info.itemsize != 1) {
        throw py::type_error("expected a flat buffer of bytes");
    }
    return {static_cast<const uint8_t*>(info.ptr), size_t(info.size)};
}

// Decodes from memory the caller owns, without copying it first. An empty name leaves the error
// sentence bare.
std::unique_ptr<PyPicture> DecodeBytes(const std::string& name, py::buffer data, size_t page,
                                       uint64_t maxPixels) {
    // Holding info keeps the buffer exported while the lock is released; a bytearray, for one,
    // refuses to be resized during that time.
    const py::buffer_info info = data.request();
    const std::span<const uint8_t> bytes = BufferBytes(info);
    auto result = std::make_unique<PyPicture>();
    std::string error;
    bool ok;
    {
        // From here to the closing brace no Python object may be touched; the decoder works only
        // on the span and on C++ objects.
        py::gil_scoped_release release;
        ok = io::Decode(bytes, page, maxPixels, result->picture, &error);
    }
    if (!ok) {
        Raise(name, error);
    }
    return result;
}

// Reading and decoding both run without the lock, as path is already a C++ string. The error is
// that of the first step that failed, since Decode is not tried after a failed read.
std::unique_ptr<PyPicture> DecodeFile(const std::string& path, size_t page, uint64_t maxPixels) {
    auto result = std::make_unique<PyPicture>();
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        // Declared inside the block so that the file's bytes are freed before the picture is
        // returned; the picture has its own pixels.
        std::vector<uint8_t> bytes;
        ok = io::ReadFile(path, bytes, &error) &&
             io::Decode(bytes, page, maxPixels, result->picture, &error);
    }
    if (!ok) {
        Raise(path, error);
    }
    return result;
}

// Keeps the lock throughout, unlike CountPagesOfFile, which has a file to read.
size_t CountPages(const std::string& name, py::buffer data) {
    const py::buffer_info info = data.request();
    size_t pages = 0;
    std::string error;
    if (!io::CountPages(BufferBytes(info), &pages, &error)) {
        Raise(name, error);
    }
    return pages;
}

std::string InfoJson(const std::string& name, py::buffer data) {
    const py::buffer_info info = data.request();
    const std::span<const uint8_t> bytes = BufferBytes(info);
    // Declared after info, so it is destroyed first: the lock is held again by the time info gives
    // the buffer back to Python.
    py::gil_scoped_release release;
    return io::InfoJson(name, bytes);
}

// Has no error branch: whatever InfoJsonOfFile returns goes to Python as a string, converted after
// the lock is taken back.
std::string InfoJsonOfFile(const std::string& path) {
    py::gil_scoped_release release;
    return io::InfoJsonOfFile(path);
}

size_t CountPagesOfFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    size_t pages = 0;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        ok = io::ReadFile(path, bytes, &error) && io::CountPages(bytes, &pages, &error);
    }
    if (!ok) {
        Raise(path, error);
    }
    return pages;
}

// Gives None for true colour, else a new N x 3 array. It is a copy, so changing it leaves the
// picture as it was; 16 entries copy 48 bytes.
py::object Palette(const io::Picture& p) {
    if (p.palette.entries == 0) {
        return py::none();
    }
    py::array_t<uint8_t> palette({py::ssize_t(p.palette.entries), py::ssize_t(3)});
    std::memcpy(palette.mutable_data(), p.palette.rgb.data(), size_t(p.palette.entries) * 3);
    return palette;
}

// A view of the decoded pixels that keeps the picture alive.
py::array Pixels(py::object self) {
    // A reference, not a copy: the array made below points at this picture's own pixels.
    const io::Picture& p = self.cast<PyPicture&>().picture;
    const int channels = pcxkit::BytesPerPixel(p.format);
    std::vector<py::ssize_t> shape{p.height, p.width};
    // Strides are in bytes. A picture 3 wide and 2 high in Rgb gets shape (2, 3, 3) and strides
    // (9, 3, 1); an indexed one gets shape (2, 3) and strides (3, 1), with no channel axis.
    std::vector<py::ssize_t> strides{py::ssize_t(p.RowBytes()), channels};
    if (p.format != PixelFormat::Indexed) {
        shape.push_back(channels);
        strides.push_back(1);
    }
    // Passing self as the base makes numpy refer to the pixels instead of copying them, and the
    // array's reference to self keeps them allocated after the caller drops the picture.
    py::array_t<uint8_t> view(shape, strides, p.pixels.data(), self);
    // The pixels are the picture's: a caller that wants to change them takes a copy.
    view.attr("setflags")(py::arg("write") = false);
    return view;
}

// Makes a new array on each call, for indexed and true colour pictures alike; 640 x 480 takes
// 1,228,800 bytes.
py::array Rgba(const PyPicture& self) {
    const io::Picture& p = self.picture;
    py::array_t<uint8_t> rgba({py::ssize_t(p.height), py::ssize_t(p.width), py::ssize_t(4)});
    // The array is created and its pointer fetched while the lock is held; the conversion then
    // writes through the plain pointer alone.
    uint8_t* out = rgba.mutable_data();
    py::gil_scoped_release release;
    io::ToRgba(p, out);
    return rgba;
}

// The array flags make pybind11 convert other item types and layouts to contiguous row-major
// bytes, which is the row layout io::Pixels expects. Values of another type are cast to uint8, not
// scaled.
py::bytes Encode(py::array_t<uint8_t, py::array::c_style | py::array::forcecast> pixels,
                 py::object palette, const std::string& kind, int dpiX, int dpiY,
                 uint64_t maxPixels) {
    io::Pixels in;
    // Lives until the function returns because in.palette points to it during the encoding.
    pcxkit::Palette entries;
    if (pixels.ndim() == 2) {
        in.format = PixelFormat::Indexed;
    } else if (pixels.ndim() == 3 && (pixels.shape(2) == 3 || pixels.shape(2) == 4)) {
        in.format = pixels.shape(2) == 3 ? PixelFormat::Rgb : PixelFormat::Rgba;
    } else {
        throw PcxError("pixels are H x W indices, or H x W x 3 or H x W x 4 colours");
    }
    // Checked before the casts to int below, so neither side can be cut short by them.
    if (pixels.shape(0) > 0xFFFF || pixels.shape(1) > 0xFFFF) {
        throw PcxError("a PCX picture is at most 65535 pixels wide and high");
    }
    in.height = int(pixels.shape(0));
    in.width = int(pixels.shape(1));
    in.data = pixels.data();
    in.dpiX = dpiX;
    in.dpiY = dpiY;
    // For colours the palette argument is ignored and in.palette stays null.
    if (in.format == PixelFormat::Indexed) {
        if (palette.is_none()) {
            throw PcxError("indices need a palette");
        }
        auto rgb = palette.cast<py::array_t<uint8_t, py::array::c_style | py::array::forcecast>>();
        // The upper bound on N has to hold before the memcpy, which writes N x 3 bytes into the
        // palette.
        if (rgb.ndim() != 2 || rgb.shape(1) != 3 || rgb.shape(0) < 1 ||
            rgb.shape(0) > pcxkit::kMaxPaletteEntries) {
            throw PcxError("a palette is N x 3 colours, N from 1 to 256");
        }
        entries.entries = int(rgb.shape(0));
        std::memcpy(entries.rgb.data(), rgb.data(), size_t(entries.entries) * 3);
        in.palette = &entries;
    }
    std::vector<uint8_t> file;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        ok = io::Encode(in, kind, maxPixels, file, &error);
    }
    if (!ok) {
        // Pixels come from no file, so there is no name to put before the sentence.
        throw PcxError(error);
    }
    return py::bytes(reinterpret_cast<const char*>(file.data()), file.size());
}

void WriteFile(const std::string& path, py::bytes data) {
    // Points into the bytes object, which is immutable and held by the parameter, so it may be
    // read without the lock.
    const std::string_view bytes = data;
    std::string error;
    bool ok;
    {
        py::gil_scoped_release release;
        ok = io::WriteFile(path, {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                           &error);
    }
    if (!ok) {
        Raise(path, error);
    }
}

// The tool's commands write to the process's standard streams themselves.
template <typename Run>
int Command(Run run) {
    // Python buffers its output apart from C's stdio. Flushing it first keeps text printed earlier
    // ahead of the command's, and the fflush calls afterwards put the command's text ahead of what
    // Python prints next. The sys calls need the lock, so they come before its release.
    py::module_::import("sys").attr("stdout").attr("flush")();
    py::module_::import("sys").attr("stderr").attr("flush")();
    int status;
    {
        py::gil_scoped_release release;
        status = run();
        std::fflush(stdout);
        std::fflush(stderr);
    }
    return status;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The compiled part of pcxkit; use the functions of the pcxkit package.";
    // Derives from ValueError, so callers may catch either; the text given to PcxError becomes the
    // exception's message.
    py::register_exception<PcxError>(m, "Error", PyExc_ValueError);

    py::class_<PyPicture>(m, "Picture")
        .def_property_readonly("width", [](const PyPicture& p) { return p.picture.width; })
        .def_property_readonly("height", [](const PyPicture& p) { return p.picture.height; })
        .def_property_readonly("kind", [](const PyPicture& p) { return p.picture.kindName; })
        .def_property_readonly("dpi",
                               [](const PyPicture& p) -> py::object {
                                   // Only the horizontal figure decides: 0 gives None, while 300
                                   // and 300 give (300, 300).
                                   if (p.picture.dpiX <= 0) {
                                       return py::none();
                                   }
                                   return py::make_tuple(p.picture.dpiX, p.picture.dpiY);
                               })
        .def_property_readonly("palette", [](const PyPicture& p) { return Palette(p.picture); })
        .def_property_readonly("pixels", &Pixels)
        .def("rgba", &Rgba)
        .def("__repr__", [](const PyPicture& p) {
            // For example <pcxkit.Picture 640x480 kind=256>.
            return "<pcxkit.Picture " + std::to_string(p.picture.width) + "x" +
                   std::to_string(p.picture.height) + " kind=" + p.picture.kindName + ">";
        });

    // The arguments of these functions have no defaults, so the Python caller must pass every one;
    // page counts from 1.
    m.def("decode", &DecodeBytes, py::arg("name"), py::arg("data"), py::arg("page"),
          py::arg("max_pixels"));
    m.def("decode_file", &DecodeFile, py::arg("path"), py::arg("page"), py::arg("max_pixels"));
    m.def("count_pages", &CountPages, py::arg("name"), py::arg("data"));
    m.def("info_json", &InfoJson, py::arg("name"), py::arg("data"));
    m.def("info_json_of_file", &InfoJsonOfFile, py::arg("path"));
    m.def("count_pages_of_file", &CountPagesOfFile, py::arg("path"));
    m.def("encode", &Encode, py::arg("pixels"), py::arg("palette"), py::arg("kind"),
          py::arg("dpi_x"), py::arg("dpi_y"), py::arg("max_pixels"));
    m.def("write_file", &WriteFile, py::arg("path"), py::arg("data"));
    m.def(
        "convert",
        [](const std::string& command, const std::string& in, const std::string& out,
           bool allPages) {
            std::vector<std::string> lines;
            int status;
            {
                py::gil_scoped_release release;
                status = io::RunConversion(command, in, out, allPages, &lines);
            }
            // Built after the block because making Python objects needs the lock. A failure shows
            // in the status and the lines, not as a raised PcxError.
            return py::make_tuple(status, lines);
        },
        py::arg("command"), py::arg("input"), py::arg("output"), py::arg("all_pages"));
    m.attr("DEFAULT_MAX_PIXELS") = io::DefaultMaxPixels();

    // The run_ functions go through Command and return an exit status. Their lambdas capture by
    // reference, which holds because Command calls them before it returns.
    m.def("run_info", [](const std::vector<std::string>& files, bool json, bool palette, int page) {
        pcxtool::Options o;
        o.json = json;
        o.listPalette = palette;
        o.page = page;
        return Command([&] { return pcxtool::RunInfo(files, o); });
    });
    m.def("run_topng",
          [](const std::string& in, const std::string& out, int page, bool all, bool salvage) {
              pcxtool::Options o;
              o.page = page;
              o.allPages = all;
              o.salvage = salvage;
              return Command([&] { return pcxtool::RunToPng(in, out, o); });
          });
    m.def("run_frompng", [](const std::vector<std::string>& in, const std::string& out,
                            const std::string& kind, bool uncompressed, uint64_t maxPixels) {
        // An empty kind skips this test and leaves the choice to the command. An unknown name is
        // reported and ends with the usage status before any input is opened.
        if (!kind.empty() && !pcxkit::KindByName(kind)) {
            pcxtool::ReportError("--kind",
                                 "it is mono, 16, 256, rgb, rgba or BITSxPLANES of a "
                                 "PCX kind, not '" +
                                     kind + "'");
            return pcxtool::kExitUsage;
        }
        pcxtool::Options o;
        o.kind = kind;
        o.uncompressed = uncompressed;
        o.maxPixels = maxPixels;
        return Command([&] {
            // Exactly one input goes to RunFromPng; any other number, an empty list included, goes
            // to RunFromPngToDcx.
            return in.size() == 1 ? pcxtool::RunFromPng(in[0], out, o)
                                  : pcxtool::RunFromPngToDcx(in, out, o);
        });
    });
}
