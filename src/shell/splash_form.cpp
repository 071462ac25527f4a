// The splash window.
#include "shell/splash_form.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

#include "foundation/json_list_texts.h"
#include "shell/program_version.h"
#include "platform/window_messages.h"
#include "store/all_data.h"
#include "ui/theme/color_utils.h"
#include "ui/controls/label_panel.h"
#include "ui/theme/picture_store.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

// Set at the end of the constructor and cleared by the destructor only when it still points to the
// dying splash, so a later splash's entry survives the end of an earlier one.
TSplashForm* g_splash = nullptr;

// The low byte is red: 9072971 is 0x8A714B, so red 4B, green 71 and blue 8A.
constexpr TColor kSplashBackground = 9072971;  // #4B718A
constexpr const char* kFallbackStatus = "Získávám data ze serveru";

// A size in pixels keeps the texts in step with the window's fixed pixel layout; a size in points
// would grow with the screen's resolution.
QFont SplashFont(int pixels) {
  QFont font = QApplication::font();
  font.setPixelSize(pixels);
  return font;
}

// The width comes from the parent, which must have its final size first: at x 24 on the 460 pixel
// splash the label is 460 - 48 = 412 wide.
QLabel* SplashLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setFont(SplashFont(11));
  // Across the splash with the same margin on either side, one line of its font high.
  label->setGeometry(QRect(at, QSize(parent->width() - 2 * at.x(), label->fontMetrics().height())));
  return label;
}

// A palette, not a style sheet: the colour changes on every slide step, and
// each new sheet would polish the label again.
void SetLabelColor(QLabel* label, TColor color) {
  const QColor wanted = ToQColor(color);
  QPalette palette = label->palette();
  // Setting a palette triggers a change event and a repaint, so an unchanged colour ends here.
  if (palette.color(QPalette::WindowText) == wanted) return;
  palette.setColor(QPalette::WindowText, wanted);
  label->setPalette(palette);
}

}  // namespace

TSplashForm* SplashForm() { return g_splash; }

TSplashForm::TSplashForm(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("SplashForm"));
  // Drawn like a picture, with fonts in pixels: its places are pixels too.
  setFixedSize(460, 272);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(kSplashBackground));
  setPalette(palette);

  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("AdvOfficeImage1"));
  image->setGeometry(13, 18, 100, 39);  // pixels: the splash is drawn like a picture
  image->setPixmap(PictureByName(QStringLiteral("MAINICON"), 39));

  caption_ = new TLabelPanel(this);
  caption_->setObjectName(QStringLiteral("LabelPanel1"));
  // 272 - 26 - 60 leaves a band 186 high that ends at 212, above the first label at 231.
  caption_->setGeometry(0, 26, width(), height() - 26 - 60);  // pixels: the band between picture and texts
  caption_->setColor(kSplashBackground);
  caption_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  caption_->setEllipsis(false);
  caption_->setFont(SplashFont(37));
  // The band spans the full width and overlaps the picture made before it; lowered, it stays
  // behind the picture.
  caption_->lower();

  pctlabel_ = SplashLabel(this, "pctlabel", {}, {24, 231});
  initLbl_ = SplashLabel(this, "InitLbl", QStringLiteral("Inicializuji aplikaci"), {24, 245});

  // FormCreate: the labels start 40 % darker than white; the caption slides in from -50.
  const TColor start = DarkerColor(0xFFFFFF, 40);
  SetLabelColor(initLbl_, start);
  SetLabelColor(pctlabel_, start);
  caption_->setFontColor(start);
  caption_->setIndent(-50);
  caption_->setText(QStringLiteral("TOLVA ") + QString::fromStdString(ProgramFullVersion()));

  // Made a child of the splash, because the handler calls into it and must not outlive it.
  messages_ = new TMessageWindow([this](TWindowMessage& m) { HandleMessage(m); }, this);
  timer_ = new QTimer(this);
  timer_->setInterval(10);
  connect(timer_, &QTimer::timeout, this, &TSplashForm::Step);
  timer_->start();

  // Without a screen the window stays where it is. On a free area of 1920 x 1080 at 0,0 the
  // centres are 959,539 and 229,135, which puts the corner at 730,404.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  g_splash = this;
}

TSplashForm::~TSplashForm() {
  if (g_splash == this) g_splash = nullptr;
}

TWindowHandle TSplashForm::Handle() const { return messages_->Handle(); }

bool TSplashForm::Sliding() const { return timer_->isActive(); }

// Moves the caption by one pixel and brightens it until either limit is reached. From -50 the
// count ends the slide first: the 81st call sees count_ at 80 and stops with the indent at 31, at
// least 810 ms after the start.
void TSplashForm::Step() {
  if (caption_->indent() < 40) caption_->setIndent(caption_->indent() + 1);
  caption_->setFontColor(LighterColor(caption_->fontColor(), count_ == 0 ? 5 : 3));
  if (!(count_ < 80 && caption_->indent() < 40)) {
    timer_->stop();
    // Ends on pure white, whatever the rounding of the brightening steps left.
    caption_->setFontColor(0xFFFFFF);
  }
  // Lets waiting paints and messages through on every fifth step, while clicks and keys stay
  // queued.
  if (count_ % 5 == 0) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  ++count_;
  // Copied after the stop check, so the labels turn white together with the caption.
  SetLabelColor(initLbl_, caption_->fontColor());
  SetLabelColor(pctlabel_, caption_->fontColor());
}

void TSplashForm::SetStatusText(const QString& text) {
  initLbl_->setText(text);
  // Paints at once, so the text shows even when the caller works on without returning to the event
  // loop.
  initLbl_->repaint();
}

void TSplashForm::ShowProgress(const TThreadProgressInfo& info) {
  // The text is looked up at the first progress only and kept, the fallback too; a table filled
  // later does not change it.
  if (!textsLoaded_) {
    textsLoaded_ = true;
    const std::string texts = TranslatorFieldText(UiTables(), "splash", "v");
    const TTextArray list = JSONArrayToTexts(texts);
    statusText_ = QString::fromUtf8(list.empty() || list.front().empty() ? kFallbackStatus : list.front().c_str());
  }
  // Nothing measurable yet: the bare status text. A known size at 0 gives "0 %", and 40 gives "40
  // %" even when the size is unknown; from 100 on the status text is followed by the record's
  // caption.
  if (info.SizeKnown == 0 && info.Percent == 0) {
    pctlabel_->setText(statusText_);
  } else if (info.Percent < 100) {
    pctlabel_->setText(QString::number(info.Percent) + QStringLiteral(" %"));
  } else {
    pctlabel_->setText(statusText_ + QStringLiteral(": ") + QString::fromStdString(info.Caption));
  }
}

void TSplashForm::HandleMessage(TWindowMessage& message) {
  if (message.message == WM_SERVICE_PROGRESS) {
    TThreadProgressInfo info;
    ReadProgressMessage(message, info);
    ShowProgress(info);
  } else if (message.message == WM_ROW_UPDATE) {
    message.payload.clear();  // read by nobody here
  }
}
