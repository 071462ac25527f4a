// The reasons a change is refused before it reaches the data service.
#include "ui/lists/write_refusal.h"

#include "foundation/protocol_constants.h"
#include "foundation/tolva_exception.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/table_catalogue.h"
#include "store/write_rights.h"

namespace {

// The exception is built just for its message and is not thrown.
QString ErrorText(TError code) { return QString::fromUtf8(ETolvaException(code, {}).what()); }

}  // namespace

// The first reason that applies wins, so a missing login is reported before missing rights. The
// last check covers ids from 0 up to, but not including, kOwnIdBound, in tables flagged
// cfTwoSchemas.
QString WriteRefusal(TBasicData& table, std::int64_t id) {
  const tState& state = table.State();
  if (!state.User.Active) return ErrorText(TError::Err_no_login);
  if (!state.HasRight(TUserRights{WriteRightOf(table.ServiceName())}, TReport::Silent)) return ErrorText(TError::Err_user_rights);
  if (id >= 0 && id < kOwnIdBound && table.HasFlag(cfTwoSchemas)) return ErrorText(TError::Err_baselist_edit);
  return {};
}
