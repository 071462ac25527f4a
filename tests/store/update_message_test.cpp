// The update pull's row message: posted record, reader, unreadable payloads.
#include <gtest/gtest.h>

#include "store/update_message.h"
#include "support/core_application.h"

using testing_support::CoreApplication;
using testing_support::PumpEventsUntil;

TEST(UpdateMessage, RowRecordRoundTripsAndReaderConsumes) {
  // The application object comes first because the posted message reaches the window's lambda only
  // while its event loop is pumped.
  CoreApplication();
  std::vector<TWindowMessage> got;
  TMessageWindow window([&](TWindowMessage& m) { got.push_back(m); });
  // The ID is above the 32-bit range, so a narrowing anywhere on the way would change it.
  ASSERT_TRUE(PostUpdateMessage(window.Handle(), 17, TUpdateRecord{uaDeleted, 9'000'000'001}));
  ASSERT_TRUE(PumpEventsUntil([&] { return got.size() == 1; }));
  EXPECT_EQ(got[0].message, WM_USER + 2u);
  EXPECT_EQ(got[0].wParam, 17);
  TUpdateRecord record;
  ReadUpdateMessage(got[0], record);
  EXPECT_EQ(record, (TUpdateRecord{uaDeleted, 9'000'000'001}));
  // The first read emptied the payload, so reading the same message again overwrites the ID with
  // -1.
  ReadUpdateMessage(got[0], record);
  EXPECT_EQ(record.ID, -1);
}

TEST(UpdateMessage, UnreadablePayloadGivesIdMinusOne) {
  for (const char* payload : {"", "{", "{\"Action\":1}", "{\"Action\":1.5,\"ID\":3}", "{\"Action\":1,\"ID\":\"3\"}"}) {
    TWindowMessage m{WM_USER + 2, 5, 0, payload};
    // Starting from 42 proves that the reader itself writes the -1.
    TUpdateRecord record{uaAdded, 42};
    ReadUpdateMessage(m, record);
    EXPECT_EQ(record.ID, -1) << payload;
    EXPECT_TRUE(m.payload.empty());
  }
}
