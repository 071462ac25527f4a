// The about box.
#include "shell/about_box.h"

#include <QCommandLinkButton>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "shell/program_version.h"
#include "store/all_data.h"
#include "ui/measure_helpers.h"
#include "ui/text_units.h"
#include "ui/theme/color_utils.h"
#include "ui/controls/label_panel.h"
#include "ui/controls/office_controls.h"
#include "ui/form_translation.h"
#include "ui/theme/picture_store.h"
#include "ui/small_helpers.h"
#include "ui/theme/theme_apply.h"
#include "ui/theme/theme_sheet.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// The footer line the reports print.
QString FooterText() { return QStringLiteral("Tolva ") + QString::fromStdString(ProgramFullVersion()); }

}  // namespace

// Builds the widgets with built-in Czech captions only. The window title, the translated captions,
// the credits text and the colours come from AfterConstruction, which needs the widgets made here.
// The object names matter: Item and the findChild calls look the controls up by them.
TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("AboutBox"));
  // A title and a close box only; the customise hint makes the window system keep to that.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // Sizes are counted in font units, so the window grows with the font instead of cutting its
  // texts off.
  resize(SizeInFontUnits(*this, 27, 28));
  setMinimumSize(SizeInFontUnits(*this, 16, 16));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  header_ = new TLabelPanel(this);
  header_->setObjectName(QStringLiteral("PanelTop"));
  // The height must be fixed before the icon is placed, since its vertical position is worked out
  // from it.
  header_->setFixedHeight(TitleStripHeight(*header_));
  // The icon covers 9 to 41 pixels from the left, so an indent of 50 keeps the title clear of it.
  header_->setIndent(50);
  header_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header_->setText(QStringLiteral("TOLVA ") + QString::fromStdString(ProgramFullVersion()));
  auto* image = new QLabel(header_);
  image->setObjectName(QStringLiteral("Image1"));
  image->setPixmap(PictureByName(QStringLiteral("MAINICON"), 32));
  // The program's icon: a picture of 32 pixels, centred in the strip.
  image->setGeometry(9, (header_->height() - 32) / 2, 32, 32);
  layout->addWidget(header_);
  credits_ = new QTextBrowser(this);
  credits_->setObjectName(QStringLiteral("HTMLCredit"));
  credits_->setFrameShape(QFrame::NoFrame);
  credits_->setFixedHeight(TextLines(*credits_, 9));
  credits_->document()->setDocumentMargin(12);
  layout->addWidget(credits_);
  auto* group = new TOfficeGroupBox(this);
  group->setObjectName(QStringLiteral("gb"));
  auto* items = new QVBoxLayout(group);
  // Object name, built-in caption and picture name of each item. The name also serves as the key
  // for Item, so a changed name must be changed in the connections and in AfterConstruction too.
  const std::tuple<const char*, const char*, const char*> entries[] = {
      {"abouth", "Nápověda", "HELP"}, {"aboutv", "Poslední verze", "info"}, {"aboutw", "Webová stránka", "REPORT_HTML"}};
  for (const auto& [name, caption, picture] : entries) {
    auto* item = new QCommandLinkButton(QString::fromUtf8(caption), group);
    item->setObjectName(QLatin1String(name));
    item->setIcon(PictureIcon(QLatin1String(picture)));
    items->addWidget(item);
  }
  // The items are connected after the loop because each does something different; Item finds them
  // only once they exist.
  connect(Item("abouth"), &QCommandLinkButton::clicked, this, [this] { ShowHelp(this, 1); });
  // Without help available the item is hidden, not removed, so later lookups of it still succeed.
  Item("abouth")->setVisible(HelpAvailable());
  connect(Item("aboutv"), &QCommandLinkButton::clicked, this, [] { OpenInfoLink("webdl"); });
  connect(Item("aboutw"), &QCommandLinkButton::clicked, this, [] { OpenInfoLink("web"); });
  // The only stretching row: header and credits have fixed heights, so this group takes up the
  // spare height when the window grows.
  layout->addWidget(group, 1);
  auto* bottom = new QWidget(this);
  bottom->setObjectName(QStringLiteral("PanelBottom"));
  auto* bottomLayout = new QHBoxLayout(bottom);
  bottomLayout->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Zavřít"), bottom);
  close->setObjectName(QStringLiteral("btn_close"));
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  bottomLayout->addWidget(close);
  layout->addWidget(bottom);
}

// The search goes through nested children too, which it must, as the buttons belong to the group
// box and not to the dialog itself. A name that matches no command link button gives null, and the
// callers here don't check for that.
QCommandLinkButton* TAboutBox::Item(const char* name) const {
  return findChild<QCommandLinkButton*>(QLatin1String(name));
}

// Tables may be null here; the translator passed on is then null as well, and an empty title text
// falls back to the Czech one.
void TAboutBox::AfterConstruction() {
  const TAllData* tables = UiTables();
  const std::string about = TranslatedText(tables, "about");
  setWindowTitle(about.empty() ? QStringLiteral("O programu") : UTF8ToStr(about));
  // The items and the close button by their rows, as every window's controls (the header keeps the version).
  TranslateForm(nullptr, tables ? tables->GetObject(ldTranslator) : nullptr,
                {Item("abouth"), Item("aboutv"), Item("aboutw"), findChild<QPushButton*>(QStringLiteral("btn_close"))});
  // The translated text goes in as HTML, so its markup takes effect, while the footer is plain
  // text and is escaped first.
  credits_->setHtml(UTF8ToStr(TranslatedText(tables, "aboutm")) + QStringLiteral("<br>") + FooterText().toHtmlEscaped());
  ApplyColours();
}

void TAboutBox::ApplyColours() {
  const TTolvaColors& theme = CurrentTheme();
  ApplyThemeColours(theme, {findChild<QWidget*>(QStringLiteral("btn_close")), header_},
                    {TButtonStyle::Edit, TLabelPanelStyle::Filter});
  header_->setColor(theme.Caption);
  // Black text on a light caption colour, white on a dark one, so the title stays readable in
  // either case.
  header_->setFontColor(IsLightColor(theme.Caption) ? 0 : 0xFFFFFF);
  QFont font = UiFont();
  font.setPointSize(18);
  font.setBold(true);
  header_->setFont(font);
  QPalette palette = credits_->palette();
  // The text browser paints its background with Base; giving it the Window colour makes the
  // credits blend into the dialog instead of looking like an input field.
  palette.setColor(QPalette::Base, palette.color(QPalette::Window));
  palette.setColor(QPalette::Text, ToQColor(theme.Font));
  credits_->setPalette(palette);
  credits_->setFont(UiFont());
}
