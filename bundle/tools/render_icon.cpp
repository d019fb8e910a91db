// Build-time tool: renders the application's SVG icon as a square PNG of the given size, with the
// system's SVG renderer (librsvg, through gdk-pixbuf).
//   render_icon <in.svg> <out.png> <size>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: render_icon <in.svg> <out.png> <size>\n");
        return 2;
    }
    int size = std::atoi(argv[3]);
    GError* error = nullptr;
    GdkPixbuf* pixbuf = size > 0 ? gdk_pixbuf_new_from_file_at_size(argv[1], size, size, &error) : nullptr;
    if (!pixbuf || !gdk_pixbuf_save(pixbuf, argv[2], "png", &error, nullptr)) {
        std::fprintf(stderr, "render_icon: %s\n", error ? error->message : "invalid size");
        return 1;
    }
    g_object_unref(pixbuf);
    return 0;
}
