/*
 * Reads a journey's language and screenshot folder from the environment and picks texts, file
 * names and colours for the tests by them. The environment is read anew at each call, so nothing
 * is kept between calls. Texts are taken as UTF-8.
 */
#include "journey_screens.h"

#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include "ui/theme/color_utils.h"
#include "ui/theme/theme_sheet.h"

QString JourneyLanguage() {
  // Upper-cased first, so "en" works like "EN"; an unknown value falls back to CZ.
  const QString language = qEnvironmentVariable("TOLVA_JOURNEY_LANGUAGE").toUpper();
  return language == QLatin1String("EN") || language == QLatin1String("SK") ? language : QStringLiteral("CZ");
}

QString InLanguage(const char* cz, const char* en) {
  return QString::fromUtf8(JourneyLanguage() == QLatin1String("EN") ? en : cz);
}

QString InLanguage(const char* cz, const char* sk, const char* en) {
  const QString language = JourneyLanguage();
  return QString::fromUtf8(language == QLatin1String("EN") ? en : language == QLatin1String("SK") ? sk : cz);
}

void SaveJourneyScreen(QWidget& window, const char* name) {
  const QString folder = qEnvironmentVariable("TOLVA_JOURNEY_SHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  window.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QLatin1Char('_') + JourneyLanguage() +
                     QStringLiteral(".png"));
}

QColor HeadingColour(const QWidget& window) {
  // Direct children only, so a heading of the same name deeper in the window is not taken.
  const auto* heading = window.findChild<QLabel*>(QStringLiteral("PanelTop"), Qt::FindDirectChildrenOnly);
  return heading ? heading->palette().color(heading->foregroundRole()) : QColor();
}

QColor TitleColour() { return ToQColor(CurrentTheme().Font); }
