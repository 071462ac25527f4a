// Opening a document, a web address or a folder with the user's programs
// through xdg-open. Only documents and http(s) addresses are opened: never
// executables or .desktop files, which would run code instead of showing it.
// xdg-open is started without a shell, its one argument passed as is.
#pragma once

#include <string>

// The argument xdg-open gets for a file or address and a folder: the folder
// (canonical) when one is given, else the http(s) address, else the document
// (canonical path). Empty when both are empty or the target is refused.
std::string ShellOpenTarget(const std::string& file, const std::string& folder);

// Runs xdg-open on ShellOpenTarget and waits for it. False when refused, when
// xdg-open cannot be started or ends with a failure. Blocks: callers run it
// on a worker thread.
bool ShellOpen(const std::string& file, const std::string& folder);
