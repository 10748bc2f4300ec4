// The gdk-pixbuf loader's incremental path, as a viewer drives it: begin_load, the input fed in
// pieces whose sizes the input's first bytes choose, stop_load. Every failure must come as a
// GError, and the pixbuf of a picture that loads must have the size the size callback was told.
// Pictures of many pixels are declined in the size callback, as a caller that only wants the
// size does: decoding them would take long without reaching other code.
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf-io.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <cstdint>
#include <cstdlib>

extern "C" void fill_vtable(GdkPixbufModule* module);

namespace {

struct Seen {
    int width = -1;
    int height = -1;
    int prepared = 0;
};

void Size(gint* width, gint* height, gpointer data) {
    Seen& seen = *static_cast<Seen*>(data);
    seen.width = *width;
    seen.height = *height;
    if (int64_t(*width) * *height > (1 << 16)) {
        *width = 0;
        *height = 0;
    }
}

void Prepared(GdkPixbuf* pixbuf, GdkPixbufAnimation*, gpointer data) {
    Seen& seen = *static_cast<Seen*>(data);
    ++seen.prepared;
    if (gdk_pixbuf_get_width(pixbuf) != seen.width ||
        gdk_pixbuf_get_height(pixbuf) != seen.height) {
        std::abort();
    }
}

void Updated(GdkPixbuf*, int, int, int, int, gpointer) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GdkPixbufModule module = [] {
        GdkPixbufModule m{};
        fill_vtable(&m);
        return m;
    }();
    if (size < 1) {
        return 0;
    }
    // The first byte: how many bytes each piece has (1 to 256).
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    Seen seen;
    GError* error = nullptr;
    gpointer context = module.begin_load(Size, Prepared, Updated, &seen, &error);
    if (!context) {
        std::abort();
    }
    bool failed = false;
    for (size_t at = 0; at < size && !failed; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        failed = !module.load_increment(context, data + at, guint(n), &error);
        if (failed != (error != nullptr)) {
            std::abort();  // a failure without a GError, or a GError without a failure
        }
    }
    const bool stopped = module.stop_load(context, failed ? nullptr : &error);
    if (!failed && !stopped && !error) {
        std::abort();
    }
    if (seen.prepared > 1) {
        std::abort();
    }
    g_clear_error(&error);
    return 0;
}
