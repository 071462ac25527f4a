// The few process-wide facts of the window layer, with their defaults.
#include "ui/ui_context.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>
#include <QScreen>
#include <QStyleFactory>

#include "foundation/error_presenter.h"
#include "foundation/log.h"
#include "ui/controls/popup_menus.h"
#include "ui/theme/theme_sheet.h"
#include "ui/window_error_presenter.h"
#include "ui/window_helpers.h"

namespace {
TAllData* g_tables = nullptr;
}  // namespace

void PrepareUiApplication() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void SetupUiApplication(QApplication& app) {
  Q_INIT_RESOURCE(tolva);
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  app.setFont(UiFont());
  InstallMenuLook(app);
  WatchEscapeKey(app);
  GuardAltLetters(app);
  static TWindowErrorPresenter presenter;
  SetErrorPresenter(&presenter);
  TTolvaColors theme;
  LoadColorTheme(theme, ThemeNumberOfSetting(UiSettings().ThemeNumber), g_tables);
  InstallTheme(theme);
}

void UseQtTranslations(const std::string& language) {
  static QTranslator* current = nullptr;
  const QString locale = language == "CZ" ? QStringLiteral("cs") : language == "SK" ? QStringLiteral("sk") : QString();
  if (current) {
    QCoreApplication::removeTranslator(current);
    delete current;
    current = nullptr;
  }
  if (locale.isEmpty() || !QCoreApplication::instance()) return;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + locale, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    TTolvaLog::Write(TLogLevel::Warning, "Language", "no Qt translation qtbase_" + locale.toStdString());
    return;
  }
  current = translator.release();
  QCoreApplication::installTranslator(current);
}

TAllData* UiTables() { return g_tables; }
void SetUiTables(TAllData* tables) { g_tables = tables; }

QFont UiFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

bool StandardDPI() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return !screen || qRound(screen->logicalDotsPerInch()) == 96;
}

TUiSettings& UiSettings() {
  static TUiSettings settings;
  return settings;
}
