// Screenshots of the journeys' windows, for looking at: written only when
// TOLVA_JOURNEY_SHOTS names a folder, as <folder>/<name>_<language>.png.
// The language of a run comes from TOLVA_JOURNEY_LANGUAGE (CZ when unset).
#pragma once

#include <QColor>
#include <QString>

class QWidget;

void SaveJourneyScreen(QWidget& window, const char* name);
// "CZ", "SK" or "EN".
QString JourneyLanguage();
// The text in the journey's language; the Czech one in a Slovak run, so only
// for journeys that run in Czech and English.
QString InLanguage(const char* cz, const char* en);
// The text in the journey's language, for journeys that run in all three.
QString InLanguage(const char* cz, const char* sk, const char* en);
// The colour a window's plain-label heading ("PanelTop") is drawn in; invalid without one.
QColor HeadingColour(const QWidget& window);
// The text colour of the program's title panels, which every window heading shares.
QColor TitleColour();
