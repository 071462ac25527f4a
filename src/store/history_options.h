// How a row's change history is fetched into the change-log table.
#pragma once

// Replace: the log is emptied first; Append: the rows join those already there.
enum class THistoryLog { Replace, Append };
// Whether a log left empty counts as a failed fetch or as the answer.
enum class TNoHistory { Fails, Answers };
