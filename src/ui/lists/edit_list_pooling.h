// The editable list as the edit-form pool hands it out: an adapter that
// lets the pool re-bind, show and release a TvtEditForm, and the factory
// the program's window services use so that the pool (and so the lookup lists of the
// record editor) can make such lists. Main thread.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>

#include "ui/lists/edit_form_pool.h"

class TvtEditForm;

class TPooledEditList : public QObject, public IPooledListForm {
  Q_OBJECT
 public:
  // Lives as long as the list (a child of it).
  TPooledEditList(TvtEditForm* form, TBasicData* table);
  TvtEditForm* Form() const { return form_; }

  QWidget* PoolWindow() override;
  LoadData PoolTable() const override;
  std::int64_t PoolRowCount() const override;
  void PoolRebind(std::uint32_t options, std::uint16_t editorFlags, const TSQLTolvaTableDB* result) override;
  bool PoolCanPick() const override;
  // Modal until Ok (mrOk) or any other close (mrCancel).
  int PoolShowModal() override;
  std::unique_ptr<TSQLTolvaTableDB> PoolChosenRows() const override;
  void PoolAdopted(TVTFormList& pool) override;

 private:
  TvtEditForm* form_;
  TBasicData* table_;
};

// A new editable list (no owner) of the table checking the rows of result;
// empty when the list cannot show the table. The program's window services
// make the pool's lists with it.
TOwnedListForm MakePooledEditList(TBasicData* table, std::uint32_t options, std::uint16_t editorFlags,
                                  const TSQLTolvaTableDB* result);
