// How threads report to windows: the progress record TThreadProgressInfo as
// the JSON payload of a window message, its senders and reader, and the
// numbers of the program's messages. Senders run on any thread; readers on
// the receiving window's thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window_messages.h"

// The message numbers are in platform/window_messages.h.

// Kinds of a progress record.
inline constexpr std::uint8_t pkStarted = 0;
inline constexpr std::uint8_t pkProgress = 1;
inline constexpr std::uint8_t pkDone = 2;
inline constexpr std::uint8_t pkFailed = 4;
inline constexpr std::uint8_t pkNoConnection = 5;

struct TThreadProgressInfo {
  std::string Caption;  // a table name, file path, result caption or message (UTF-8)
  std::string Detail;   // a table title or message text (UTF-8)
  std::uint8_t Kind = 0;
  std::int64_t Position = 0;
  std::int64_t Total = 0;
  std::int32_t Percent = 0;
  std::uint8_t State = 0;  // a TServiceResult
  std::uint8_t Event = 0;  // watcher event 3 saved / 4 closed, or the upload tag
  std::int32_t ThreadIndex = 0;
  std::int32_t SizeKnown = 0;

  bool operator==(const TThreadProgressInfo&) const = default;
};

// The record as the JSON payload of a message, and back (false: not a record).
std::string ProgressInfoToJson(const TThreadProgressInfo& info);
bool ProgressInfoFromJson(std::string_view json, TThreadProgressInfo& info);

// Posts the record with wParam 0; false when the window is gone.
bool PostProgressInfo(const TWindowHandle& window, unsigned message, const TThreadProgressInfo& info);
// Posts a new record with Detail := text and Kind := kind.
bool PostThreadProgress(std::string_view text, const TWindowHandle& window, unsigned message,
                        std::uint8_t kind);
// Sends (waiting until handled) a record with Caption, Kind, Percent :=
// position of total rounded, and State (state 5 leaves it 0). Nothing without a window.
void SendProgress(std::string_view caption, std::uint8_t kind, std::int64_t position,
                  std::uint8_t state, unsigned message, const TWindowHandle& window,
                  std::int64_t total);
// Reads the record of a message and clears its payload; an empty or unreadable
// payload gives Kind 4 (receivers ignore such messages).
void ReadProgressMessage(TWindowMessage& message, TThreadProgressInfo& info);
// Posts WM_USER+11 to the main window: lParam 1 closes without writing the snapshot.
bool PostForceClose(bool skipSnapshot);
