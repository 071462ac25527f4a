/*
 * Draws a soft glow around the control that has the keyboard focus. One application-wide focus
 * connection feeds the current helper, which passes the change on when the focus lies in another
 * helper's window. OnFocusChanged filters the control through ShowFocusFor, Follow puts event
 * filters on it and its ancestors, and Place positions the overlay, with GlowImage and
 * BlurGlowShape making its picture. The list of helpers, the current helper and the connection are
 * shared by all instances, with no locking.
 */
#include "ui/controls/focus_helper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <cmath>

#include "foundation/tolva_exception.h"
#include "ui/controls/date_edit.h"

// The overlay that shows the glow: inside the window, above its controls,
// transparent for the mouse and cut out where the control is.
class TFocusGlow : public QWidget {
 public:
  // The overlay lies above the controls, so it must let clicks through and never take the focus,
  // which would itself count as a focus change.
  explicit TFocusGlow(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("FocusGlow"));
  }
  QImage image;
  qreal opacity = 1;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setOpacity(opacity);
    painter.drawImage(0, 0, image);
  }
};

namespace {

QList<TTolvaFocusHelper*>& Helpers() {
  static QList<TTolvaFocusHelper*> helpers;
  return helpers;
}
TTolvaFocusHelper* g_current = nullptr;
QMetaObject::Connection g_hook;

// A widget without the property reads as 0, so a controlTag_ of 0 matches every untagged control.
int TagOf(const QWidget* w) { return w->property("tag").toInt(); }

// In an editable combo box the focus sits in the inner edit, so the ancestors are searched as
// well. The walk stops below the window.
QWidget* ComboOf(QWidget* w) {
  for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
    if (qobject_cast<QComboBox*>(p)) return p;
  return nullptr;
}

}  // namespace

TTolvaFocusHelper::TTolvaFocusHelper(QWidget* owner) : QObject(owner), owner_(owner) {
  // Both checks come before the helper enters the list, so a throw leaves the shared state
  // untouched.
  if (!owner || !owner->isWindow()) throw ETolvaException(TError::Err_invalid_value, {"Control parent must be a form!"});
  for (TTolvaFocusHelper* other : Helpers())
    if (other->owner_ == owner)
      throw ETolvaException(TError::Err_invalid_value, {"The form already contains a TTolvaFocusHelper component"});
  Helpers().append(this);
  if (!g_hook) {
    ownsHook_ = true;
    g_current = this;
    // The handler looks up g_current at each change instead of capturing a helper, so one
    // connection serves whichever helper is current.
    g_hook = connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
      if (g_current) g_current->OnFocusChanged(now);
    });
  }
}

TTolvaFocusHelper::~TTolvaFocusHelper() {
  Unwatch();
  delete glow_;
  Helpers().removeAll(this);
  if (g_current == this) g_current = ownsHook_ ? nullptr : (Helpers().isEmpty() ? nullptr : Helpers().first());
  if (ownsHook_) {
    QObject::disconnect(g_hook);
    g_hook = {};
    g_current = nullptr;
  }
}

TTolvaFocusHelper* TTolvaFocusHelper::Current() { return g_current; }

void TTolvaFocusHelper::SetActive(bool on) {
  active_ = on;
  if (!on) return Hide();
  // The focused control got its focus before the switch, so no signal will come for it; it is
  // handled here.
  if (QWidget* focus = QApplication::focusWidget()) OnFocusChanged(focus);
}

// A radius outside 0 to 9 is ignored and the old one stays. The new value is used when the image
// is next built.
void TTolvaFocusHelper::SetBlur(int radius) {
  if (radius >= 0 && radius <= 9) blur_ = radius;
}

void TTolvaFocusHelper::SetSize(int pixels) {
  if (pixels >= 0 && pixels <= 14) size_ = pixels;
}

QWidget* TTolvaFocusHelper::GlowWidget() const { return glow_; }

bool TTolvaFocusHelper::ShowFocusFor(QWidget* control) const {
  if (!control) return false;
  bool show = true;
  // Check boxes and radio buttons are abstract buttons too, but have flags of their own, so this
  // flag passes them over.
  if (exclude_ & ecButton) show = !qobject_cast<QAbstractButton*>(control) || qobject_cast<QCheckBox*>(control) ||
                                  qobject_cast<QRadioButton*>(control);
  if ((exclude_ & ecCheckBox) && qobject_cast<QCheckBox*>(control)) show = false;
  if ((exclude_ & ecRadioButton) && qobject_cast<QRadioButton*>(control)) show = false;
  if ((exclude_ & ecTagValue) && TagOf(control) == controlTag_) show = false;
  if (include_ == 0) return show;
  // With inclusions only they decide.
  const bool dateEdit = qobject_cast<QDateTimeEdit*>(control) || qobject_cast<TDateEdit*>(control->parentWidget());
  // The edit inside a combo box or a date edit does not count as a plain edit; icComboBox and
  // icDateTimePicker decide about those.
  if ((include_ & icEdit) && qobject_cast<QLineEdit*>(control) && !ComboOf(control) && !dateEdit) return true;
  if ((include_ & icMemo) && (qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control))) return true;
  if ((include_ & icListBox) && qobject_cast<QListView*>(control)) return true;
  if ((include_ & icComboBox) && ComboOf(control)) return true;
  if ((include_ & icDateTimePicker) && dateEdit) return true;
  if ((include_ & icTagValue) && TagOf(control) == controlTag_) return true;
  return false;
}

// A null widget, as when the application loses the focus, just hides the glow. If the focused
// window has no helper, the current one serves it.
void TTolvaFocusHelper::OnFocusChanged(QWidget* now) {
  // The helper of the window that now has the focus becomes current.
  if (now)
    for (TTolvaFocusHelper* helper : Helpers())
      if (helper->owner_ == now->window() && helper != this) {
        Hide();
        g_current = helper;
        // This goes one level deep at most: a window has one helper, so the called one finds no
        // other to pass to.
        return helper->OnFocusChanged(now);
      }
  Hide();
  if (!now || !active_ || now->isWindow() || qobject_cast<QCalendarWidget*>(now) ||
      qobject_cast<QCalendarWidget*>(now->parentWidget()))
    return;
  bool show = ShowFocusFor(now);
  // The callback also runs for controls that the filter turned down.
  if (OnShowFocus) OnShowFocus(now, show);
  if (show) Follow(now);
}

void TTolvaFocusHelper::Follow(QWidget* control) {
  // The glow goes around the whole combo box, not just its inner edit.
  if (QWidget* combo = ComboOf(control)) control = combo;
  glowing_ = control;
  // An invalid size equals no real one, so Place builds a new image even when the next control is
  // as large as the last.
  lastSize_ = QSize();
  Watch(control);
  Place();
}

// Ancestors are watched too: when a panel moves, its children get no move event of their own
// though their place in the window changes.
void TTolvaFocusHelper::Watch(QWidget* control) {
  Unwatch();
  for (QWidget* w = control; w; w = w->parentWidget()) {
    w->installEventFilter(this);
    watched_.append(w);
    if (w->isWindow()) break;
  }
}

void TTolvaFocusHelper::Unwatch() {
  // The entries are weak, since a watched widget may be destroyed before the list is cleared.
  for (const QPointer<QWidget>& w : watched_)
    if (w) w->removeEventFilter(this);
  watched_.clear();
}

bool TTolvaFocusHelper::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
      if (watched != glow_) Place();
      break;
    case QEvent::Close:
      if (watched == (glowing_ ? glowing_->window() : nullptr)) {
        // With nothing left to follow, the move and hide events that come later cannot bring the
        // glow back.
        glowing_ = nullptr;
        Hide();
      }
      break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}

void TTolvaFocusHelper::Hide() {
  if (glow_) glow_->hide();
}

void TTolvaFocusHelper::Place() {
  if (!glowing_ || !glowing_->isVisible()) {
    glowing_ = nullptr;
    return Hide();
  }
  QWidget* window = glowing_->window();
  // The visible part of the control: clipped by every ancestor up to the window.
  QRect r(glowing_->mapTo(window, QPoint(0, 0)), glowing_->size());
  for (QWidget* w = glowing_->parentWidget(); w && w != window; w = w->parentWidget())
    r &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
  // A control scrolled out of sight keeps glowing_, so the glow returns when a later event finds
  // it visible again.
  if (r.isEmpty()) return Hide();
  // The overlay is a child of the window it draws in, so a control in another window needs a new
  // one.
  if (!glow_ || glow_->parentWidget() != window) {
    delete glow_;
    glow_ = new TFocusGlow(window);
  }
  const int s = size_;
  const int g = glyph_.isNull() ? 0 : glyph_.width() + 4;
  const int before = glyphPosition_ == TGlyphPosition::BeforeControl ? g : 0;
  // The image depends on the size alone while one control is followed; a mere move skips this
  // costly step.
  if (r.size() != lastSize_) {
    lastSize_ = r.size();
    glow_->image = GlowImage(r.size());
    glow_->opacity = opacity_ / 255.0;
    glow_->resize(glow_->image.size());
    // The control itself is never covered.
    glow_->setMask(QRegion(glow_->rect()) - QRegion(QRect(QPoint(before + s, s), r.size())));
  }
  // Puts the hole in the mask exactly over the control. With size 4 and no glyph, a control at
  // (50, 30) puts the overlay at (46, 26), and the hole starts at (4, 4) in it.
  glow_->move(r.left() - s - before, r.top() - s);
  glow_->show();
  glow_->raise();
  glow_->update();
}

// Gaussian blur of a grey image, with the radius as the standard deviation. A radius of 0 or less
// returns the shape unchanged.
QImage BlurGlowShape(const QImage& shape, int radius) {
  if (radius <= 0) return shape;
  // Kernel of 21 taps, trimmed in pairs from the outside while they weigh
  // less than half a grey step together.
  double weights[21];
  double sum = 0;
  for (int i = 0; i < 21; ++i) {
    const double x = (i - 10.0) / radius;
    weights[i] = std::exp(-x * x / 2);
    sum += weights[i];
  }
  for (double& w : weights) w /= sum;
  int reach = 10;
  double removed = 0;
  while (reach > 1) {
    removed += weights[10 - reach] + weights[10 + reach];
    --reach;
    // The test follows the removal, so the pair that reaches the limit goes too. Radius 1 ends
    // with a reach of 2, five taps; radius 9 drops one pair and keeps 19.
    if (removed >= 1.0 / 510) break;
  }
  // The remaining weights are scaled to a sum of 1 again, or the trimming would darken the result.
  double total = 0;
  for (int i = 10 - reach; i <= 10 + reach; ++i) total += weights[i];
  std::vector<double> kernel;
  for (int i = 10 - reach; i <= 10 + reach; ++i) kernel.push_back(weights[i] / total);

  const int w = shape.width(), h = shape.height();
  std::vector<double> grey(static_cast<std::size_t>(w * h)), pass(grey.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) grey[static_cast<std::size_t>(y * w + x)] = qRed(shape.pixel(x, y));
  auto at = [&](const std::vector<double>& v, int x, int y) {
    // Beyond the border the nearest edge pixel is repeated.
    return v[static_cast<std::size_t>(std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1))];
  };
  // A Gaussian splits into a pass along the rows and one down the columns, which takes far fewer
  // steps than a square kernel.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double acc = 0;
      for (int k = -reach; k <= reach; ++k) acc += kernel[static_cast<std::size_t>(k + reach)] * at(grey, x + k, y);
      pass[static_cast<std::size_t>(y * w + x)] = std::clamp(std::trunc(acc), 0.0, 255.0);
    }
  QImage out(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double acc = 0;
      for (int k = -reach; k <= reach; ++k) acc += kernel[static_cast<std::size_t>(k + reach)] * at(pass, x, y + k);
      const int v = static_cast<int>(std::clamp(std::trunc(acc), 0.0, 255.0));
      out.setPixel(x, y, qRgb(v, v, v));
    }
  return out;
}

QImage TTolvaFocusHelper::GlowImage(QSize controlSize) const {
  const int s = size_;
  const int g = glyph_.isNull() ? 0 : glyph_.width() + 4;
  // A 100 by 20 control with size 4 and no glyph gives 109 by 29. The margins and g must agree
  // with those in Place, or the hole misses the control.
  const int W = controlSize.width() + 2 * s + 1 + g, H = controlSize.height() + 2 * s + 1;
  QImage shape(W, H, QImage::Format_RGB32);
  shape.fill(Qt::black);
  {
    QPainter painter(&shape);
    if (s >= 1) {
      painter.setPen(QPen(Qt::white, s));
      painter.setBrush(Qt::NoBrush);
    } else {
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
    }
    if (glyphPosition_ == TGlyphPosition::BeforeControl) {
      painter.setRenderHint(QPainter::Antialiasing);
      painter.drawRoundedRect(QRectF(QPointF(2 + g + s / 2, 2 + s / 2), QPointF(W - 2 - s / 2, H - 2 - s / 2)), rounding_,
                              rounding_);
    } else {
      painter.drawRect(QRect(QPoint(s, s), QPoint(W - s, H - s)));
    }
  }
  shape = BlurGlowShape(shape, blur_);
  // The glyph's width plus 4 is reserved, which leaves 2 pixels free on either side of it.
  const int glyphX = glyphPosition_ == TGlyphPosition::BeforeControl ? 2 : W - g + 2;
  // A glyph as tall as the image or taller starts at the top, and the loop below cuts it off at H.
  const int glyphY = glyph_.height() < H ? (H - glyph_.height()) / 2 : 0;
  if (!glyph_.isNull()) {
    // The glyph's silhouette is fully opaque in the glow.
    const QImage glyph = glyph_.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < glyph.height() && glyphY + y < H; ++y)
      for (int x = 0; x < glyph.width() && glyphX + x < W; ++x)
        if (qAlpha(glyph.pixel(x, y)) > 0 && (glyph.pixel(x, y) & 0xFFFFFF) != 0)
          shape.setPixel(glyphX + x, glyphY + y, qRgb(255, 255, 255));
  }
  QImage glow(W, H, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The grey level becomes the alpha. The format is premultiplied, so each colour part is
      // scaled by it: red 200 at alpha 128 is stored as 100.
      const int a = qRed(shape.pixel(x, y));
      glow.setPixel(x, y, qRgba(qRound(color_.red() * a / 255.0), qRound(color_.green() * a / 255.0),
                                qRound(color_.blue() * a / 255.0), a));
    }
  if (!glyph_.isNull()) {
    QPainter painter(&glow);
    painter.drawPixmap(glyphX, glyphY, glyph_);
  }
  return glow;
}
