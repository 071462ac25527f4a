// Steps in the product editor that other journeys share: a producer picked
// from its list, a sheet file added through the sheet-file list.
#pragma once

#include <QString>

class TJourney;

// The editor is the modal window: picks the first producer of its list.
void PickFirstProducer(TJourney& j);
// The editor is a sheet's: on its files' tab, adds a file given by its
// address and waits until it is listed.
void AddSheetFile(TJourney& j, const QString& path);
// The address of a published sheet file.
QString JourneySheetFile(const char* name);
