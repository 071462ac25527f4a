/*
 * Adds a panel to the product form that shows the mixture's classification as rich text with a row
 * of pictograms. Attaching builds the labels once and hooks up two triggers, the panel being shown
 * and an edit of the class or H-code field. Both lead to the same refresh, which reads the fields
 * again and finds the labels by their object names. Those names and the number of picture labels
 * therefore have to agree between the two functions.
 */
#include "screens/classification/classification_overview_box.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "records/classification_overview.h"
#include "screens/products/item_form.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/editor/editor_field.h"
#include "ui/theme/picture_store.h"
#include "ui/ui_context.h"

namespace json = boost::json;

namespace {

constexpr int kOverviewPictures = 6;

// A missing field and a null value both read as empty text; a value that is not a string, such as
// an array, is returned as JSON text.
std::string OverviewFieldValue(const TItemForm& form, const char* name) {
  const TEditorField* field = form.FieldOf(name);
  if (!field) return {};
  const json::value v = field->Read();
  if (v.is_string()) return std::string(v.as_string());
  return v.is_null() ? std::string() : json::serialize(v);
}

// Accepts a JSON array or a single bare code: ["H225","H319"] gives two codes, while H225 does not
// parse and is taken whole as one. Empty text gives none, and array entries that are not strings
// are skipped.
std::vector<std::string> OverviewHCodes(const std::string& stored) {
  std::vector<std::string> codes;
  json::error_code ec;
  const json::value v = json::parse(stored, ec);
  if (!ec && v.is_array()) {
    for (const auto& code : v.as_array())
      if (code.is_string()) codes.emplace_back(code.as_string());
  } else if (!stored.empty() && stored != "[]") {
    codes.push_back(stored);
  }
  return codes;
}

// Rebuilds the overview whenever its box is shown again (a tab change, a new record).
class TOverviewShowWatch : public QObject {
 public:
  TOverviewShowWatch(TItemForm& form, QObject* parent) : QObject(parent), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) RefreshClassificationOverview(form_);
    // The event is passed on, so the panel is still shown as usual.
    return QObject::eventFilter(watched, event);
  }

 private:
  TItemForm& form_;
};

}  // namespace

void AttachClassificationOverview(TItemForm& form) {
  // A second call does nothing, so the filter and the connections are not doubled.
  if (form.findChild<QFrame*>(QStringLiteral("gb_overview"))) return;
  QGroupBox* box = form.GroupBox(QStringLiteral("gb_msds"));
  auto* grid = box ? qobject_cast<QGridLayout*>(box->layout()) : nullptr;
  // The panel needs a grid to sit in and a class field to read; without either the form stays as
  // it is.
  if (!grid || !form.FieldOf("class")) return;
  auto* overview = new QFrame(box);
  overview->setObjectName(QStringLiteral("gb_overview"));
  auto* column = new QVBoxLayout(overview);
  column->setContentsMargins(0, 4, 0, 0);
  auto* html = new QLabel(overview);
  html->setObjectName(QStringLiteral("html_info"));
  html->setTextFormat(Qt::RichText);
  html->setWordWrap(true);
  html->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(html);
  auto* pictures = new QHBoxLayout();
  for (int i = 0; i < kOverviewPictures; ++i) {
    auto* image = new QLabel(overview);
    image->setObjectName(QStringLiteral("Image%1").arg(i));
    image->hide();
    pictures->addWidget(image);
  }
  pictures->addStretch(1);
  column->addLayout(pictures);
  // Goes into a new row below the existing ones, across the full width of the grid.
  grid->addWidget(overview, grid->rowCount(), 0, 1, grid->columnCount() > 0 ? grid->columnCount() : 1);
  // The watch is a child of the panel and is deleted with it.
  overview->installEventFilter(new TOverviewShowWatch(form, overview));
  for (const char* name : {"class", "h"})
    if (const TEditorField* field = form.FieldOf(name))
      if (QWidget* control = field->Control()) {
        // An edit, or the edit inside a field with a button.
        auto* edit = qobject_cast<QLineEdit*>(control);
        if (!edit) edit = control->findChild<QLineEdit*>();
        if (edit)
          QObject::connect(edit, &QLineEdit::textChanged, overview, [&form] { RefreshClassificationOverview(form); });
      }
  RefreshClassificationOverview(form);
}

void RefreshClassificationOverview(TItemForm& form) {
  auto* overview = form.findChild<QFrame*>(QStringLiteral("gb_overview"));
  TAllData* registry = UiTables();
  if (!overview || !registry) return;
  auto* html = overview->findChild<QLabel*>(QStringLiteral("html_info"));
  std::vector<QLabel*> images;
  for (int i = 0; i < kOverviewPictures; ++i) {
    images.push_back(overview->findChild<QLabel*>(QStringLiteral("Image%1").arg(i)));
    // All pictures are hidden first, and only those needed are shown again. If three were visible
    // and the new classification has one, the other two stay hidden.
    images.back()->hide();
  }
  const TClassificationOverview built =
      BuildClassificationOverview(*registry, OverviewFieldValue(form, "class"),
                                  OverviewHCodes(OverviewFieldValue(form, "h")), registry->State().GetLanguage());
  html->setText(QString::fromStdString(built.html));
  html->setVisible(!built.html.empty());
  // Scales with the form's font: a line height of 16 pixels gives pictures of 64.
  const int side = form.fontMetrics().height() * 4;
  // Stops at the shorter of the two lists, so pictograms beyond the sixth are not drawn.
  for (std::size_t i = 0; i < built.pictograms.size() && i < images.size(); ++i) {
    const QString code = QString::fromStdString(built.pictograms[i]);
    const QPixmap pixmap = PictureByName(code, side);
    // Without a picture the code itself is shown. A QLabel holds either text or a pixmap, so
    // setting one replaces what the previous refresh left there.
    if (pixmap.isNull()) images[i]->setText(code);
    else images[i]->setPixmap(pixmap);
    images[i]->setToolTip(code);
    images[i]->setAccessibleName(code);
    images[i]->show();
  }
}
