// TCopyFrm: the copy and move panel, its request and its result message.
#include "shell/copy_item_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "core/data_module.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "foundation/tolva_data_row.h"
#include "records/row_fields.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// Tries the translated field first, then the row's "t" field, and last the UTF-8 fallback, so a
// caption is readable even while no tables are set.
QString CopyFormText(const char* key, const char* field, const char* fallback) {
  std::string text = TranslatorFieldText(UiTables(), key, field);
  // A row without its second text reads its first.
  if (text.empty() && std::string_view(field) != "t") text = TranslatorFieldText(UiTables(), key, "t");
  return text.empty() ? QString::fromUtf8(fallback) : UTF8ToStr(text);
}

// "prod_id nazev_prod" of an item row.
QString ProductLine(const std::string& number, const std::string& name) {
  return UTF8ToStr(number) + QLatin1Char(' ') + UTF8ToStr(name);
}

}  // namespace

QString CopyResultText(const QString& oldItem, const QString& newItem) {
  return oldItem + QStringLiteral("\n..\n") + newItem;
}

// When the item's row is missing, the constructor stops before BuildPanel: panel_ and the control
// pointers stay null and ExecuteCopy answers false. A move without a target keeps target_ null, so
// that FillFiles preselects the first file it offers.
TCopyFrm::TCopyFrm(QWidget* grid, TItemTransfer transfer, std::int64_t itemId, TBasicData* target,
                   TBasicData& source)
    : grid_(grid), move_(transfer == TItemTransfer::Move), itemId_(itemId), target_(target), source_(source) {
  // The leading :: is needed: inside the class the member RowExists() hides the free function of
  // the same name.
  rowExists_ = ::RowExists(source_, itemId_);
  if (!rowExists_) return;
  // A copy from the grid's own menu goes into the same file unless told otherwise.
  if (!move_ && !target_) target_ = &source_;
  BuildPanel();
}

// Defined here and not in the header, where QWidget is only declared: the unique_ptr needs the
// complete type to delete the panel.
TCopyFrm::~TCopyFrm() = default;

// The controls are children of panel_ and are deleted with it; the raw member pointers are valid
// only as long as the panel is.
void TCopyFrm::BuildPanel() {
  panel_ = std::make_unique<QWidget>();
  panel_->setObjectName(QStringLiteral("cPanel"));
  auto* layout = new QVBoxLayout(panel_.get());
  layout->setContentsMargins(0, 0, 0, 0);
  gbTargetfile_ = new QGroupBox(CopyFormText("gb_targetfile", "t", "Cílový soubor"), panel_.get());
  gbTargetfile_->setObjectName(QStringLiteral("gb_targetfile"));
  auto* fileLayout = new QVBoxLayout(gbTargetfile_);
  cmbFile_ = new QComboBox(gbTargetfile_);
  cmbFile_->setObjectName(QStringLiteral("cmb_file"));
  fileLayout->addWidget(cmbFile_);
  layout->addWidget(gbTargetfile_);
  gbAou_ = new QGroupBox(QLatin1Char(' ') + CopyFormText("btn_aou", "t", "Provoz") + QLatin1Char(' '), panel_.get());
  gbAou_->setObjectName(QStringLiteral("gb_aou"));
  auto* aouLayout = new QVBoxLayout(gbAou_);
  chckAoufill_ = new QCheckBox(CopyFormText("chck_aoufill", "t", "Přiřadit provozy"), gbAou_);
  chckAoufill_->setObjectName(QStringLiteral("chck_aoufill"));
  chckAouvals_ = new QCheckBox(CopyFormText("chck_aouvals", "t", "Včetně množství"), gbAou_);
  chckAouvals_->setObjectName(QStringLiteral("chck_aouvals"));
  aouLayout->addWidget(chckAoufill_);
  aouLayout->addWidget(chckAouvals_);
  layout->addWidget(gbAou_);
  QObject::connect(chckAoufill_, &QCheckBox::toggled, chckAoufill_, [this] { AoufillClicked(); });
  // A checkbox emits toggled only on a change, so the initial unchecked state has to be applied by
  // hand once.
  AoufillClicked();
}

void TCopyFrm::AoufillClicked() {
  chckAouvals_->setEnabled(chckAoufill_->isChecked());
  if (!chckAouvals_->isEnabled()) chckAouvals_->setChecked(false);
}

// The data files to choose from; a move never offers the item's own file.
bool TCopyFrm::FillFiles() {
  TDataModul* dm = DataModul();
  // files_ and the combo box are cleared and filled together: entry i of one is entry i of the
  // other. BuildCopyRequest relies on this when it turns the selected index into a file name.
  files_.clear();
  cmbFile_->clear();
  if (!dm) return false;
  std::vector<TRegisterFileRow> all = AllRegisterFiles(dm->Registry());
  if (move_ && all.size() < 2) {
    ETolvaException(TError::Err_file_move_item).ShowError();
    return false;
  }
  const std::string source = source_.ServiceName();
  const std::string target = target_ ? target_->ServiceName() : std::string();
  int selected = 0;
  for (TRegisterFileRow& file : all) {
    if (move_ && file.filename == source) continue;
    // The size before the push is the position this file is about to take. Moving from A with
    // target C among A, B and C: A is skipped, B takes 0, and C matches while files_ holds one
    // entry, so 1 is selected.
    if (!target.empty() && file.filename == target) selected = static_cast<int>(files_.size());
    cmbFile_->addItem(UTF8ToStr(file.name), QVariant::fromValue<qlonglong>(file.id));
    files_.push_back(std::move(file));
  }
  // Also reached by a copy when no data file is registered at all.
  if (files_.empty()) {
    ETolvaException(TError::Err_file_move_item).ShowError();
    return false;
  }
  cmbFile_->setCurrentIndex(selected);
  return true;
}

QString TCopyFrm::ItemText(std::int64_t id, TBasicData& table) const {
  const std::optional<TItemProduct> product = ItemProductOf(table, id);
  return product ? ProductLine(product->id, product->name) : QString();
}

// The target stays empty when no list entry is selected, or when the panel was never built;
// ExecuteCopy sends nothing in that case.
TCopyItemRequest TCopyFrm::BuildCopyRequest() const {
  TCopyItemRequest request;
  request.move = move_;
  request.id = itemId_;
  request.schema = source_.GetSchema(1);
  request.source = source_.ServiceName();
  const int index = cmbFile_ ? cmbFile_->currentIndex() : -1;
  if (index >= 0 && index < static_cast<int>(files_.size()))
    request.target = files_[static_cast<std::size_t>(index)].filename;
  request.addAou = chckAoufill_ && chckAoufill_->isChecked();
  // The second checkbox needs no null test of its own: addAou is true only if the first one
  // exists, and BuildPanel makes both.
  request.useAou = request.addAou && chckAouvals_->isChecked();
  return request;
}

// Runs the whole exchange in order: fill the list, ask, send, report. False covers a refused or
// failed start, the answer No and an error of the service alike; a caller cannot tell them apart.
bool TCopyFrm::ExecuteCopy() {
  if (!rowExists_ || !panel_) return false;
  const char* key = move_ ? "move_item" : "copy_item";
  QString heading = CopyFormText(key, "t", move_ ? "Přestěhovat" : "Kopírovat") + QStringLiteral(":\n\n");
  if (!FillFiles()) return false;
  // Read before anything is sent, because the result message names the old product again after a
  // move may have taken it out of the source.
  const QString oldItem = ItemText(itemId_, source_);
  heading += oldItem;
  TPanelDialogOptions options;
  options.instruction = heading.toStdString();
  options.iconName = QStringLiteral("copy32");
  QWidget* owner = grid_ ? grid_->window() : nullptr;
  const TPanelAnswer answer = ShowPanelDialog(owner, {mrYes, mrNo}, panel_.get(), options);
  if (answer.result != mrYes) return false;
  const TCopyItemRequest request = BuildCopyRequest();
  if (request.target.empty()) return false;
  TDataModul* dm = DataModul();
  TServiceClient* client = dm ? dm->Client().ServiceClient() : nullptr;
  try {
    // Thrown inside the outer try, so that a missing connection is logged and shown just like an
    // error of the service.
    if (!client) throw ETolvaException(TError::Err_no_connection);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string answerText;
    // Override cursors stack, so each set needs one restore. This inner block restores it on any
    // exception before the outer handler opens its message; otherwise the wait cursor would stay
    // over the error box and the program.
    try {
      answerText = CopyItem(*client, grid_.data(), request, source_.TableName());
    } catch (...) {
      QApplication::restoreOverrideCursor();
      throw;
    }
    QApplication::restoreOverrideCursor();
    const TTolvaDataRow row(answerText);
    const auto* data = row.Data.if_object();
    // Gives an empty string when the answer is no object, lacks the member or holds something
    // other than a string there, so an incomplete answer still leads to a result message.
    auto member = [data](const char* name) {
      const auto* value = data ? data->if_contains(name) : nullptr;
      return value && value->is_string() ? std::string(value->as_string()) : std::string();
    };
    const QString newItem = ProductLine(member("prod_id"), member("nazev_prod"));
    ShowTextMessage(CopyResultText(oldItem, newItem),
                    CopyFormText(key, "t2", move_ ? "Přestěhováno" : "Zkopírováno") + QLatin1Char(':'), {},
                    qiInformation, owner);
    return true;
  } catch (ETolvaException& e) {
    // Only ETolvaException ends here; other exceptions go on to the caller, with the cursor
    // already restored.
    e.LogError();
    e.ShowError();
    return false;
  }
}
