#include "ui/dialogs/three_field_dialog.h"

#include <QGroupBox>
#include <QLineEdit>
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/measure_helpers.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"

namespace {
constexpr int kEditWidth = 300;
constexpr int kEditHeight = 42;
constexpr int kTop = 20;
}  // namespace

TMedit::TMedit(QWidget* owner, int editKind, int fieldCount, const QString& title, const QStringList& captions,
               const QStringList& defaults)
    : QWidget(owner), fieldCount_(std::clamp(fieldCount, 1, 3)), title_(title) {
  setObjectName(QStringLiteral("Medit"));
  hide();
  cPanel_ = new QWidget(this);
  cPanel_->setObjectName(QStringLiteral("cPanel"));
  gb_ = new QGroupBox(cPanel_);
  gb_->setObjectName(QStringLiteral("gb_copy"));
  int y = kTop;
  for (int i = 0; i < 3; ++i) {
    edits_[i] = new TEditBtn(gb_);
    edits_[i]->setObjectName(QStringLiteral("edt_%1").arg(i));
    edits_[i]->SetLabelMargin(2);
    edits_[i]->hide();
  }
  for (int i = 0; i < fieldCount_; ++i) {
    TEditBtn* e = edits_[i];
    SetupEditBtn(e, editKind, 0);
    e->SetLabelText(i < captions.size() ? captions[i] : QString());
    e->setText(i < defaults.size() ? defaults[i] : QString());
    e->setGeometry(12, y, kEditWidth, kEditHeight);
    e->show();
    y += kEditHeight + 8;
  }
  gb_->setGeometry(0, 0, kEditWidth + 24, fieldCount_ * 9 + y);
  int width = gb_->width();
  if (!defaults.isEmpty()) {
    // A long first text widens the panel so that it shows whole.
    const int text = TextWidthInFont(defaults.front(), QStringLiteral("Segoe UI"), QFont::StyleNormal, false, 9, 0);
    if (text > kEditWidth) {
      width += text - kEditWidth;
      gb_->resize(width, gb_->height());
      for (int i = 0; i < fieldCount_; ++i) edits_[i]->resize(edits_[i]->width() + text - kEditWidth, kEditHeight);
    }
  }
  cPanel_->setFixedSize(width, gb_->height() + 10);
}

int TMedit::Execute() {
  TPanelDialogOptions options;
  options.instruction = StrToUTF8(title_);
  options.iconName = QStringLiteral("edtdialog");
  options.onShow = [this](TTolvaQueryDialog&) { edits_[0]->Edit()->setFocus(); };
  QObject* owner = parent() ? parent()->parent() : nullptr;
  const std::string answer = ShowPanelDialog(owner, {mrOk, mrCancel}, cPanel_, options);
  boost::json::error_code ec;
  const boost::json::value record = boost::json::parse(answer, ec);
  if (ec || !record.is_object()) return mrCancel;
  const boost::json::object& o = record.as_object();
  const int result = o.contains("result") && o.at("result").is_int64() ? static_cast<int>(o.at("result").as_int64()) : mrCancel;
  if (result == mrOk) {
    Results.clear();
    for (int i = 0; i < fieldCount_; ++i) {
      const auto* v = o.if_contains("edt_" + std::to_string(i));
      Results.push_back(v && v->is_string() ? std::string(v->as_string()) : std::string());
    }
  }
  return result;
}
