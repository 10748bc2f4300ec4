// Lookit, the Windows PCX viewer.
#include "programs/viewer/viewer_window.h"

int main() { return lookit::RunLookit(); }
