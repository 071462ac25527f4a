// The editable list in the edit-form pool and embedded in a panel: the
// pool's adapter and factory, and the list's re-binding, its close handler
// with the delayed reset of a kept list, and its embedding.
#include "ui/lists/edit_list_pooling.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <string_view>

#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/lists/edit_list_window.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/modal_run.h"

namespace {

constexpr int kRequeryDelayMs = 300;
constexpr int kRebindWaitStepMs = 10;

// The lists the pool hands out check rows of their opener's result, which
// the opener owns and only reads through the list.
TSQLTolvaTableDB* Checked(const TSQLTolvaTableDB* result) { return const_cast<TSQLTolvaTableDB*>(result); }

}  // namespace

// --- the pool's adapter

TPooledEditList::TPooledEditList(TvtEditForm* form, TBasicData* table) : QObject(form), form_(form), table_(table) {}

QWidget* TPooledEditList::PoolWindow() { return form_; }

LoadData TPooledEditList::PoolTable() const { return table_->GetLoadData(); }

std::int64_t TPooledEditList::PoolRowCount() const { return table_->Count(); }

void TPooledEditList::PoolRebind(std::uint32_t options, std::uint16_t editorFlags, const TSQLTolvaTableDB* result) {
  form_->SetExtraEditorFlags(editorFlags);
  form_->Rebind(Checked(result), static_cast<std::uint16_t>(options));
  form_->SetCheckedTable(Checked(result));
}

bool TPooledEditList::PoolCanPick() const { return form_->CreateOK() && form_->IsCheckMode(); }

int TPooledEditList::PoolShowModal() {
  bool confirmed = false;
  QMetaObject::Connection ok;
  if (auto* button = form_->findChild<QPushButton*>(QStringLiteral("btn_ok")))
    ok = connect(button, &QPushButton::clicked, form_, [&confirmed] { confirmed = true; });
  if (RunModal(*form_, nullptr, mrCancel).end == TModalEnd::WindowGone) return mrCancel;
  disconnect(ok);
  return confirmed ? mrOk : mrCancel;
}

std::unique_ptr<TSQLTolvaTableDB> TPooledEditList::PoolChosenRows() const { return form_->VTGetValues(); }

void TPooledEditList::PoolAdopted(TVTFormList& pool) {
  QPointer<TVTFormList> kept(&pool);
  TvtEditForm* form = form_;
  form_->SetPoolKeeping([kept, form] { return kept && kept->Keeps(form); });
}

TOwnedListForm MakePooledEditList(TBasicData* table, std::uint32_t options, std::uint16_t editorFlags,
                                  const TSQLTolvaTableDB* result) {
  if (!table) return {};
  TFormPtr<TvtEditForm> form =
      MakeForm<TvtEditForm>(nullptr, table, Checked(result), 0, static_cast<std::uint16_t>(options));
  if (!form->CreateOK()) return {};
  form->SetExtraEditorFlags(editorFlags);
  TOwnedListForm made;
  made.form = new TPooledEditList(form.get(), table);  // a child of the list
  made.window = std::move(form);
  return made;
}

// --- the list's side

QWidget* TvtEditForm::Host() const { return host_ ? host_.data() : const_cast<TvtEditForm*>(this); }

void TvtEditForm::Rebind(TSQLTolvaTableDB* checkedTable, std::uint16_t options) {
  // The reset of the last use finishes first.
  while (RefreshPending) {
    if (!requeryTimer_ || !requeryTimer_->isActive()) {
      Requery();
      break;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, kRebindWaitStepMs);
    QThread::msleep(kRebindWaitStepMs);
  }
  const bool check = (options & eoCheckMode) != 0;
  if (check != IsCheckMode()) {
    SetCloseOnly(!(check || (options_ & eoOkCancel)));
    SetCheckMode(check);
    options_ = static_cast<std::uint16_t>((options_ & ~eoCheckMode) | (options & eoCheckMode));
    // The popup's select part and the order button follow the mode.
    if (auto* menu = findChild<QMenu*>(QStringLiteral("vtPopup"))) {
      const QList<QAction*> items = menu->actions();
      for (int i = 0; i < items.size(); ++i)
        if (items[i]->objectName() == QLatin1String("popup_select")) {
          for (int j = std::max(0, i - 1); j < items.size(); ++j) items[j]->setVisible(check);
          break;
        }
    }
    if (auto* order = qobject_cast<QPushButton*>(Button("btn_sortresult"))) {
      disconnect(order, &QPushButton::clicked, this, &TvtEditForm::OrderChecked);
      if (check && Binder()->MultiCheck()) connect(order, &QPushButton::clicked, this, &TvtEditForm::OrderChecked);
    }
  }
  if (!checkedTable || checkedTable->RowCount() == 0) Binder()->SelectIndex(0);
}

void TvtEditForm::DetachForRelease() {
  if (options_ & eoClearFixedFilter) {
    TColumnsInfo cols = data_->ColumnsInfo();
    SetColumnsFilter(cols, {}, {});
    data_->SetColumnsInfo(cols);
  }
  // A deletion check still waiting ends with the list.
  if (WaitState() == kWaiting) SetWaitState(kWaitCancelled);
  if (auto* visual = dynamic_cast<TVisualData*>(data_)) visual->FilterProgress = nullptr;
  // The opener frees its result once the list is closed.
  checkedTable_ = nullptr;
  if (!keptByPool_ || !keptByPool_()) return;
  RefreshPending = true;
  SearchEdit()->setFocus();
  if (!requeryTimer_) {
    requeryTimer_ = new QTimer(this);
    requeryTimer_->setObjectName(QStringLiteral("RequeryTimer"));
    requeryTimer_->setSingleShot(true);
    requeryTimer_->setInterval(kRequeryDelayMs);
    connect(requeryTimer_, &QTimer::timeout, this, &TvtEditForm::Requery);
  }
  requeryTimer_->start();
}

void TvtEditForm::Requery() {
  if (requeryTimer_) requeryTimer_->stop();
  ClearSearch();
  SetCheckedTable(nullptr);
  RefreshPending = false;
}

void TvtEditForm::closeEvent(QCloseEvent* event) {
  TvtForm::closeEvent(event);
  if (event->isAccepted()) DetachForRelease();
}

TFormPtr<TvtEditForm> TvtEditForm::CreateEmbedded(QWidget* owner, TBasicData* data,
                                                  TSQLTolvaTableDB* checkedTable, std::uint16_t queryOptions,
                                                  std::uint16_t options) {
  TFormPtr<TvtEditForm> form =
      MakeForm<TvtEditForm>(owner, data, checkedTable, queryOptions, options, std::string("_I"));
  form->embedded_ = true;
  form->setWindowFlags(Qt::Widget);
  if (!form->CreateOK()) return form;
  if (auto* bottom = form->findChild<QWidget*>(QStringLiteral("PanelBottom")))
    if (QLayout* layout = bottom->layout()) layout->setContentsMargins(16, 4, 16, 4);
  for (const char* name : {"btn_ok", "btn_cancel", "btn_close"})
    if (QWidget* button = form->Button(name)) button->hide();
  // The grid and its strips sit on the form itself, without the group box.
  if (auto* group = form->findChild<QWidget*>(QStringLiteral("gb_vt"))) {
    int at = form->FormLayout()->indexOf(group);
    for (const char* name : {"PanelEdit", "PanelFilter", "vt"}) {
      QWidget* part = group->findChild<QWidget*>(QLatin1String(name));
      if (!part) continue;
      form->FormLayout()->insertWidget(at++, part, std::string_view(name) == "vt" ? 1 : 0);
    }
    group->hide();
  }
  return form;
}

void TvtEditForm::ShowInPanel(QWidget* panel) {
  if (!panel) return;
  host_ = panel;
  setParent(panel);
  QLayout* layout = panel->layout();
  if (!layout) {
    layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(this);
  // A background fill running for a large table belongs to the list, so
  // its progress and end reach the list wherever it sits.
  show();
  SearchEdit()->setFocus();
}
