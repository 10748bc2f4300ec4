// Lookit, the Windows PCX viewer: `lookit` alone, or `lookit FILE` to start with a picture open.
#include "programs/viewer/viewer_window.h"

int main(int argc, char** argv) { return lookit::RunLookit(argc > 1 ? argv[1] : nullptr); }
