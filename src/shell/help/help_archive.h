// The help archive ("help.zip" of the template store) unpacked into the help
// folder. The archive comes from outside: every entry is checked before any
// file is written, and one entry with an absolute name, a ".." step or a link
// refuses the whole archive, leaving the help folder as it was. Any thread.
#pragma once

#include <string>
#include <vector>

// The entry names an archive may not hold, with the reason; empty when all
// are fine. Throws ETolvaException(Err_Unable_Read_File) when it cannot be read.
struct THelpArchiveEntry {
  std::string name;
  bool link = false;
};
std::vector<THelpArchiveEntry> ReadHelpArchiveEntries(const std::string& archivePath);
// True when the entry may be unpacked: relative, no "..", not a link.
bool IsSafeHelpEntry(const THelpArchiveEntry& entry);

// Replaces the help folder with the archive's content. An archive whose first
// entry lies under "help/" or "help\" carries the folder itself. Unpacked
// aside first and swapped in, so a refused or broken archive changes nothing.
// Throws ETolvaException(Err_Unable_Read_File, {archive, entry}) on a refused entry.
void UnpackHelpArchive(const std::string& archivePath, const std::string& helpFolder);

// The text of the archive's first entry (the menu page template); empty when
// the archive has none. Throws ETolvaException(Err_Unable_Read_File) when it cannot be read.
std::string ReadFirstHelpEntry(const std::string& archivePath);
