// The data file's products as the register windows list them: embedded in
// a panel, rows with check boxes, only the given columns shown, and none of
// the list's own record or export buttons (the window prints the checked rows).
#pragma once

#include <initializer_list>

#include "ui/form_ptr.h"
#include "ui/lists/edit_list_window.h"

class QWidget;
class TBasicData;

TFormPtr<TvtEditForm> EmbedRegisterProductList(QWidget* host, TBasicData* table,
                                               std::initializer_list<const char*> columns);
