// TvtEditForm: the generic register list. A list window that adds, edits,
// copies and deletes records with the editor that fits the table, checks
// rows to hand them back, orders the checked rows, filters the rows and
// shows a row's file or the table's history. Writes ask for the edit
// right; supplied rows of two-schema tables are refused. Main thread.
#pragma once

#include <QFlags>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_messages.h"
#include "store/filter_rules.h"
#include "ui/lists/edit_list_options.h"
#include "ui/lists/list_window.h"
#include "ui/window_services.h"

class QCloseEvent;
class QTimer;
class IRecordSaver;
class QModelIndex;
class TAdvFilterForm;
class TBasicData;
class TJSONData;
class TMessageWindow;
class TSQLTolvaTableDB;

// A set of them, named where a list is asked for (not a hex mask).
Q_DECLARE_FLAGS(TEditListOptions, TEditListOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TEditListOptions)

// The generic editor's flags for a table kind.
std::uint16_t EditorFlagsFor(LoadData kind, std::uint16_t queryOptions);
// The usage lines of a "findinfiles" answer (at most 8, then "... (n)");
// nothing when the answer does not read.
std::optional<std::string> UsageOfFindAnswer(std::string_view answer);

// The workplace IDs of an "aou" value: a two-dimensional JSON array (the
// first member of each row), a JSON array, a ";" list or a single value.
std::vector<std::int64_t> WorkplaceIDs(std::string_view aou);
// The use of workplace id by the rows ("aou", "prod_id", "nazev_prod"):
// usage lines (8 at most, then "... (n)"); onlyPlace is set and the usage
// names that row alone when a row has this workplace only.
std::string WorkplaceUse(const TSQLTolvaTableDB& rows, std::int64_t id, bool& onlyPlace);


class TvtEditForm : public TvtForm {
  Q_OBJECT
 public:
  TvtEditForm(QWidget* owner, TBasicData* data, TSQLTolvaTableDB* checkedTable, std::uint16_t queryOptions,
              std::uint16_t options, const std::string& layoutSuffix = {});
  ~TvtEditForm() override;

  // --- kept by the edit-form pool, or embedded in a panel (edit_list_pooling.cpp)
  // A list to embed: its layout kept under its own name, no frame, no
  // Ok / Cancel / Close, the grid straight on the form.
  static TFormPtr<TvtEditForm> CreateEmbedded(QWidget* owner, TBasicData* data,
                                                     TSQLTolvaTableDB* checkedTable, std::uint16_t queryOptions,
                                                     std::uint16_t options);
  // Puts the list into the panel, filling it, and shows it.
  void ShowInPanel(QWidget* panel);
  bool Embedded() const { return embedded_; }
  // The control that owns the editors this list opens: the list, or its panel.
  QWidget* Host() const;
  // Makes a pooled list ready for its next opener (who then sets the checked rows).
  void Rebind(TSQLTolvaTableDB* checkedTable, std::uint16_t options);
  // The close handler: a list its pool keeps is reset 300 ms later.
  void DetachForRelease();
  // The delayed reset of a kept list is under way.
  bool RefreshPending = false;
  QTimer* RequeryTimer() const { return requeryTimer_; }
  // Added to the table's flags when a record editor opens from this list.
  std::uint16_t ExtraEditorFlags() const { return extraEditorFlags_; }
  void SetExtraEditorFlags(std::uint16_t flags) { extraEditorFlags_ = flags; }
  // Whether the pool that made this list keeps it after use (set by the pool).
  void SetPoolKeeping(std::function<bool()> keptByPool) { keptByPool_ = std::move(keptByPool); }

  std::uint16_t Options() const { return options_; }
  const TFilterRecords& FilterRules() const { return filterRules_; }
  // The answer of the last "findinfiles" request.
  const std::string& FindResult() const { return findResult_; }
  // The record of a legislation row being deleted, kept until the answer arrives.
  std::unique_ptr<TJSONData> DeleteRecordDoc;

  void EditRecord(QObject* sender);
  void CopyRecord();
 signals:
  // A record of the list was saved or deleted through the list's commands.
  void recordChanged(QObject* sender);

 public:
  void DeleteRecord(QObject* sender);
  // Usage texts of the record; the outcome in WaitState. A request to the
  // service is waited for in an event loop; closing the list cancels it.
  void IsAllowedToDelete(LoadData kind, const std::string& schema, std::string& usage, std::int64_t id);
  // Results of asynchronous requests (WM_ASYNC_RESULT): the deletion check, the legislation delete.
  void PendingThreadCallBack(TWindowMessage& message);
  void SetCheckedTable(TSQLTolvaTableDB* table);
  void ApplyCheckedTable();
  void FilterClick();
  void OrderChecked();
  void ShowFilterProgress(int value, int total);
  // The table's change history in a list of its own (shown modally).
  void ShowHistory();
  void PopupCommand(int index);
  void NodeDblClick();
  // Shows the file of the active row (the files of the sheet OwnerID for sheet-file rows).
  void ShowFile();
  // Obsolete code-list rows and repealed legislation are drawn struck out and grey.
  void PaintRowText(const QModelIndex& index, QFont& font, QColor& color);
  // Whether the row is obsolete (field "o" 1, or "valid" 0 for legislation).
  bool IsObsoleteRow(std::int64_t id) const;
  // The dialogs this list opens are shown through this runner (tests answer them); unset: modal.
  void SetFilterDialogRunner(std::function<int(TAdvFilterForm&)> runner) { runFilterDialog_ = std::move(runner); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 protected:
  void HandleMessage(TWindowMessage& message) override;
  bool OpenRowByKey() override;

 private:
  void CheckWorkplaceUse(LoadData kind, std::string& usage, std::int64_t id);
  void ReadFindResult(std::string& usage);
  void DeleteLegislation(TJSONData& doc);
  void LegislationDeleted(bool ok);
  QWidget* Button(const char* name) const;
  std::string SchemaOfRow(std::int64_t id) const;
  // A supplied row of a two-schema table: error 64 shown, true.
  bool RefuseSuppliedRow(std::int64_t id) const;
  bool HasEditRight();
  std::int64_t SelectedID() const;
  int ShowDialog(TAdvFilterForm& dialog);

  TBasicData* data_;
  TSQLTolvaTableDB* checkedTable_;
  std::uint16_t queryOptions_;
  std::uint16_t options_;
  TFilterRecords filterRules_;
  // The delayed reset of a kept list: search cleared, rows unchecked.
  void Requery();
  QPointer<QWidget> host_;
  QTimer* requeryTimer_ = nullptr;
  bool embedded_ = false;
  std::uint16_t extraEditorFlags_ = 0;
  std::function<bool()> keptByPool_;
  std::string findResult_;
  std::function<int(TAdvFilterForm&)> runFilterDialog_;
};
