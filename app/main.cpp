// Entry point of the editor. It takes no command-line arguments.
#include "startup.h"

int main(int argc, char* argv[]) { return RunEditor(argc, argv); }
