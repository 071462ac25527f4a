// The program's main block: picks the start mode and runs it.
#pragma once

// The process's exit code.
int RunTolva(int argc, char** argv);
