// Resource limits: conditions that would run away, envelopes that would
// unfold into too many values, reads that must not wait for the writers.
#include "service_fixture.h"

#include <future>

namespace json = boost::json;

using ServiceLimits = ServiceFixture;

// Puts the data service under load that could stall it and checks the statuses that come back.
// Costly conditions must end in 403 within 3 seconds and an envelope with too many elements in
// 413, while a similar harmless request still gets 200. The lock test runs its reads on a second
// thread, because the test's own thread holds the writers' lock.
TEST_F(ServiceLimits, RunawayConditionsAreRefusedQuickly) {
  // A long text to match against.
  json::object big{{"t", "t2000001"}, {"s", "demo"}, {"id", -1}, {"state", 1},
                   {"data", json::array{json::object{{"name", std::string(1 << 20, 'a')}}}}};
  ASSERT_EQ(Call(kDb, "updatedata", json::serialize(big)).status, 200);
  std::string longPattern;
  // The pattern grows to 8000 characters. With the closing b it can't match a text of only a's, so
  // a naive matcher would try a huge number of splits before giving up.
  for (int i = 0; i < 4000; ++i) longPattern += "%a";
  const std::string refused[] = {
      "id in (with x as (select 1) select * from x)",
      "(with recursive r(n) as (select 1 union all select n + 1 from r) select count(*) from r) > 0",
      "exists (select 1)",
      "id = (select 2000001)",
      "data like '" + longPattern + "b'",
      "(data || data || data || data || data || data || data || data || data) like '%b'",
  };
  for (const auto& where : refused) {
    const auto start = std::chrono::steady_clock::now();
    const auto r = Call(kDb, "requestdata", json::serialize(json::object{{"t", "t2000001"}, {"s", "demo"}, {"where", where}}));
    EXPECT_EQ(r.status, 403) << where.substr(0, 80) << " " << r.body.substr(0, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << where.substr(0, 80);
  }
  const auto r = Call(kDb, "requestdata", R"({"t":"t2000001","s":"demo","where":"data like '%aaa%' and id > 0"})");
  EXPECT_EQ(r.status, 200) << "a plain LIKE still works: " << r.body.substr(0, 200);
}

TEST_F(ServiceLimits, ReadsDoNotWaitForTheWritersLock) {
  auto writers = service_->Database().Store().Acquire();  // a long write in progress
  auto read = std::async(std::launch::async, [&] {
    const auto a = Call(kDb, "requestdata", R"({"t":"t2000001","s":"demo","where":"id > 0"})");
    const auto b = Call(kDb, "requestupdate", R"(["demo","t2000001",0])");
    return a.status * 1000 + b.status;
  });
  const bool finished = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // Comes before the assertion: a failed ASSERT returns at once, and the future's destructor would
  // then wait for reads that wait for a lock still held.
  writers.unlock();
  ASSERT_TRUE(finished) << "the reads waited for the writers";
  EXPECT_EQ(read.get(), 200 * 1000 + 200);
}

TEST_F(ServiceLimits, EnvelopesWithTooManyElementsAreRefusedBeforeParsing) {
  std::string values;
  for (int i = 0; i < 600000; ++i) values += "0,";
  // With this last one there are 600001 elements, though the text is only about 1.2 MB.
  values += "0";
  TServiceRequest request;
  request.endpoint = static_cast<int>(kDb);
  request.body = R"({"function":"requestupdate","data":[)" + values + "]}";
  const auto r = service_->Handle(request);
  EXPECT_EQ(r.status, 413) << r.body.substr(0, 200);
  // Separators inside texts are not elements.
  request.body = R"({"function":"requestupdate","data":[["tolva","languages",0]],"x":")" +
                 std::string(600000, ',') + "\"}";
  EXPECT_EQ(service_->Handle(request).status, 200);
}
