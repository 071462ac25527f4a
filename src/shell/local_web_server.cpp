/*
 * Keeps one program-wide server pointer; whoever installs a server must remove it before
 * destroying it.
 */
#include "shell/local_web_server.h"

namespace {
ILocalWebServer* g_server = nullptr;
}

void SetLocalWebServer(ILocalWebServer* server) { g_server = server; }

ILocalWebServer* LocalWebServer() { return g_server; }

bool LocalWebServerRuns() { return g_server && g_server->Running(); }
