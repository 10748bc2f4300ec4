// The gdk-pixbuf loader of PCX and DCX files (of a DCX file, its first page: a pixbuf has no
// pages), on the codec core, with the pixels `pcx topng` gives. Data fed in pieces are kept
// until the last one: the size is told as soon as the header is there, the pixels once the file
// is complete, since a 256-colour picture's palette comes at its end. Damaged files fail with
// the tool's sentence; the tool's limits on input size and pixels hold.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "interop/picture_io.h"

namespace io = pcxkit::interop;

namespace {

struct Context {
    GdkPixbufModuleSizeFunc sizeFunc = nullptr;
    GdkPixbufModulePreparedFunc preparedFunc = nullptr;
    GdkPixbufModuleUpdatedFunc updatedFunc = nullptr;
    gpointer userData = nullptr;
    std::vector<uint8_t> bytes;
    bool sized = false;     // the size was told
    bool declined = false;  // the caller asked for no pixels (a size of 0)
    int width = 0;          // the size the caller asked for
    int height = 0;
};

void SetError(GError** error, GdkPixbufError code, const std::string& why) {
    g_set_error_literal(error, GDK_PIXBUF_ERROR, code, why.c_str());
}

gpointer BeginLoad(GdkPixbufModuleSizeFunc sizeFunc, GdkPixbufModulePreparedFunc preparedFunc,
                   GdkPixbufModuleUpdatedFunc updatedFunc, gpointer userData, GError** error) {
    Context* c = new (std::nothrow) Context;
    if (!c) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "there is no memory to load it");
        return nullptr;
    }
    c->sizeFunc = sizeFunc;
    c->preparedFunc = preparedFunc;
    c->updatedFunc = updatedFunc;
    c->userData = userData;
    return c;
}

// Tells the size once the header is there; false with *error when the header says the file
// is no picture, or one too large.
bool TellSize(Context& c, GError** error) {
    io::Shape shape;
    std::string why;
    bool more = false;
    if (!io::ReadShape(c.bytes, io::DefaultMaxPixels(), shape, &why, &more)) {
        if (more) {
            return true;
        }
        SetError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, why);
        return false;
    }
    c.sized = true;
    int width = shape.width;
    int height = shape.height;
    if (c.sizeFunc) {
        c.sizeFunc(&width, &height, c.userData);
        c.declined = width == 0 || height == 0;
    }
    c.width = width;
    c.height = height;
    return true;
}

gboolean LoadIncrement(gpointer context, const guchar* data, guint size, GError** error) {
    Context& c = *static_cast<Context*>(context);
    if (c.declined) {
        return TRUE;
    }
    if (size > io::MaxInputBytes() - c.bytes.size()) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                 "the input is larger than 1 GB, more than pcx reads");
        return FALSE;
    }
    try {
        c.bytes.insert(c.bytes.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "there is no memory to load it");
        return FALSE;
    }
    return c.sized || TellSize(c, error);
}

// The picture's pixbuf, at the size the caller asked for: a smaller one (a thumbnail) is made
// by averaging the pixels straight from the decoded picture, without a full-size pixbuf first.
GdkPixbuf* MakePixbuf(const io::Picture& picture, int width, int height, GError** error) {
    const bool alpha = picture.format == pcxkit::PixelFormat::Rgba;
    const bool scaled = width > 0 && height > 0 && width <= picture.width &&
                        height <= picture.height &&
                        (width < picture.width || height < picture.height);
    if (!scaled) {
        width = picture.width;
        height = picture.height;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
    if (!pixbuf) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "there is no memory for its pixels");
        return nullptr;
    }
    guchar* out = gdk_pixbuf_get_pixels(pixbuf);
    const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
    if (scaled) {
        io::ToRgbaScaled(picture, width, height, out, stride, alpha);
    } else {
        io::ToRgbaRows(picture, out, stride, alpha);
    }
    return pixbuf;
}

// For a picture whose size was not told while its data came: true unless the caller then asks
// for no pixels.
bool TellSizeOf(Context& c, const io::Picture& picture) {
    c.width = picture.width;
    c.height = picture.height;
    if (c.sizeFunc) {
        c.sizeFunc(&c.width, &c.height, c.userData);
    }
    return c.width > 0 && c.height > 0;
}

// Makes the pixbuf and hands it to the caller; false with *error when it cannot be made.
bool Deliver(Context& c, const io::Picture& picture, GError** error) {
    if (!c.sized && !TellSizeOf(c, picture)) {
        return true;  // the caller asked for no pixels
    }
    GdkPixbuf* pixbuf = MakePixbuf(picture, c.width, c.height, error);
    if (!pixbuf) {
        return false;
    }
    if (picture.dpiX > 0) {
        const std::string x = std::to_string(picture.dpiX);
        const std::string y = std::to_string(picture.dpiY);
        gdk_pixbuf_set_option(pixbuf, "x-dpi", x.c_str());
        gdk_pixbuf_set_option(pixbuf, "y-dpi", y.c_str());
    }
    if (c.preparedFunc) {
        c.preparedFunc(pixbuf, nullptr, c.userData);
    }
    if (c.updatedFunc) {
        c.updatedFunc(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                      c.userData);
    }
    g_object_unref(pixbuf);
    return true;
}

gboolean StopLoad(gpointer context, GError** error) {
    Context* c = static_cast<Context*>(context);
    bool ok = true;
    if (!c->declined) {
        io::Picture picture;
        std::string why;
        if (!io::Decode(c->bytes, 1, io::DefaultMaxPixels(), picture, &why)) {
            SetError(error, GDK_PIXBUF_ERROR_CORRUPT_IMAGE, why);
            ok = false;
        } else {
            ok = Deliver(*c, picture, error);
        }
    }
    delete c;
    return ok;
}

const char* Option(gchar** keys, gchar** values, const char* name) {
    for (int i = 0; keys && keys[i]; ++i) {
        if (std::strcmp(keys[i], name) == 0) {
            return values[i];
        }
    }
    return nullptr;
}

int DpiOption(gchar** keys, gchar** values, const char* name) {
    const char* value = Option(keys, values, name);
    if (!value) {
        return 0;
    }
    char* end = nullptr;
    const long dpi = std::strtol(value, &end, 10);
    return end != value && *end == '\0' && dpi > 0 && dpi <= 0xFFFF ? int(dpi) : -1;
}

// The pixbuf as the smallest exact kind, or the "kind" option's; "x-dpi" and "y-dpi" fill the
// header's resolution.
gboolean SavePcx(FILE* f, GdkPixbuf* pixbuf, gchar** keys, gchar** values, GError** error) {
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        SetError(error, GDK_PIXBUF_ERROR_UNSUPPORTED_OPERATION,
                 "only pictures of 8-bit red, green and blue are written");
        return FALSE;
    }
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    io::Pixels pixels;
    pixels.width = gdk_pixbuf_get_width(pixbuf);
    pixels.height = gdk_pixbuf_get_height(pixbuf);
    pixels.format = alpha ? pcxkit::PixelFormat::Rgba : pcxkit::PixelFormat::Rgb;
    pixels.dpiX = DpiOption(keys, values, "x-dpi");
    pixels.dpiY = DpiOption(keys, values, "y-dpi");
    if (pixels.dpiX < 0 || pixels.dpiY < 0) {
        SetError(error, GDK_PIXBUF_ERROR_BAD_OPTION, "x-dpi and y-dpi are from 1 to 65535");
        return FALSE;
    }
    if (pixels.dpiX == 0 || pixels.dpiY == 0) {
        pixels.dpiX = pixels.dpiY = 0;
    }
    const size_t rowBytes = size_t(pixels.width) * (alpha ? 4 : 3);
    std::vector<uint8_t> packed;
    std::vector<uint8_t> file;
    std::string why;
    try {
        packed.resize(rowBytes * size_t(pixels.height));
        const guchar* in = gdk_pixbuf_read_pixels(pixbuf);
        const size_t stride = size_t(gdk_pixbuf_get_rowstride(pixbuf));
        for (int y = 0; y < pixels.height; ++y) {
            for (int x = 0; x < pixels.width; ++x) {
                std::memcpy(packed.data() + size_t(y) * rowBytes + size_t(x) * (alpha ? 4 : 3),
                            in + size_t(y) * stride + size_t(x) * size_t(channels), alpha ? 4 : 3);
            }
        }
        pixels.data = packed.data();
        const char* kind = Option(keys, values, "kind");
        if (!io::Encode(pixels, kind ? kind : "", io::DefaultMaxPixels(), file, &why)) {
            SetError(error, kind ? GDK_PIXBUF_ERROR_BAD_OPTION : GDK_PIXBUF_ERROR_FAILED, why);
            return FALSE;
        }
    } catch (const std::bad_alloc&) {
        SetError(error, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY, "there is no memory to write it");
        return FALSE;
    }
    if (std::fwrite(file.data(), 1, file.size(), f) != file.size()) {
        g_set_error(error, G_FILE_ERROR, g_file_error_from_errno(errno), "writing failed: %s",
                    g_strerror(errno));
        return FALSE;
    }
    return TRUE;
}

gboolean IsSaveOptionSupported(const gchar* key) {
    return std::strcmp(key, "kind") == 0 || std::strcmp(key, "x-dpi") == 0 ||
           std::strcmp(key, "y-dpi") == 0;
}

}  // namespace

extern "C" {

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module) {
    module->begin_load = BeginLoad;
    module->stop_load = StopLoad;
    module->load_increment = LoadIncrement;
    module->save = SavePcx;
    module->is_save_option_supported = IsSaveOptionSupported;
}

G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info) {
    // A PCX file starts with 10, its version (0, 2, 3, 4 or 5) and its encoding (0 or 1); a DCX
    // file with its magic number, little-endian.
    static GdkPixbufModulePattern signature[] = {
        {const_cast<gchar*>("\xb1\x68\xde\x3a"), nullptr, 100},
        {const_cast<gchar*>("\x0a\x05\x01"), nullptr, 100},
        {const_cast<gchar*>("\x0a\x05 "), const_cast<gchar*>("  z"), 80},
        {const_cast<gchar*>("\x0a  "), const_cast<gchar*>(" zz"), 80},
        {const_cast<gchar*>("\x0a \x01"), const_cast<gchar*>(" z "), 80},
        {const_cast<gchar*>("\x0a\x02"), nullptr, 60},
        {const_cast<gchar*>("\x0a\x03"), nullptr, 60},
        {const_cast<gchar*>("\x0a\x04"), nullptr, 60},
        {nullptr, nullptr, 0},
    };
    static gchar* mimeTypes[] = {const_cast<gchar*>("image/vnd.zbrush.pcx"),
                                 const_cast<gchar*>("image/x-pcx"),
                                 const_cast<gchar*>("image/x-dcx"), nullptr};
    static gchar* extensions[] = {const_cast<gchar*>("pcx"), const_cast<gchar*>("pcc"),
                                  const_cast<gchar*>("dcx"), nullptr};
    info->name = const_cast<gchar*>("pcx");
    info->signature = signature;
    info->description = const_cast<gchar*>("PCX picture");
    info->mime_types = mimeTypes;
    info->extensions = extensions;
    info->flags = GDK_PIXBUF_FORMAT_WRITABLE | GDK_PIXBUF_FORMAT_THREADSAFE;
    info->license = const_cast<gchar*>(PCXKIT_LICENSE);
}

}  // extern "C"
