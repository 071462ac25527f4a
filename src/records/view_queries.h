// The stored views of list windows (table ldView): the columns a view keeps
// and whether a view name is taken. The name is bound, never part of the
// statement. Main thread (they read the store).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class TBasicData;

// The "cols" text of the view with that identifier; none when the row or the value is missing.
std::optional<std::string> StoredViewColumns(TBasicData& views, std::int64_t viewId);
// Whether the view with that identifier is stored.
bool ViewExists(TBasicData& views, std::int64_t viewId);
// Whether a view other than ownId (-1: a new view) already has this name.
bool ViewNameTaken(TBasicData& views, const std::string& name, std::int64_t ownId);
