/*
 * Helpers for waiting, links, the clipboard, menus and screen measures. They share no state of
 * their own: link addresses and the copy caption come from the tables of UiTables, and the screen
 * measures start from the active window. OpenInfoLink opens only what InfoLinkAddress accepts, and
 * the copy entry is found again by its tag.
 */
#include "ui/small_helpers.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include "foundation/files_folders.h"
#include "foundation/json_arrays.h"
#include "records/row_fields.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "foundation/text_conversion.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/open_external.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

// Handlers run inside this loop, so the caller's objects may have changed or gone when it returns.
// With ms at 0 or below it returns without processing events.
void Delay(int ms, bool whileMouseDown) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    if (whileMouseDown && !(QApplication::mouseButtons() & Qt::LeftButton)) return;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
}

std::optional<std::string> InfoLinkAddress(const TAllData* tables, const std::string& name) {
  if (!tables) return std::nullopt;
  const std::optional<std::string> stored = InfoRowField(*tables, "n", name, "app");
  if (!stored) return std::nullopt;
  const std::string& address = *stored;
  const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
    return std::nullopt;
  return address;
}

void OpenInfoLink(const std::string& name) {
  const auto address = InfoLinkAddress(UiTables(), name);
  if (address) {
    OpenExternal(*address, TOpenKind::Link, QApplication::activeWindow());
    return;
  }
  // A missing or refused address gives the same message as a failed opening, without a target
  // line.
  ShowTaskDialog(NotOpenedMessage(TOpenKind::Link, {}), {}, {mrOk}, QApplication::activeWindow(), {}, qiInformation);
}

void CopyToClipboard(const QString& text) {
  if (QClipboard* clipboard = QApplication::clipboard()) clipboard->setText(text);
}

void AddCopyItemMenu(const QString& text, QMenu* menu) {
  if (!menu) return;
  QList<QAction*> items = menu->actions();
  if (items.size() > 2 && items.last()->data().toInt() == kCopyItemTag) {
    menu->removeAction(items.last());
    // Taking the item off the list as it is deleted makes the separator the last one, ready for
    // the next check.
    delete items.takeLast();
    if (!items.isEmpty() && items.last()->isSeparator()) {
      menu->removeAction(items.last());
      delete items.takeLast();
    }
  }
  if (text.trimmed().isEmpty()) return;
  const QString caption = UTF8ToStr(JSONArrayItem(0, TranslatorFieldText(UiTables(), "copy_item", "v")));
  // 30 characters are shown whole; 31 become 27 plus three dots, again 30. The hint and the
  // clipboard get the full text.
  const QString shown = text.size() > 30 ? text.left(27) + QStringLiteral("...") : text;
  menu->addSeparator();
  QAction* item = menu->addAction(caption + QStringLiteral("   ") + shown);
  // The next call recognises the entry to replace by this tag.
  item->setData(kCopyItemTag);
  item->setToolTip(text);
  // The menu's own triggered signal reports it like every other item; it
  // must not run the first item's command.
  QObject::connect(item, &QAction::triggered, item, [text] { CopyToClipboard(text); });
}

namespace {
// Without an active window the first screen is taken; null means there is none.
QScreen* ActiveScreen() {
  if (QWidget* window = QApplication::activeWindow()) return window->screen();
  const auto screens = QGuiApplication::screens();
  return screens.isEmpty() ? nullptr : screens.first();
}
}  // namespace

int WorkAreaHeight() {
  const QScreen* screen = ActiveScreen();
  return screen ? screen->availableGeometry().height() : 0;
}

// A screen 1080 high with 1040 available gives 1040 - 1080 + 768 = 728.
int WorkAreaHeight768() {
  const QScreen* screen = ActiveScreen();
  return screen ? screen->availableGeometry().height() - screen->geometry().height() + 768 : 768;
}

// A child widget answers with the state of its top-level window.
Qt::WindowStates FormWindowState(const QWidget* form) {
  if (!form) return Qt::WindowNoState;
  return form->window()->windowState();
}

// Only the blank test trims b: "x" and " y" give "x ( y)".
QString FormatWithParens(const QString& a, const QString& b) {
  return b.trimmed().isEmpty() ? a : a + QStringLiteral(" (") + b + QLatin1Char(')');
}
