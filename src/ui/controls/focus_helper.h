// TTolvaFocusHelper: a soft coloured glow round the control that has the
// keyboard focus, drawn by an overlay inside that control's window (it takes
// no input and never covers the control itself). The first helper made
// follows the focus in every window; a window with a helper of its own makes
// that one current while it is active. Main thread.
#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <functional>

class QWidget;

enum TIncludeControl : unsigned { icEdit = 1, icMemo = 2, icListBox = 4, icComboBox = 8, icDateTimePicker = 16, icTagValue = 32 };
enum TExcludeControl : unsigned { ecButton = 1, ecCheckBox = 2, ecRadioButton = 4, ecTagValue = 8 };
enum class TGlyphPosition { AfterControl, BeforeControl };

class TFocusGlow;

class TTolvaFocusHelper : public QObject {
  Q_OBJECT
 public:
  // Raises when owner is no window or already holds a helper.
  explicit TTolvaFocusHelper(QWidget* owner);
  ~TTolvaFocusHelper() override;

  bool Active() const { return active_; }
  void SetActive(bool on);
  int Blur() const { return blur_; }
  void SetBlur(int radius);  // 0-9; others ignored
  QColor Color() const { return color_; }
  void SetColor(const QColor& color) { color_ = color; }
  int Size() const { return size_; }
  void SetSize(int pixels);  // 0-14; others ignored
  int Rounding() const { return rounding_; }
  void SetRounding(int pixels) { rounding_ = pixels; }
  int Opacity() const { return opacity_; }
  void SetOpacity(int value) { opacity_ = value; }
  QPixmap Glyph() const { return glyph_; }
  void SetGlyph(const QPixmap& glyph) { glyph_ = glyph; }
  TGlyphPosition GlyphPosition() const { return glyphPosition_; }
  void SetGlyphPosition(TGlyphPosition position) { glyphPosition_ = position; }
  unsigned IncludeControls() const { return include_; }
  void SetIncludeControls(unsigned set) { include_ = set; }
  unsigned ExcludeControls() const { return exclude_; }
  void SetExcludeControls(unsigned set) { exclude_ = set; }
  int ControlTag() const { return controlTag_; }
  void SetControlTag(int tag) { controlTag_ = tag; }
  static QString Version() { return QStringLiteral("1.1.0.7"); }
  // Last say whether a control glows.
  std::function<void(QWidget* control, bool& show)> OnShowFocus;

  // Whether the selection rules give the control a glow.
  bool ShowFocusFor(QWidget* control) const;
  // The glow overlay of this helper (inside the focused control's window); null before the first glow.
  QWidget* GlowWidget() const;
  // The control the glow is round; null when none.
  QWidget* GlowingControl() const { return glowing_; }
  // The helper whose settings are used.
  static TTolvaFocusHelper* Current();

  // The glow picture for a control rectangle of that size (premultiplied ARGB).
  QImage GlowImage(QSize controlSize) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnFocusChanged(QWidget* now);
  void Follow(QWidget* control);
  void Place();
  void Hide();
  void Watch(QWidget* control);
  void Unwatch();

  QPointer<QWidget> owner_;
  QPointer<QWidget> glowing_;
  QPointer<TFocusGlow> glow_;
  QList<QPointer<QWidget>> watched_;
  QSize lastSize_;
  bool active_ = true;
  int blur_ = 3;
  QColor color_ = QColor(0x97, 0xD3, 0xFD);  // $FDD397 of the colour value
  int size_ = 4;
  int rounding_ = 5;
  int opacity_ = 230;
  QPixmap glyph_;
  TGlyphPosition glyphPosition_ = TGlyphPosition::AfterControl;
  unsigned include_ = 0, exclude_ = 0;
  int controlTag_ = 0;
  bool ownsHook_ = false;
};

// The separable Gaussian blur of the glow: radius r (0 leaves the image).
QImage BlurGlowShape(const QImage& shape, int radius);
