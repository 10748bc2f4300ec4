// Scales a headless screenshot the way a window shows it, so the window checks know the exact
// picture to expect: scale_shot IN.png OUT.png WIDTH HEIGHT.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/presenter.h"
#include "platform/host/scale.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: scale_shot IN.png OUT.png WIDTH HEIGHT\n");
        return 2;
    }
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        std::fprintf(stderr, "scale_shot: the size must be from 1 to 8192 each way\n");
        return 2;
    }
    host::Frame in, out;
    std::string error;
    if (!host::ReadPng(argv[1], in, &error)) {
        std::fprintf(stderr, "scale_shot: %s\n", error.c_str());
        return 1;
    }
    host::ScaleFrame(in, width, height, out);
    if (!host::WritePng(argv[2], out, &error)) {
        std::fprintf(stderr, "scale_shot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
