// The help's files from the template store: the archive "help.zip" of the
// data language kept unpacked in the help folder (its ".hash" names the
// template hash it was unpacked from), and the menu page template "HELPUTILS".
// Main thread (the downloads wait).
#pragma once

#include <string>

class TServiceClient;

// Brings the help folder up to date; true when a help archive was available.
// An unchanged hash leaves the folder untouched. Throws ETolvaException when
// the archive is refused (the folder then stays as it was).
bool DownloadHelp(TServiceClient& client, const std::string& helpFolder, const std::string& language);
// The menu page template; empty when the store has none.
std::string ReadHelpMenuTemplate(TServiceClient& client, const std::string& language);
// The whole text of a file of the help folder; empty when it cannot be read.
std::string HelpFileText(const std::string& path);
// The help's PDF name for a data language.
std::string HelpPdfName(const std::string& language);

