// The WM_USER+2 message of the update pull: one merged row (TUpdateRecord) as
// the JSON payload, the table's LoadData value in wParam. Post from any
// thread; read on the receiving window's thread.
#pragma once

#include "platform/window_messages.h"
#include "foundation/update_record.h"

// Posts the row's record; false when the window is gone.
bool PostUpdateMessage(const TWindowHandle& window, int loadData, const TUpdateRecord& record);
// Reads the record and clears the payload; an empty or unreadable payload
// gives row ID -1 (receivers ignore such messages).
void ReadUpdateMessage(TWindowMessage& message, TUpdateRecord& record);
