// The web server's view of the running desktop program (or any data module):
// its store, its service client and update pull, the register-file opener
// and the document maker; and the server options from its state.
// Main thread (the functions it fills in run on request threads).
#pragma once

#include <string>

#include "webapi/web_types.h"

class TDataModul;

// The host over the data module; makeDocument is left to the caller.
TWebHost MakeDataModuleWebHost(TDataModul& dm);
// Options from the state: folders, version, language, customer and the web
// settings as they are now (a restart takes changes); the port given; the
// bind address from TOLVA_WEB_BIND (default every interface).
TWebServerOptions DataModuleWebOptions(TDataModul& dm, const std::string& port);
