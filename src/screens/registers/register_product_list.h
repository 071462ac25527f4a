// The data file's products as the register windows list them: embedded in
// a panel, rows with check boxes, only the given columns shown, and none of
// the list's own record or export buttons (the window prints the checked rows).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

#include "ui/form_ptr.h"
#include "ui/lists/edit_list_window.h"

class QEvent;
class QObject;
class QString;
class QWidget;
class TBasicData;
class TSQLTolvaTableDB;

// The panel a register window's product list sits in, tall enough for about twenty rows.
QWidget* NewProductListHost(QWidget* parent);

TFormPtr<TvtEditForm> EmbedRegisterProductList(QWidget* host, TBasicData* table,
                                               std::initializer_list<const char*> columns);

// The list embedded as above, the rows that may not be checked painted bold and
// struck out in the disabled colour, their check boxes refused; mouse moves over
// the list go to hoverWatcher (for StruckRowReasonAt).
TFormPtr<TvtEditForm> EmbedStruckProductList(QWidget* host, TBasicData* table,
                                             std::initializer_list<const char*> columns,
                                             std::function<bool(std::int64_t)> checkable, QObject* hoverWatcher);

// The checked rows of the list; null, and the user told that there is nothing to print, when none is checked.
std::unique_ptr<TSQLTolvaTableDB> CheckedProductsOrSay(TvtEditForm* list);

// Whether a product may be checked, asked once per product and then kept (the question reads the store).
class TProductVerdicts {
 public:
  explicit TProductVerdicts(std::function<bool(std::int64_t)> test) : test_(std::move(test)) {}
  // A row without a product (ID 0 or less) passes.
  bool operator()(std::int64_t productId);

 private:
  std::function<bool(std::int64_t)> test_;
  std::map<std::int64_t, bool> known_;
};

// The product's row checked and focused when it may be checked, else the first row focused.
void CheckRegisterProduct(TvtEditForm* list, std::int64_t productId,
                          const std::function<bool(std::int64_t)>& checkable);

// A mouse move over the list: the reason under the pointer when its row may not
// be checked, else empty. False for every other event (the text stays).
bool StruckRowReasonAt(TvtEditForm* list, QObject* watched, QEvent* event,
                       const std::function<bool(std::int64_t)>& checkable,
                       const std::function<QString()>& reason, QString& shown);
