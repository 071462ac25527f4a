// The file queue of an editor and its JSON list, and the sheet files of a
// safety-data-sheet row in their order.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "foundation/thread_progress.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/file_upload.h"
#include "store/msds_files.h"

namespace {

// Fills a store for customer "demo" with four tables and drives the upload queue and the lists of
// sheet files through their free functions. Queue entries are added per kind of table, edited by
// field, written out as a JSON list and settled by progress messages. Sheet lists are parsed from
// row text, put in order and, when asked, kept in a table from which they can be read again.
class FileQueue : public testing::Test {
 protected:
  FileQueue() : reg(state) {
    state.CustomerCode = "demo";
    reg.StoreOpened = true;
    for (LoadData ld : {ldMSDS, ldMSDSI, ldTemplate, ldDistributor}) EXPECT_EQ(reg.AddTable(ld), ld);
  }
  void Put(LoadData ld, const std::string& rows) {
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    reg.GetObject(ld)->MergeRows(rows, stamp, actions, TMergeMode::Insert);
  }
  // Declared before reg, because members are constructed in this order and reg is built from
  // state.
  tState state;
  TAllData reg;
};

TEST_F(FileQueue, JsonListGolden) {
  TFileUpload queue;
  const int a = AddFileUpload(queue, ldTemplate, -1);
  // An entry that is no longer pending is still listed, as is the pending one below. Cmd decides
  // what goes into the list.
  queue[a].Pending = false;
  queue[a].uf = "demo.1.xlsx";
  queue[a].lic = "demo";
  queue[a].log = R"(new "label" template)";
  const int b = AddFileUpload(queue, ldMSDSI, 0);
  queue[b].Cmd = fcCopy;
  // Text that parses as a JSON array is written as an array. The nf value below only starts like
  // one, so it stays a quoted string.
  queue[b].uf = R"(["a.pdf","b.pdf"])";
  queue[b].nf = "[broken";
  queue[b].olic = "tolva";
  queue[b].lic = "demo";
  queue[b].comp = 12;
  EXPECT_EQ(FileUploadsToJSON(queue),
            R"([{"typ":"template","cmd":"a","uf":"demo.1.xlsx","nf":"","olic":"","lic":"demo","comp":0,)"
            R"("log":"new \"label\" template"},{"typ":"msds","cmd":"c","uf":["a.pdf","b.pdf"],"nf":"[broken",)"
            R"("olic":"tolva","lic":"demo","comp":12,"log":""}])");
  queue[a].Cmd = fcNone;
  queue[b].Cmd = fcNone;
  EXPECT_EQ(FileUploadsToJSON(queue), "") << "nothing to send is no list at all";
}

TEST_F(FileQueue, EntriesAreResetButKeepTheirCompany) {
  TFileUpload queue;
  const int at = AddFileUpload(queue, ldTemplate, -1);
  queue[at].comp = 7;
  queue[at].uf = "x";
  queue[at].Cmd = fcDelete;
  // The kind finds its existing entry, so the index stays the same. The file name and command are
  // reset, while comp keeps its 7 because -1 is passed.
  EXPECT_EQ(AddFileUpload(queue, ldTemplate, -1), at);
  EXPECT_EQ(queue[at].comp, 7);
  EXPECT_EQ(queue[at].uf, "");
  EXPECT_EQ(queue[at].Cmd, fcAdd);
  EXPECT_TRUE(HasPendingUpload(queue, ldTemplate));
  EXPECT_EQ(IndexOfUploadKind(queue, ldMSDSI), -1);
}

TEST_F(FileQueue, DeletingASheetRowQueuesItsOwnFiles) {
  Put(ldMSDS, R"([{"id":2000005,"data":{"producer_id":1,"files":[["demo.a.pdf","2020-01-02",0,1,0],
                   ["demo.b.pdf","2021-03-04",1,1,0],["demo.c.pdf","2019-05-06",0,2,2]]}}])");
  TFileUpload queue;
  // demo.b.pdf is left out: it has 1 in third place where the other two have 0. The final 2 of
  // demo.c.pdf does not exclude it.
  BuildFileUploads(reg, queue, 2000005, ldMSDS, fcDelete);
  const auto list = boost::json::parse(FileUploadsToJSON(queue)).as_array();
  ASSERT_EQ(list.size(), 2u);
  for (const auto& e : list) {
    EXPECT_EQ(e.at("typ"), "msds");
    EXPECT_EQ(e.at("cmd"), "d");
    EXPECT_EQ(e.at("lic"), "demo");
  }
  EXPECT_EQ(list[0].at("uf"), "demo.a.pdf");
  EXPECT_EQ(list[1].at("uf"), "demo.c.pdf");
}

TEST_F(FileQueue, UploadEndMessages) {
  TFileUpload queue;
  const int at = AddFileUpload(queue, ldTemplate, -1);
  TThreadProgressInfo info;
  info.Event = ldTemplate;
  info.State = 9;  // still uploading
  EXPECT_EQ(UpdateUploadProgress(queue, ProgressInfoToJson(info)), -1);
  EXPECT_TRUE(queue[at].Pending);
  info.State = 0;
  info.Caption = "demo.stored.xlsx";
  EXPECT_EQ(UpdateUploadProgress(queue, ProgressInfoToJson(info)), at);
  EXPECT_EQ(queue[at].uf, "demo.stored.xlsx");
  // Queued again, the same entry is pending once more. The error then answers -1 although it
  // changes the entry: Cmd becomes fcNone, so the JSON list skips it.
  AddFileUpload(queue, ldTemplate, -1);
  info.State = 2;  // error
  EXPECT_EQ(UpdateUploadProgress(queue, ProgressInfoToJson(info)), -1);
  EXPECT_EQ(queue[at].Cmd, fcNone);
  EXPECT_FALSE(queue[at].Pending);
  EXPECT_EQ(UpdateUploadProgress(queue, "not a record"), -1);
}

TEST_F(FileQueue, SheetOrder) {
  struct Case {
    const char* files;
    std::vector<std::string> order;
    int current;
  } cases[] = {
      {R"([["old","2019-01-01",0,1,0],["new","2020-01-01",0,1,2]])", {"old", "new"}, 2},
      {R"([["a","2020-01-01",0,1.1,0],["b","2020-01-01",0,1.2,0]])", {"b", "a"}, 0},
      {R"([["x","2020-01-01",0,1,3],["y","2021-01-01",0,1,2]])", {"x", "y"}, 3},
      {R"([["u","garbage",0,1,0],["d","2001-01-01",0,1,0]])", {"d", "u"}, 0},
  };
  for (const auto& c : cases) {
    TMSDSFiles list;
    ParseMSDSFiles(reg, list, c.files, TFilesTable::Skip);
    std::vector<std::string> order;
    for (const auto& f : list) order.push_back(f.file);
    // The last field outranks the date: 0 comes before 2 in the first case and 3 before 2 in the
    // third, though the other date is later. With equal dates revision 1.2 precedes 1.1, and an
    // unreadable date goes last.
    EXPECT_EQ(order, c.order) << c.files;
    EXPECT_EQ(CurrentMSDSType(list), c.current) << c.files;
  }
  TMSDSFiles list;
  ParseMSDSFiles(reg, list, R"([["a","2020-01-02",0,1.5,0]])", TFilesTable::Fill);
  EXPECT_EQ(MSDSFilesToJSON(list), R"([["a","2020-01-02",0,1.5E0,0]])");
  TMSDSFiles fromTable;
  LoadMSDSFilesFromTable(reg, fromTable);
  // Only the entry parsed with Fill is there, none of the eight parsed with Skip above.
  ASSERT_EQ(fromTable.size(), 1u);
  EXPECT_EQ(fromTable[0].datum_bl, QDate(2020, 1, 2));
  EXPECT_EQ(fromTable[0].revize, 1.5);
  TMSDSFiles none;
  LoadMSDSFilesOfRow(reg, none, TFilesTable::Skip, 0);
  EXPECT_TRUE(none.empty());
}

}  // namespace
