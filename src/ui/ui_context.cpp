// The few process-wide facts of the window layer, with their defaults.
#include "ui/ui_context.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScreen>
#include <QStyleFactory>

#include "foundation/error_presenter.h"
#include "ui/controls/popup_menus.h"
#include "ui/theme/theme_sheet.h"
#include "ui/window_error_presenter.h"
#include "ui/window_helpers.h"

namespace {
// Held without ownership: nothing here deletes the registry.
TAllData* g_tables = nullptr;
}  // namespace

void PrepareUiApplication() {
  // PassThrough keeps a fractional factor as it is: a 1.5 screen scales by 1.5, not by 2.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

void SetupUiApplication(QApplication& app) {
  Q_INIT_RESOURCE(tolva);
  app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  app.setFont(UiFont());
  InstallMenuLook(app);
  WatchEscapeKey(app);
  GuardAltLetters(app);
  // Static because only its address is handed over, and it must outlive this call.
  static TWindowErrorPresenter presenter;
  SetErrorPresenter(&presenter);
  TTolvaColors theme;
  // Uses the registry as set at this moment; a later SetUiTables does not load the theme again.
  LoadColorTheme(theme, ThemeNumberOfSetting(UiSettings().ThemeNumber), g_tables);
  InstallTheme(theme);
}

TAllData* UiTables() { return g_tables; }
void SetUiTables(TAllData* tables) { g_tables = tables; }

QFont UiFont() { return QFontDatabase::systemFont(QFontDatabase::GeneralFont); }

bool StandardDPI() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Rounded first, so 96.3 still counts as 96; without a screen the answer is true.
  return !screen || qRound(screen->logicalDotsPerInch()) == 96;
}

TUiSettings& UiSettings() {
  static TUiSettings settings;
  return settings;
}
