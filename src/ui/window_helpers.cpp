#include "ui/window_helpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTabBar>
#include <QThread>
#include <QWidget>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>

#include "foundation/text_conversion.h"

namespace json = boost::json;

QString DateEditMask(const QString& format) {
  QString separator;
  for (QChar c : format)
    if (!c.isLetter()) {
      separator = c;
      break;
    }
  const QStringList parts = separator.isEmpty() ? QStringList() : format.split(separator);
  if (parts.size() != 3) return QStringLiteral("!99.99.9999;1; ");
  QStringList masks;
  for (const QString& part : parts) masks.append(part.contains(QLatin1Char('y')) ? QStringLiteral("9999") : QStringLiteral("#9"));
  // "!" and ";1; " are the VCL mask's; Qt takes the middle part with a blank.
  return masks.join(separator) + QStringLiteral(";_");
}

bool StepTabSet(QWidget* control, int delta) {
  auto* tabs = qobject_cast<QTabBar*>(control);
  if (!tabs) return false;
  int lastVisible = -1;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i)) lastVisible = i;
  int index = tabs->currentIndex() + delta;
  if (index >= 0 && index > lastVisible) index = 0;
  if (index < 0) index = lastVisible;
  tabs->setCurrentIndex(index);
  return true;
}

QWidget* FindFieldControl(QWidget* form, const QString& field) {
  if (!form) return nullptr;
  for (const char* prefix : {"edt_", "chck_", "cmb_", "dt_"})
    if (auto* w = form->findChild<QWidget*>(QLatin1String(prefix) + field)) return w;
  return nullptr;
}

QWidget* NextControl(QWidget* control) {
  if (!control || !control->window() || control->window() == control) return nullptr;
  return control->nextInFocusChain();
}

void WaitProcessingMessages(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(std::min<qint64>(10, std::max<qint64>(0, ms - timer.elapsed())));
  }
}

std::string NameValuesToJSON(const std::vector<std::string>& names, const std::vector<TVariant>& values) {
  json::object record;
  for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
    const TVariant& v = values[i];
    switch (v.valueKind()) {
      case TVariant::Kind::Integer: record[names[i]] = v.asInteger(); break;
      case TVariant::Kind::Float: record[names[i]] = v.asFloat(); break;
      case TVariant::Kind::Boolean: record[names[i]] = v.asBool(); break;
      case TVariant::Kind::Text: record[names[i]] = v.asText(); break;
      default: record[names[i]] = nullptr; break;
    }
  }
  return json::serialize(record);
}
