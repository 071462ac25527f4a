// The band is a child widget laid into the menu's left margin, so the menu
// paints its items as usual and the band paints over its own strip only.
#include "ui/controls/popup_side_caption.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyle>

#include "ui/measure_helpers.h"
#include "ui/theme/theme_sheet.h"
#include "ui/ui_context.h"

namespace {

constexpr int kMaxFontSize = 14;
constexpr const char* kBandName = "PopupSideCaption";

QFont CaptionFont(int pointSize) {
  QFont font = UiFont();
  font.setBold(true);
  font.setPointSize(pointSize);
  return font;
}

// The band: the theme's selection colour with the caption turned upwards.
class TSideCaptionBand : public QWidget {
 public:
  explicit TSideCaptionBand(QMenu* menu) : QWidget(menu) {
    setObjectName(QLatin1String(kBandName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  QString text;
  int fontSize = kMaxFontSize;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const TTolvaColors& theme = CurrentTheme();
    painter.fillRect(rect(), ToQColor(theme.PopupSelect));
    painter.setFont(CaptionFont(fontSize));
    painter.setPen(ToQColor(theme.Caption));
    // Reading from the bottom up, starting at the bottom edge.
    painter.translate(0, height());
    painter.rotate(-90);
    const QRect line(6, 0, height() - 12, width());
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, line.width());
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, shown);
  }
};

struct TCaptionState {
  QString text;
  int fontSize = kMaxFontSize;
  QPointer<QMenu> menu;
};

TCaptionState& State() {
  static TCaptionState state;
  return state;
}

// The menu lays its items out again (its item rectangles are cached until an
// action changes).
void Relayout(QMenu* menu) {
  const QList<QAction*> actions = menu->actions();
  if (!actions.isEmpty()) {
    QActionEvent changed(QEvent::ActionChanged, actions.front());
    QCoreApplication::sendEvent(menu, &changed);
  }
  menu->adjustSize();
}

void RemoveBand(QMenu* menu) {
  if (!menu) return;
  auto* band = menu->findChild<TSideCaptionBand*>(QLatin1String(kBandName), Qt::FindDirectChildrenOnly);
  if (!band) return;
  delete band;
  menu->setContentsMargins(0, 0, 0, 0);
  Relayout(menu);
}

// Inside the menu's frame, over the whole height of a menu menuHeight high.
void FitBandInFrame(const QMenu& menu, QWidget& band, int width, int menuHeight) {
  const int frame = menu.style()->pixelMetric(QStyle::PM_MenuPanelWidth, nullptr, &menu);
  band.setGeometry(frame, frame, width, std::max(1, menuHeight - 2 * frame));
}

void PlaceBand(QMenu* menu, const QString& text, int fontSize) {
  auto* band = menu->findChild<TSideCaptionBand*>(QLatin1String(kBandName), Qt::FindDirectChildrenOnly);
  if (!band) {
    band = new TSideCaptionBand(menu);
    // The menu may grow later (before it shows): the band follows its height.
    QObject::connect(menu, &QMenu::aboutToShow, band,
                     [menu, band] { FitBandInFrame(*menu, *band, band->width(), menu->sizeHint().height()); });
  }
  band->text = text;
  band->fontSize = fontSize;
  const int width = QFontMetrics(CaptionFont(fontSize)).height() + 8;
  if (menu->contentsMargins().left() != width) {
    menu->setContentsMargins(width, 0, 0, 0);
    Relayout(menu);
  }
  FitBandInFrame(*menu, *band, width, menu->height());
  band->show();
  band->update();
}

}  // namespace

void SetPopupCaption(const QString& text, QMenu* menu) {
  TCaptionState& state = State();
  state.text = text;
  if (text.isEmpty()) {
    RemoveBand(state.menu);
    state.menu = nullptr;
    return;
  }
  if (!menu) {
    if (auto* band = state.menu ? state.menu->findChild<TSideCaptionBand*>(QLatin1String(kBandName)) : nullptr) {
      band->text = text;
      band->update();
    }
    return;
  }
  state.fontSize = FitFontSize(text, PopupMenuHeight(menu), UiFont().family(), true, kMaxFontSize);
  if (state.menu != menu) RemoveBand(state.menu);
  state.menu = menu;
  PlaceBand(menu, text, state.fontSize);
}

QString PopupCaption() { return State().text; }

QMenu* PopupCaptionMenu() { return State().menu; }

int PopupCaptionFontSize() { return State().fontSize; }
