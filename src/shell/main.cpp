// The tolva executable.
#include "shell/program_entry.h"

int main(int argc, char** argv) { return RunTolva(argc, argv); }
