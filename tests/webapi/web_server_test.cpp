// The web API server and its listener without the network: parameters,
// routing, headers, the maintenance page, deflate, the browser application's
// archive, the JSON answers and the publishing filter.
#include <sqlite3.h>
#include <zip.h>
#include <zlib.h>

#include <boost/json.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/files_folders.h"
#include "foundation/tolva_exception.h"
#include "store/sqlite_store.h"
#include "web_fixture.h"
#include "webapi/web_paths.h"

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// Path segments after the method become ID0, ID1 and so on, with empty segments skipped. A query
// replaces them, unless key is its only name: "5?ID0=7" gives just ID0 = 7, while
// "12/345?key=s3cret" keeps 12 and 345 and drops the key. Of a repeated name the last value wins.
// Pairs are decoded before they are split at the first "=", so "x%3Dy=z" is the name x with the
// value "y=z".
TEST(WebParams, SegmentsOrQuery) {
  struct Case {
    const char* uri;
    const char* method;
    std::map<std::string, std::string> params;
  } cases[] = {
      {"api/scard/12/345", "scard", {{"ID0", "12"}, {"ID1", "345"}}},
      {"/api/files//7", "files", {{"ID0", "7"}}},
      {"/api/files/5?ID0=7", "files", {{"ID0", "7"}}},
      {"/api/init", "init", {}},
      {"/api/files/5?a=1&b=%41+c&a=2&flag", "files", {{"a", "2"}, {"b", "A c"}, {"flag", ""}}},
      {"/api/files/5?x%3Dy=z", "files", {{"x", "y=z"}}},
      // a document link behind the access key keeps its path
      {"/api/scard/12/345?key=s3cret", "scard", {{"ID0", "12"}, {"ID1", "345"}}},
      {"/api/msds/7?key=a&key=b", "msds", {{"ID0", "7"}}},
      {"/api/files/5?key=a&ID0=9", "files", {{"key", "a"}, {"ID0", "9"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(TTolvaRestServer::ParseParams(c.uri, c.method), c.params) << c.uri;
  // ParamID reads the value of "ID" plus the index as a number; text, an empty value and an absent
  // name come back as -1.
  const TWebParams p{{"ID0", "abc"}, {"ID1", ""}, {"ID2", "42"}};
  EXPECT_EQ(TTolvaRestServer::ParamID(p, 0), -1);
  EXPECT_EQ(TTolvaRestServer::ParamID(p, 1), -1);
  EXPECT_EQ(TTolvaRestServer::ParamID(p, 2), 42);
  EXPECT_EQ(TTolvaRestServer::ParamID(p, 3), -1);
}

TEST(WebPaths, ConfinementAndDates) {
  testing_support::TempDir tmp;
  // The root is one level down so that secret.txt really exists beside it: the refusals then come
  // from the confinement and not from a file that is absent.
  const fs::path root = fs::path(tmp.path()) / "root";
  fs::create_directories(root / "sub");
  std::ofstream(root / "sub" / "a.txt") << "a";
  std::ofstream(fs::path(tmp.path()) / "secret.txt") << "s";
  // Both links have plain names inside the root. Only following them to their targets tells
  // out.txt, which leaves the root, from in.txt, which stays in it.
  fs::create_symlink(fs::path(tmp.path()) / "secret.txt", root / "out.txt");
  fs::create_symlink(root / "sub" / "a.txt", root / "in.txt");
  // A std::string and not a char pointer, since one case has a zero byte in the middle and is
  // built with its length.
  struct Case {
    std::string relative;
    bool allowed;
  } cases[] = {
      {"/sub/a.txt", true},          {"sub\\a.txt", true},         {"in.txt", true},
      {"../secret.txt", false},      {"/sub/../../secret.txt", false}, {"sub\\..\\..\\secret.txt", false},
      {UrlDecode("%2e%2e/secret.txt", TUrlPlus::Kept), false},             {"//etc/passwd", false},
      {"out.txt", false},            {"", false},                  {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(ConfinedPath(root, c.relative).has_value(), c.allowed) << c.relative;
  EXPECT_EQ(HttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
  // The extension is matched without regard to case, and a name without one falls back to the
  // general binary type.
  EXPECT_EQ(ContentTypeOf("x.PNG"), "image/png");
  EXPECT_EQ(ContentTypeOf("noext"), "application/octet-stream");
}

// Starts a server on the default host before each test. The server is a member of the derived
// class, so it is destroyed before the store, the clocks and the folder it uses. Tests that need
// other options or callbacks reset it and build another one.
class WebServer : public WebFixture {
 protected:
  // A failed ASSERT here makes the test framework skip the test body, so tests can rely on a
  // started server.
  void SetUp() override {
    server = std::make_unique<TTolvaHttpServer>(Host(), Options());
    ASSERT_TRUE(server->Start());
  }
  // The 200 checked here is the HTTP status. The "status" member inside the JSON is separate: a
  // file that is not published is answered with HTTP 200 and a 204 in the body. Text that is not
  // JSON makes parse throw, which fails the test.
  json::value JSON(const std::string& url) {
    const TWebResponse r = Get(*server, url);
    EXPECT_EQ(r.status, 200) << url;
    return json::parse(r.Body());
  }
  std::unique_ptr<TTolvaHttpServer> server;
};

TEST_F(WebServer, MaintenancePageBeforeTheStartAndWhileReplaced) {
  // Built but not started, which is the state in which requests get the maintenance page, with
  // status 200.
  TTolvaHttpServer idle(Host(), Options());
  const TWebResponse r = Get(idle, "/api/init");
  EXPECT_EQ(r.status, 200);
  // The page has one byte per accented letter and is not UTF-8. The literal is cut into pieces
  // because a hex escape swallows the hex digits that follow it: "\xFAd" would be read as a single
  // number, and so would "\x9Eb".
  EXPECT_EQ(r.body, "<html><body><p>Prob\xED" "h\xE1 \xFA" "dr\x9E" "ba slu\x9E" "by, zkuste to za chvilku</p></body></html>");
  EXPECT_EQ(r.Header("Content-Type"), "");
  EXPECT_EQ(r.Header("Server"), "Tolva local server 1.2.3");
}

// Outside /api, a path that does not end in lower-case ".html" gets the start page, so "/logo.png"
// and "/list.HTML" both answer 200 with index.html. A missing .html page and a missing image are
// 404, and an unknown API method is sent to /index.html with 301.
TEST_F(WebServer, PagesRoutesAndHeaders) {
  EXPECT_TRUE(server->Start()) << "a second start keeps the running listener";
  struct Case {
    const char* url;
    int status;
    const char* body;
  } cases[] = {
      {"/", 200, "<html>start</html>"},           {"/list.html", 200, "<html>list</html>"},
      {"/logo.png", 200, "<html>start</html>"},   {"/list.HTML", 200, "<html>start</html>"},
      {"/list.html?lang=EN", 200, "<html>list</html>"}, {"/api/images/a.png", 200, "PNG"},
      {"/api/images/b.png", 404, ""},             {"/missing.html", 404, ""},
      {"/api/unknown", 301, ""},                  {"/api/", 301, ""},
      {"/api/images/my%20pic.png", 200, "space"},
  };
  // Written after the server has started: files are looked up at the request, not listed at the
  // start. The name has a blank, which the URL gives as %20.
  Write(web / "api" / "images" / "my pic.png", "space");
  for (const auto& c : cases) {
    const TWebResponse r = Get(*server, c.url);
    EXPECT_EQ(r.status, c.status) << c.url;
    EXPECT_EQ(r.Body(), c.body) << c.url;
    // Checked for every case, so redirects and 404 answers have to carry the common headers too.
    EXPECT_EQ(r.Header("X-UA-Compatible"), "IE=edge") << c.url;
    EXPECT_EQ(r.Header("Server"), "Tolva local server 1.2.3") << c.url;
    if (c.status == 404) {
      EXPECT_EQ(r.Header("Content-Type"), "text/html; charset=UTF-8") << c.url;
    }
    if (c.status == 301) {
      EXPECT_EQ(r.Header("Location"), "/index.html") << c.url;
    }
  }
  // Unchanged files answer 304.
  const TWebResponse first = Get(*server, "/api/images/a.png");
  // The server's own Last-Modified text is sent back unchanged, as a browser does.
  const TWebResponse again = Get(*server, "/api/images/a.png", {{"if-modified-since", first.Header("Last-Modified")}});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.Body().empty());
}

// LastActivity drives the idle pause of the pull. Polling through files and refresh must not move
// it, nor must an unknown method; opening the application, a page or an image does.
TEST_F(WebServer, ActivityOfMethodsAndPages) {
  now = 1700001000;
  struct Case {
    const char* url;
    bool counts;
  } cases[] = {{"/api/files/2000001", false}, {"/api/refresh", false}, {"/api/unknown", false},
               {"/api/init", true},           {"/list.html", true},    {"/api/images/a.png", true}};
  for (const auto& c : cases) {
    const std::int64_t before = server->RestServer()->LastActivity();
    // A new second for each request, so a LastActivity equal to now can only come from this
    // request and not from the one before.
    ++now;
    Get(*server, c.url);
    EXPECT_EQ(server->RestServer()->LastActivity() == now, c.counts) << c.url;
    if (!c.counts) {
      // Not being equal to now is not enough: the old value must have stayed as it was.
      EXPECT_EQ(server->RestServer()->LastActivity(), before) << c.url;
    }
  }
}

TEST_F(WebServer, CrossOriginHeadersOnlyForListedOrigins) {
  // The origins are handed over with the options at construction, so the server from SetUp has to
  // be replaced.
  server.reset();
  TWebServerOptions o = Options();
  o.corsOrigins = {"http://intranet.example"};
  server = std::make_unique<TTolvaHttpServer>(Host(), o);
  ASSERT_TRUE(server->Start());
  const TWebResponse listed = Get(*server, "/api/init", {{"origin", "http://intranet.example"}});
  EXPECT_EQ(listed.Header("Access-Control-Allow-Origin"), "http://intranet.example");
  // The quotation marks are part of the header's value, not only of the literal.
  EXPECT_EQ(listed.Header("Access-Control-Allow-Methods"), "\"GET, PUT, POST, DELETE, HEAD, OPTIONS\"");
  const TWebResponse other = Get(*server, "/api/init", {{"origin", "http://evil.example"}});
  EXPECT_EQ(other.Header("Access-Control-Allow-Origin"), "");
  // Requests for msds get no cross-origin header even from a listed origin, while the other common
  // headers stay.
  const TWebResponse msds = Get(*server, "/api/msds/1", {{"origin", "http://intranet.example"}});
  EXPECT_EQ(msds.Header("Access-Control-Allow-Origin"), "");
  EXPECT_EQ(msds.Header("X-UA-Compatible"), "IE=edge");
}

TEST_F(WebServer, LargeAnswersDeflatedWhenAccepted) {
  // 5000 equal letters are well over the size from which answers are packed and shrink to very
  // little.
  Write(web / "big.html", std::string(5000, 'x'));
  const TWebResponse plain = Get(*server, "/big.html");
  EXPECT_EQ(plain.Body().size(), 5000u);
  EXPECT_EQ(plain.Header("Content-Encoding"), "");
  const TWebResponse packed = Get(*server, "/big.html", {{"accept-encoding", "gzip, deflate"}});
  ASSERT_EQ(packed.Header("Content-Encoding"), "deflate");
  std::string out(5000, '\0');
  // In: the room in the buffer. Out: the number of bytes unpacked. uncompress expects the zlib
  // wrapper, so a bare deflate stream would fail here.
  uLongf size = out.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.Body().data()), packed.Body().size()),
            Z_OK);
  EXPECT_EQ(out, std::string(5000, 'x'));
  // The start page is 18 bytes long and goes out plain although the client accepts deflate.
  EXPECT_EQ(Get(*server, "/", {{"accept-encoding", "deflate"}}).Header("Content-Encoding"), "") << "small answer";
  // A weight of 0 refuses the coding; "*" stands for codings not named.
  struct Case {
    const char* accept;
    bool deflated;
  } cases[] = {{"deflate;q=0", false}, {"gzip, deflate; q=0.000", false}, {"deflate;q=0.5", true},
               {"*;q=0.1", true},      {"*, deflate;q=0", false},         {"gzip", false},
               {"DEFLATE", true},      {"deflate;q=x", false}};
  for (const Case& c : cases)
    EXPECT_EQ(Get(*server, "/big.html", {{"accept-encoding", c.accept}}).Header("Content-Encoding") == "deflate",
              c.deflated)
        << c.accept;
}

TEST_F(WebServer, DotFilesOfTheApplicationAreNotServed) {
  // The fixture put a .hash into the application's folder. The name has to be tested after
  // decoding and after "./" is resolved, or "%2Ehash" and "./.hash" would get past the check.
  for (const char* url : {"/api/html/.hash", "/api/html/./.hash", "/api/html/%2Ehash", "/api/images/.hash"})
    EXPECT_EQ(Get(*server, url).status, 404) << url;
  // Outside /api the name is treated like any path without ".html": the start page is sent, not
  // the file.
  EXPECT_EQ(Get(*server, "/.hash").Body(), "<html>start</html>");
}

// ---------------------------------------------------------------- JSON answers

TEST_F(WebServer, InitAnswerInTemplateOrder) {
  // No translation exists for this key, so translate comes out as an empty array. Once a key is
  // found it is an object with the key as member name.
  Write(web / "translate.json", R"(["missing_key"])");
  // Compared as text and not as parsed JSON, because the order of the members is checked too. The
  // product name and msds columns come first without being configured; the columns from WebColumns
  // follow, with s and m turned from 1 and 0 into true and false.
  const std::string body(Get(*server, "/api/init").Body());
  EXPECT_EQ(body,
            R"({"status":200,"translate":[],"columns":[{"key":"nazev_prod","title":"","width":220,"sort":true,)"
            R"("multirow":false,"typ":"c"},{"key":"msds","title":"","width":110,"sort":false,"multirow":false,)"
            R"("typ":"c"},{"key":"package","title":"Balení","width":80,"sort":true,"multirow":false,"typ":"c"},)"
            R"({"key":"adr","title":"ADR","width":40,"sort":false,"multirow":false,"typ":"b"}],)"
            R"("files":[{"id":2000001,"name":"Sklad","company":"Demo Chemie"},{"id":2000002,"name":"Laboratoř",)"
            R"("company":"Pobočka"}],"p":{"P210":"Chraňte před teplem."},"h":{"H225":"Vysoce hořlavá kapalina."},)"
            R"("copyright":"© 2023 Tolva","timestamp":1700000000,"support":{"email":"support@tolva.example","tel":""}})");
}

TEST_F(WebServer, RefreshAndFilesAnswers) {
  // The refresh list gives the last modification for each published file, and -1 for file2, which
  // has no rows. The columns must be the same as those init sends.
  EXPECT_EQ(std::string(Get(*server, "/api/refresh").Body()),
            R"({"status":200,"forcerefresh":true,"refresh":{"2000001":)" +
                reg.GetObject(file1)->GetLastModifieddate(1) +
                R"(,"2000002":-1},"timestamp":1700000000,"columns":)" +
                json::serialize(JSON("/api/init").at("columns")) + "}");
  // The adr column has typ "b", so the stored "3" is shown as true and not as its value.
  EXPECT_EQ(std::string(Get(*server, "/api/files/2000001").Body()),
            R"({"status":200,"rowcount":1,"id":2000001,"lmd":")" + reg.GetObject(file1)->GetLastModifieddate(1) +
                R"(","name":"Sklad","rows":[{"id":2000001,"nazev_prod":"Aceton","msds":"2000005",)"
                R"("addon":[{"id":12,"name":"Návod","atyp":"Návody"}],)"
                R"("aou":["Sklad A"],"package":"10 l","adr":true}]})");
  // Without an id the answer names id 0; an id that is no number, such as abc below, gives the -1
  // of ParamID. Both carry 204 in the body.
  EXPECT_EQ(std::string(Get(*server, "/api/files").Body()),
            R"({"status":204,"rowcount":0,"id":0,"lmd":"","name":"","rows":[]})");
  // A published file without rows is still a 200 with rowcount 0, which sets it apart from the 204
  // of a file that cannot be shown.
  const json::value empty = JSON("/api/files/2000002");
  EXPECT_EQ(empty.at("status"), 200);
  EXPECT_EQ(empty.at("rowcount"), 0);
  EXPECT_EQ(json::serialize(JSON("/api/files/abc")), R"({"status":204,"rowcount":0,"id":-1,"lmd":"","name":"","rows":[]})");
}

// Polled answers are kept, but never outlive a change of what they show.
TEST_F(WebServer, FilesAnswerFollowsEveryChange) {
  // Both helpers send a new request at each call, so they see what the server would answer at that
  // moment.
  const auto name = [&] { return json::serialize(JSON("/api/files/2000001").at("rows").at(0).at("nazev_prod")); };
  const auto places = [&] { return json::serialize(JSON("/api/files/2000001").at("rows").at(0).at("aou")); };
  EXPECT_EQ(name(), R"("Aceton")");
  EXPECT_EQ(name(), R"("Aceton")") << "kept";
  Put(file1, R"([{"id":2000001,"data":{"prod_id":"1","nazev_prod":"Aceton technický","bl":"2000005","baleni":10,"jn":"l",
                  "adr":"3","aou":[["2000001","20","40","7"]],"addonpublic":"12"}}])");
  EXPECT_EQ(name(), R"("Aceton technický")") << "a product changed";
  // The workplace name lives in another table than the product, so a kept answer has to depend on
  // more than the product table's own changes.
  Put(places1, R"([{"id":2000001,"data":{"aou":"Sklad B","fa":""}}])");
  EXPECT_EQ(places(), R"(["Sklad B"])") << "a workplace renamed";
  // Changed in memory, without a write to the store. An answer kept only until the next store
  // write would still show the adr column.
  state.AppSetting.WebColumns = "[3]";
  // Copied out, since the parsed answer is a temporary that is gone after this statement.
  const json::object row = JSON("/api/files/2000001").at("rows").at(0).as_object();
  EXPECT_TRUE(row.contains("package"));
  EXPECT_FALSE(row.contains("adr")) << "the published columns changed";
}

// What the page shows is text as a reader writes it: sizes in the language's
// decimal form (never "5E-1"), statements without the regulation's markers (EUH208 left out: no name to fill).
TEST_F(WebServer, PackageSizesAndStatementsAsTheReaderSeesThem) {
  // The text in baleni is pasted into the JSON as it stands, so a case decides between number and
  // string. Numbers are formatted: 0.5 gives "0,5 l" and 1e3 gives "1000 l". A string is passed
  // through, so "0.5" keeps its point, and an empty one gives an empty package without the unit.
  struct Case {
    const char* baleni;
    const char* package;
  } cases[] = {{"0.5", "0,5 l"}, {"2.5", "2,5 l"}, {"0.1", "0,1 l"}, {"10", "10 l"}, {"1e3", "1000 l"},
               {R"("0.5")", "0.5 l"}, {R"("")", ""}};
  for (const Case& c : cases) {
    Put(file1, std::string(R"([{"id":2000001,"data":{"prod_id":"1","nazev_prod":"Aceton","baleni":)") + c.baleni +
                   R"(,"jn":"l"}}])");
    EXPECT_EQ(JSON("/api/files/2000001").at("rows").at(0).at("package").as_string(), std::string(c.package)) << c.baleni;
  }
  // A unit picked in the product editor's list is saved as a one-item list.
  Put(file1, R"([{"id":2000001,"data":{"prod_id":"1","nazev_prod":"Aceton","baleni":10,"jn":["l"]}}])");
  EXPECT_EQ(JSON("/api/files/2000001").at("rows").at(0).at("package").as_string(), "10 l");

  // Angle-bracket markers are taken out together with the blank before them, so "plodu <...>
  // <...>." ends as "plodu.". Square brackets go but their content stays, and a closing "/…" is
  // cut off with its slash.
  Put(ldGHSHP, R"([{"id":1,"data":{"veta":"H361","typ":"H","t":"Podezření na poškození plodu <uveďte specifický účinek, je-li znám> <uveďte cestu expozice, je-li přesvědčivě prokázáno, že tato cesta expozice nepředstavuje nebezpečí>."}},
                   {"id":2,"data":{"veta":"P280","typ":"P","t":"Používejte ochranné rukavice/ochranný oděv/…"}},
                   {"id":3,"data":{"veta":"P241","typ":"P","t":"Používejte [elektrické/ventilační/osvětlovací/…] zařízení do výbušného prostředí."}},
                   {"id":4,"data":{"veta":"EUH208","typ":"H","t":"Obsahuje <název senzibilizující látky>. Může vyvolat alergickou reakci."}}])");
  const json::value init = JSON("/api/init");
  EXPECT_EQ(init.at("h").at("H361").as_string(), std::string("Podezření na poškození plodu."));
  // Shared by every product, the list knows no sensitiser's name to put into EUH208.
  EXPECT_FALSE(init.at("h").as_object().contains("EUH208")) << json::serialize(init.at("h"));
  EXPECT_EQ(init.at("p").at("P280").as_string(), std::string("Používejte ochranné rukavice/ochranný oděv."));
  EXPECT_EQ(init.at("p").at("P241").as_string(),
            std::string("Používejte elektrické/ventilační/osvětlovací zařízení do výbušného prostředí."));
}

// The application's files are asked for again after an update of its archive;
// the API's answers are not files.
TEST_F(WebServer, ApplicationFilesAreRevalidated) {
  // no-cache lets a browser store the file but makes it ask before each use; the validators then
  // allow a short 304 answer.
  for (const char* url : {"/", "/list.html", "/api/images/a.png", "/api/html/index.html"})
    EXPECT_EQ(Get(*server, url).Header("Cache-Control"), "no-cache") << url;
  EXPECT_EQ(Get(*server, "/api/init").Header("Cache-Control"), "");
}

// A kept answer goes to every poller as the same bytes, without asking the
// store (no statement runs) and deflated once; a change still shows at once.
TEST_F(WebServer, KeptFilesAnswerSharedWithoutTheStore) {
  // Enough products for an answer that is deflated.
  std::string rows = "[";
  // The comma goes before each row but the first, and the closing bracket is added at Put, so the
  // same rows can be written again later.
  for (int i = 0; i < 40; ++i)
    rows += std::string(i ? "," : "") + R"({"id":)" + std::to_string(2000001 + i) + R"(,"data":{"prod_id":")" +
            std::to_string(i) + R"(","nazev_prod":"Produkt )" + std::to_string(i) + R"(","baleni":1,"jn":"kg"}})";
  Put(file1, rows + "]");
  const std::string url = "/api/files/2000001";
  const TWebResponse first = Get(*server, url);
  ASSERT_EQ(first.status, 200);
  // Stops the test here if the rows are too few, as the deflate checks further down would then
  // fail for the wrong reason.
  ASSERT_GE(first.Body().size(), kWebDeflateMin);
  std::atomic<int> statements{0};
  // SQLite calls this when a statement starts to run and passes the counter as context. The
  // counter is atomic because requests may run statements on other threads.
  const auto count = [](unsigned, void* context, void*, void*) {
    ++*static_cast<std::atomic<int>*>(context);
    return 0;
  };
  {
    // The connection is locked only while the trace is set; the block ends the lock before the
    // next request.
    const auto lock = state.Server->Acquire();
    sqlite3_trace_v2(state.Server->Handle(), SQLITE_TRACE_STMT, count, &statements);
  }
  const TWebResponse again = Get(*server, url);
  EXPECT_EQ(statements.load(), 0);
  // The same rows again: the write itself makes the kept answer stale, even if no value differs.
  Put(file1, rows + "]");
  // Set back after Put, so that statements run by the write are not taken for those of the new
  // build.
  statements = 0;
  EXPECT_EQ(Get(*server, url).status, 200);
  EXPECT_GT(statements.load(), 0) << "built again after a write";
  const TWebResponse kept = Get(*server, url);
  {
    const auto lock = state.Server->Acquire();
    // The trace points to a local counter, so it has to be removed before the test ends.
    sqlite3_trace_v2(state.Server->Handle(), 0, nullptr, nullptr);
  }
  // Compares pointers, not text: two separate builds with equal bytes would fail.
  EXPECT_EQ(again.shared, first.shared) << "one copy of the bytes";
  EXPECT_EQ(Get(*server, url).shared, kept.shared);
  EXPECT_EQ(again.Header("Content-Type"), "application/json; charset=UTF-8");

  const auto inflate = [](const TWebResponse& r) {
    // One megabyte is far more than these answers need; the string is cut to the unpacked length
    // afterwards.
    std::string out(1 << 20, '\0');
    uLongf size = out.size();
    const std::string_view packed = r.Body();
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                         packed.size()),
              Z_OK);
    out.resize(size);
    return out;
  };
  const std::vector<std::pair<std::string, std::string>> deflate{{"accept-encoding", "gzip, deflate"}};
  const TWebResponse packed = Get(*server, url, deflate);
  ASSERT_EQ(packed.Header("Content-Encoding"), "deflate");
  EXPECT_EQ(inflate(packed), first.Body());
  // The packed form is kept beside the plain one, so a second client that accepts deflate gets the
  // same object.
  EXPECT_EQ(Get(*server, url, deflate).shared, packed.shared) << "deflated once";
  EXPECT_EQ(std::string(Get(*server, url).Body()), first.Body()) << "the plain answer stays plain";

  Put(file1, R"([{"id":2000001,"data":{"prod_id":"1","nazev_prod":"Aceton čistý","baleni":10,"jn":"l"}}])");
  EXPECT_NE(inflate(Get(*server, url, deflate)).find("Aceton čistý"), std::string::npos);
}

// Pollers that all find their file changed wait for one build of its answer.
TEST_F(WebServer, ChangedFilesAnswerBuiltOncePerChange) {
  std::string rows = "[";
  // Ten times the rows of the test before, so a build takes longer and the requests are more
  // likely to meet in it.
  for (int i = 0; i < 400; ++i)
    rows += std::string(i ? "," : "") + R"({"id":)" + std::to_string(2000001 + i) + R"(,"data":{"prod_id":")" +
            std::to_string(i) + R"(","nazev_prod":"Produkt )" + std::to_string(i) + R"(","baleni":1,"jn":"kg"}})";
  Put(file1, rows + "]");
  const std::string url = "/api/files/2000001";
  ASSERT_EQ(Get(*server, url).status, 200);
  // Whether the requests really overlap is a matter of timing, so the race is run three times.
  for (int round = 0; round < 3; ++round) {
    Put(file1, rows + "]");
    // Each thread writes only its own element, so the vector needs no lock; it is read after the
    // joins.
    std::vector<std::shared_ptr<const TSharedBody>> bodies(12);
    std::atomic<int> ready{0};
    std::vector<std::thread> pollers;
    for (std::size_t i = 0; i < bodies.size(); ++i)
      pollers.emplace_back([&, i] {
        // A simple gate: a thread counts itself in and spins until all twelve are there, so the
        // requests start close together.
        ++ready;
        while (ready < static_cast<int>(bodies.size())) std::this_thread::yield();
        bodies[i] = Get(*server, url).shared;
      });
    for (std::thread& t : pollers) t.join();
    for (const auto& body : bodies) {
      ASSERT_NE(body, nullptr);
      // Pointer comparison again: a second build would give an equal text in another object.
      EXPECT_EQ(body, bodies.front()) << "round " << round;
    }
  }
}

// The same 12 requests at once after a change: one build of the answer.
TEST_F(WebServer, InitAndRefreshBuiltOncePerChange) {
  Write(web / "translate.json", R"(["web_msds"])");
  std::atomic<int> statements{0};
  const auto count = [](unsigned, void* context, void*, void*) {
    ++*static_cast<std::atomic<int>*>(context);
    return 0;
  };
  const auto trace = [&](bool on) {
    const auto lock = state.Server->Acquire();
    // The plus sign turns the lambda into a plain function pointer. Without it the two branches of
    // the conditional, a closure and nullptr, have no common type.
    sqlite3_trace_v2(state.Server->Handle(), on ? SQLITE_TRACE_STMT : 0, on ? +count : nullptr,
                     on ? &statements : nullptr);
  };
  // Left open inside the last name, so that different endings give "Pobočka" and "Pobočka 2" and
  // the second write really changes the data.
  const std::string company = R"([{"id":2000001,"data":{"n":"Demo Chemie"}},{"id":2000002,"data":{"n":"Pobočka)";
  for (const char* url : {"/api/init", "/api/refresh/0"}) {
    Put(ldCompany, company + R"("}}])");
    trace(true);
    statements = 0;
    // A single request after a change measures what one build costs in statements. The body is
    // copied because the response is a temporary.
    const std::string alone(Get(*server, url).Body());
    const int oneBuild = statements.load();
    ASSERT_GT(oneBuild, 0) << url;
    Put(ldCompany, company + R"( 2"}}])");
    // Reset after the write and before any thread exists, so only the twelve requests are counted.
    statements = 0;
    std::vector<std::string> bodies(12);
    std::atomic<int> ready{0};
    std::vector<std::thread> pollers;
    for (std::size_t i = 0; i < bodies.size(); ++i)
      pollers.emplace_back([&, i] {
        ++ready;
        while (ready < static_cast<int>(bodies.size())) std::this_thread::yield();
        bodies[i] = std::string(Get(*server, url).Body());
      });
    for (std::thread& t : pollers) t.join();
    // If one build takes n statements, twelve separate ones would show up here as 12 n.
    EXPECT_EQ(statements.load(), oneBuild) << url << ": one build for all twelve";
    for (const std::string& body : bodies) EXPECT_EQ(body, bodies.front()) << url;
    // Time moves on: a new time stamp, nothing built.
    statements = 0;
    // The time stamp cannot be part of what is kept: it has to be filled in when the answer is
    // sent, or a second later the old one would show.
    ++now;
    const json::value later = JSON(url);
    EXPECT_EQ(statements.load(), 0) << url;
    EXPECT_EQ(later.at("timestamp"), now.load()) << url;
    trace(false);
    EXPECT_EQ(json::parse(alone).at("status"), 200) << url;
  }
  EXPECT_EQ(JSON("/api/init").at("files").at(1).at("company"), "Pobočka 2") << "the change shows";
  // What the application asks to translate is part of what init is kept under.
  Put(ldTranslator, R"([{"id":64999,"data":{"n":"missing","t":"Chybí"}}])");
  // The translation now exists in the store, but translate.json does not ask for it yet, so it
  // must not appear.
  EXPECT_EQ(json::serialize(JSON("/api/init").at("translate")).find("missing"), std::string::npos);
  Write(web / "translate.json", R"(["web_msds","missing"])");
  // Moves the file time on by two seconds, so noticing the change does not hang on both writes
  // falling into different ticks of the file clock.
  fs::last_write_time(web / "translate.json", fs::last_write_time(web / "translate.json") + std::chrono::seconds(2));
  EXPECT_EQ(JSON("/api/init").at("translate").at("missing"), "Chybí");
}

// What the sockets' own threads answer without the workers: kept JSON
// answers of the current change and copies of unchanged files.
TEST_F(WebServer, ReadPathsAnsweredFromWhatIsKeptUntilAChange) {
  bool allowed = true;
  TWebHost host = Host();
  // Captured by reference, so the test can take the right away while the server runs.
  host.addonsAllowed = [&allowed] { return allowed; };
  // Stands in for the fetching of a document: the file is made at the first call and only found at
  // later ones.
  host.cachedFile = [](TServiceFileKind, const TServiceFileRef& ref, const std::string& folder) {
    const fs::path path = fs::path(folder) / ref.file;
    if (!fs::exists(path)) {
      fs::create_directories(folder);
      Write(path, "manual");
    }
    return path.string();
  };
  server.reset();
  server = std::make_unique<TTolvaHttpServer>(host, Options());
  ASSERT_TRUE(server->Start());
  // ServeKept returns false when it has nothing ready. The helper turns that into a default
  // response, whose status 0 the checks below read as "not kept".
  const auto kept = [&](const std::string& url) {
    TWebRequest request;
    request.url = url;
    TWebResponse answer;
    return server->ServeKept(request, answer) ? answer : TWebResponse{};
  };
  // followsTheStore marks the answers that any store write must drop. /api/addon/13 is among them
  // although it is a 404: refusals are kept as well.
  struct Case {
    const char* url;
    bool followsTheStore;
  } cases[] = {{"/", false},           {"/list.html", false},        {"/api/images/a.png", false},
               {"/api/init", true},    {"/api/refresh/0", true},     {"/api/files/2000001", true},
               {"/api/addon/13", true}, {"/api/addon/12", true}};
  // Three steps for each address: nothing kept at first, a whole request that fills the memory,
  // then the kept answer, which has to equal the whole one.
  for (const Case& c : cases) {
    EXPECT_EQ(kept(c.url).status, 0) << c.url << ": nothing kept yet";
    const TWebResponse whole = Get(*server, c.url);
    const TWebResponse fast = kept(c.url);
    EXPECT_EQ(fast.status, whole.status) << c.url;
    EXPECT_EQ(fast.Body(), whole.Body()) << c.url;
    EXPECT_EQ(fast.Header("Content-Type"), whole.Header("Content-Type")) << c.url;
    EXPECT_EQ(fast.Header("X-UA-Compatible"), "IE=edge") << c.url;
  }
  // A write to the workplace list alone drops the JSON and add-on answers together, while pages
  // and images stay.
  Put(places1, R"([{"id":2000001,"data":{"aou":"Sklad B","fa":""}}])");
  for (const Case& c : cases) EXPECT_EQ(kept(c.url).status == 0, c.followsTheStore) << c.url << " after a change";
  // Fills the memory again, so that the next check meets a kept add-on answer and not an empty
  // place.
  for (const Case& c : cases) Get(*server, c.url);
  allowed = false;
  EXPECT_EQ(kept("/api/addon/12").status, 404) << "the right is asked every time";
  // A file changed on disk is read again.
  Write(web / "list.html", "<html>list 2</html>");
  // A changed file is declined here and not sent in its old form. The whole request below reads it
  // and keeps the new copy.
  EXPECT_EQ(kept("/list.html").status, 0);
  EXPECT_EQ(Get(*server, "/list.html").Body(), "<html>list 2</html>");
  EXPECT_EQ(kept("/list.html").Body(), "<html>list 2</html>");
  fs::remove(web / "list.html");
  // For a removed file the kept copy may not be used either; the whole request then finds nothing
  // and answers 404.
  EXPECT_EQ(kept("/list.html").status, 0);
  EXPECT_EQ(Get(*server, "/list.html").status, 404);
}

// Files of the application: one copy in memory, sent with ETag and
// Last-Modified; If-None-Match decides over If-Modified-Since.
TEST_F(WebServer, FilesKeptWithTheirValidators) {
  const TWebResponse first = Get(*server, "/api/images/a.png");
  const std::string etag = first.Header("ETag"), modified = first.Header("Last-Modified");
  ASSERT_EQ(etag.size() > 2 && etag.front() == '"' && etag.back() == '"', true) << etag;
  ASSERT_FALSE(modified.empty());
  EXPECT_EQ(Get(*server, "/api/images/a.png").shared, first.shared) << "one copy of the bytes";
  // Both addresses lead to the same file, which is held once and not once per address.
  EXPECT_EQ(Get(*server, "/").shared, Get(*server, "/index.html").shared);
  // The tag matches with or without the weak mark W/, inside a list, and through "*". When
  // If-None-Match is sent and does not match, the date is not consulted: "other" with the right
  // date is still a 200. A date alone gives 304 if it fits the file and 200 if it is older.
  struct Case {
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
  } cases[] = {
      {{{"if-none-match", etag}}, 304},
      {{{"if-none-match", "W/" + etag}}, 304},
      {{{"if-none-match", "*"}}, 304},
      {{{"if-none-match", "\"other\", " + etag}}, 304},
      {{{"if-none-match", "\"other\""}}, 200},
      {{{"if-none-match", "\"other\""}, {"if-modified-since", modified}}, 200},
      {{{"if-modified-since", modified}}, 304},
      {{{"if-modified-since", "Sun, 06 Nov 1994 08:49:37 GMT"}}, 200},
  };
  for (const Case& c : cases) {
    const TWebResponse r = Get(*server, "/api/images/a.png", c.headers);
    EXPECT_EQ(r.status, c.status) << c.headers.front().second;
    // The tag also goes with a 304, so the client can go on using it.
    EXPECT_EQ(r.Header("ETag"), etag);
    EXPECT_EQ(r.Body().empty(), c.status == 304);
  }
  // Rewritten with the same size: another tag, the new bytes.
  Write(web / "api" / "images" / "a.png", "GIF");
  // "GIF" is as long as "PNG", so the size gives nothing away. The time is moved by a full second,
  // the finest step that Last-Modified can show.
  fs::last_write_time(web / "api" / "images" / "a.png",
                      fs::last_write_time(web / "api" / "images" / "a.png") + std::chrono::seconds(1));
  const TWebResponse changed = Get(*server, "/api/images/a.png", {{"if-none-match", etag}});
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.Body(), "GIF");
  EXPECT_NE(changed.Header("ETag"), etag);
}

TEST_F(WebServer, PublishingFilter) {
  // WebFile goes before WebCompany: t2000001 with company 2000002 publishes only file 2000001.
  // Both settings may be a JSON list or a bare value. With both empty both files are published,
  // but a WebFile that matches nothing publishes none.
  struct Case {
    const char* webFile;
    const char* webCompany;
    std::vector<std::int64_t> files;
  } cases[] = {
      {"", "[]", {2000001, 2000002}},
      {"", "[2000002]", {2000002}},
      {"", "2000001", {2000001}},
      {R"(["t2000001"])", "[2000002]", {2000001}},
      {"t2000002", "[]", {2000002}},
      {R"(["nothing"])", "[]", {}},
  };
  for (const auto& c : cases) {
    state.AppSetting.WebFile = c.webFile;
    state.AppSetting.WebCompany = c.webCompany;
    std::vector<std::int64_t> listed;
    // Held in a variable, because a loop over a part of a temporary answer would run over memory
    // already released.
    const json::value init = JSON("/api/init");
    for (const json::value& f : init.at("files").as_array()) listed.push_back(f.at("id").as_int64());
    EXPECT_EQ(listed, c.files) << c.webFile << " " << c.webCompany;
    std::vector<std::int64_t> refreshed;
    const json::value refresh = JSON("/api/refresh");
    for (const auto& [k, v] : refresh.at("refresh").as_object())
      refreshed.push_back(std::stoll(std::string(k)));
    EXPECT_EQ(refreshed, c.files) << c.webFile << " " << c.webCompany;
    for (std::int64_t id : {2000001, 2000002}) {
      const bool published = std::find(c.files.begin(), c.files.end(), id) != c.files.end();
      // The filter has to hold for direct requests too, not only for the lists: an unpublished id
      // gets 204 in the body even if the client knows it.
      EXPECT_EQ(JSON("/api/files/" + std::to_string(id)).at("status") == 200, published) << id;
      // Documents are 404 for an unpublished file and for file2, which has no product. Otherwise
      // the answer is another status, as the product exists and only the maker is absent.
      EXPECT_EQ(Get(*server, "/api/scard/" + std::to_string(id) + "/2000001").status == 404, !published || id == 2000002)
          << id;
    }
  }
}

TEST_F(WebServer, ForceRefreshClientClockAndIdlePause) {
  // After the start, clients are told to refresh for a while. The steps put the end between 119
  // and 121 seconds: 119000 ms is still true, 2000 ms later it is false.
  EXPECT_TRUE(JSON("/api/refresh").at("forcerefresh").as_bool());
  tick += 119000;
  EXPECT_TRUE(JSON("/api/refresh").at("forcerefresh").as_bool());
  tick += 2000;
  EXPECT_FALSE(JSON("/api/refresh").at("forcerefresh").as_bool());
  // A browser clock ahead of ours counts as now.
  JSON("/api/refresh/" + std::to_string(now.load() + 86400));
  // The stamp sent was a day (86400 s) ahead. Taken as it is, it would put off the idle pause by
  // that day.
  EXPECT_EQ(server->RestServer()->LastActivity(), now.load());
  // Idle for 59 minutes: the pull goes on; 61: it pauses; the next counted request resumes it.
  now += 59 * 60;
  // Called by hand after the clock is moved, so the test need not wait for a real timer.
  server->RestServer()->HousekeepingTimer();
  EXPECT_TRUE(pull);
  now += 2 * 60;
  server->RestServer()->HousekeepingTimer();
  EXPECT_FALSE(pull);
  JSON("/api/refresh");
  EXPECT_FALSE(pull) << "polling alone keeps nothing alive";
  JSON("/api/init");
  EXPECT_TRUE(pull);
  // The tick clock has not moved since the false above, so resuming the pull must itself have
  // started a new period of forced refreshes.
  EXPECT_TRUE(JSON("/api/refresh").at("forcerefresh").as_bool());
}

TEST_F(WebServer, WebCacheSweepByAge) {
  const fs::path cache = server->RestServer()->WebCacheFolder();
  fs::create_directories(cache / "sub");
  const auto t = fs::file_time_type::clock::now();
  Write(cache / "young.pdf", "y");
  Write(cache / "old.pdf", "o");
  // The file times are set back instead of waiting. Together they place the age limit between 55
  // and 61 seconds.
  fs::last_write_time(cache / "young.pdf", t - std::chrono::seconds(55));
  fs::last_write_time(cache / "old.pdf", t - std::chrono::seconds(61));
  server->RestServer()->ClearWebCache();
  EXPECT_TRUE(fs::exists(cache / "young.pdf"));
  EXPECT_FALSE(fs::exists(cache / "old.pdf"));
  EXPECT_TRUE(fs::exists(cache / "sub"));
}

TEST_F(WebServer, WebCacheBoundBySizeAndEmptiedAtTheStop) {
  const fs::path cache = server->RestServer()->WebCacheFolder();
  fs::create_directories(cache);
  const auto t = fs::file_time_type::clock::now();
  // Young documents over the bound (sparse: no disk is used): the oldest go first.
  const std::uintmax_t third = kWebCacheMaxBytes / 3 + 1;
  // Each file is a little over a third of the bound, so three exceed it and only two fit: of the
  // four, d0 and d1 have to go.
  for (int i = 0; i < 4; ++i) {
    const fs::path p = cache / ("d" + std::to_string(i) + ".pdf");
    Write(p, "");
    fs::resize_file(p, third);
    // The ages are 40, 39, 38 and 37 seconds with d0 the oldest. All are under the age limit, so
    // only the size can be the reason for a removal.
    fs::last_write_time(p, t - std::chrono::seconds(40 - i));
  }
  server->RestServer()->ClearWebCache();
  EXPECT_FALSE(fs::exists(cache / "d0.pdf"));
  EXPECT_FALSE(fs::exists(cache / "d1.pdf"));
  EXPECT_TRUE(fs::exists(cache / "d2.pdf"));
  EXPECT_TRUE(fs::exists(cache / "d3.pdf"));
  // Stopping empties the folder whatever the age of the files.
  server->Stop();
  EXPECT_FALSE(fs::exists(cache / "d2.pdf"));
  EXPECT_FALSE(fs::exists(cache / "d3.pdf"));
}

TEST_F(WebServer, DocumentsNeedAMakerAndAProduct) {
  // 503 means that the product was found but the host has no makeDocument; 404 means that the ids
  // are absent, unreadable or match nothing. Add-on 12 is 404 because this host does not set
  // addonsAllowed.
  struct Case {
    const char* url;
    int status;
  } cases[] = {{"/api/scard/2000001", 404},         {"/api/scard/x/y", 404},
               {"/api/scard/2000001/999", 404},     {"/api/scard/2000001/2000001", 503},
               {"/api/adr/2000001/2000001", 503},   {"/api/adr/-5/2000001", 404},
               {"/api/msds/abc", 404},              {"/api/msds/2000005", 404},
               {"/api/addon/12", 404}};
  for (const auto& c : cases) EXPECT_EQ(Get(*server, c.url).status, c.status) << c.url;
}

TEST_F(WebServer, AddOnsOnlyWithTheRight) {
  bool allowed = true;
  TWebHost host = Host();
  host.addonsAllowed = [&allowed] { return allowed; };
  // The server passes the folder with its closing slash, which is why folder + ref.file is a full
  // path.
  host.cachedFile = [this](TServiceFileKind kind, const TServiceFileRef& ref, const std::string& folder) {
    EXPECT_EQ(kind, TServiceFileKind::Addon);
    EXPECT_EQ(ref.id, 12);
    fs::create_directories(folder);
    Write(fs::path(folder) / ref.file, "manual");
    return folder + ref.file;
  };
  server.reset();
  server = std::make_unique<TTolvaHttpServer>(host, Options());
  ASSERT_TRUE(server->Start());
  EXPECT_EQ(Get(*server, "/api/addon/12").Body(), "manual");
  EXPECT_EQ(Get(*server, "/api/addon/13").status, 404) << "no product names it";
  allowed = false;
  EXPECT_EQ(Get(*server, "/api/addon/12").status, 404);
  // The product list follows the right as well, although nothing in the store has changed since
  // the right was taken away.
  EXPECT_EQ(JSON("/api/files/2000001").at("rows").at(0).at("addon"), json::array());
}

// Has no server of its own: the tests build one after the locals that its callbacks capture, so it
// is destroyed before them.
class WebServerWithMaker : public WebFixture {};

TEST_F(WebServerWithMaker, SafetyCardMadeSentAndSwept) {
  TWebHost host = Host();
  std::vector<TWebDocumentRequest> jobs;
  std::mutex jobsLock;
  host.makeDocument = [&](const TWebDocumentRequest& job) {
    std::lock_guard guard(jobsLock);
    jobs.push_back(job);
    // NoData becomes a 404. For Made, the server reads the PDF from job.pdfPath, so the file has
    // to be complete before the return.
    if (job.kind == TWebDocumentKind::ADRForm) return TWebDocumentResult::NoData;
    std::ofstream(job.pdfPath) << "%PDF-1.4";
    return TWebDocumentResult::Made;
  };
  TWebServerOptions o = Options();
  // Becomes the beginning of the PDF's file name, which is checked below.
  o.serverID = "0001";
  TTolvaHttpServer server(host, o);
  ASSERT_TRUE(server.Start());
  const TWebResponse card = Get(server, "/api/scard/2000001/2000001");
  EXPECT_EQ(card.status, 200);
  EXPECT_EQ(card.Body(), "%PDF-1.4");
  EXPECT_EQ(card.Header("Content-Type"), "application/pdf");
  EXPECT_EQ(Get(server, "/api/adr/2000001/2000001").status, 404);
  // Read without the lock, since both requests have returned and no other job is running.
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].title, "Bezpečnostní karta");
  EXPECT_EQ(jobs[0].productId, 2000001);
  EXPECT_EQ(jobs[0].table, file1);
  EXPECT_EQ(fs::path(jobs[0].pdfPath).filename().string().substr(0, 4), "0001");
  // The made documents lie in a folder that only the account of the server can open.
  EXPECT_EQ((fs::status(server.RestServer()->WebCacheFolder()).permissions() & fs::perms::all), fs::perms::owner_all);
}

// ---------------------------------------------------------------- register files

TEST_F(WebServerWithMaker, OpeningsOneAtATimeAndRetriedAfterAPause) {
  Put(ldFiles, R"([{"id":2000003,"data":{"filename":"t2000003","name":"Nový","no":2000001}},
                   {"id":2000004,"data":{"filename":"t2000004","name":"Vadný","no":2000001}}])");
  std::atomic<int> inside{0}, overlaps{0}, attempts4{0};
  TWebHost host = Host();
  // The counter inside goes above 1 only if a second opening begins before the first has ended;
  // the yield gives other threads the chance to try. An ldNone result, as for 2000004, means that
  // the opening failed.
  host.openFile = [&](std::int64_t id) {
    if (++inside > 1) ++overlaps;
    std::this_thread::yield();
    LoadData ld = ldNone;
    if (id == 2000003) ld = reg.AddTable(LdTable(2), 2000003);
    if (id == 2000004) ++attempts4;
    --inside;
    return ld;
  };
  TTolvaHttpServer server(host, Options());
  ASSERT_TRUE(server.Start());
  std::vector<std::thread> threads;
  // Threads 1 and 3 ask for the file that opens, 0 and 2 for the one that fails, so each id is
  // asked for twice.
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { server.RestServer()->GetFileData(i % 2 ? 2000003 : 2000004); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps, 0);
  EXPECT_EQ(server.RestServer()->GetFileData(2000003), LdTable(2)) << "opened once, then found";
  // Two threads asked, but the tick clock stood still, so the second request fell within the pause
  // after the first failure.
  EXPECT_EQ(attempts4, 1) << "a failed opening waits for its pause";
  // One millisecond past the pause, so the next request may try again.
  tick += kFileRetryPauseMs + 1;
  EXPECT_EQ(server.RestServer()->GetFileData(2000004), ldNone);
  EXPECT_EQ(attempts4, 2);
}

// ---------------------------------------------------------------- browser application

// A zip archive with the entries (name, content).
std::string MakeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int error = 0;
  // Truncating lets a test write a new archive over the old one under the same path.
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, content] : entries) {
    // The 0 means that libzip does not take over the buffer. The content is read only at
    // zip_close, so the entries must live until then; they belong to the caller.
    zip_source_t* s = zip_source_buffer(z, content.data(), content.size(), 0);
    zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
  }
  zip_close(z);
  return path.string();
}

TEST_F(WebServerWithMaker, ASlowApplicationDownloadDoesNotHoldTheStart) {
  const fs::path zips = fs::path(tmp.path()) / "zips";
  fs::create_directories(zips);
  const std::string archive = MakeZip(zips / "webapi.zip", {{"index.html", "newer"}});
  std::mutex lock;
  std::condition_variable released;
  bool release = false;
  std::atomic<bool> fetched{false};
  TWebHost host = Host();
  // No version counts as current, so the start has to fetch the archive.
  host.webAppCurrent = [](const std::string&) { return false; };
  host.templateFile = [&](const std::string&, const std::string&, const std::string&) {
    std::unique_lock guard(lock);
    // The condition also covers a release that comes before the wait begins, and the 20 seconds
    // keep a failed test from hanging.
    released.wait_for(guard, std::chrono::seconds(20), [&] { return release; });
    fetched = true;
    return archive;
  };
  TTolvaHttpServer server(host, Options());
  ASSERT_TRUE(server.Start());
  // If Start waited for the callback, it would sit out the 20 seconds and fetched would be true
  // here.
  EXPECT_FALSE(fetched) << "the start waited for the download";
  EXPECT_EQ(Get(server, "/index.html").Body(), "<html>start</html>") << "the application in place is served";
  {
    std::lock_guard guard(lock);
    release = true;
  }
  released.notify_all();
  std::string page;
  // Polls for up to 200 times 50 ms, ten seconds in all, and stops as soon as the new page shows.
  for (int i = 0; i < 200 && page != "newer"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    page = std::string(Get(server, "/index.html").Body());
  }
  EXPECT_EQ(page, "newer") << "the newer application arrives after the start";
  server.Stop();
}

TEST_F(WebServerWithMaker, BrowserApplicationUnpackedFromEitherLayout) {
  const fs::path zips = fs::path(tmp.path()) / "zips";
  fs::create_directories(zips);
  std::string archive;
  int fetches = 0;
  TWebHost host = Host();
  std::string current;
  host.webAppCurrent = [&](const std::string& hash) { return hash == current; };
  host.templateFile = [&](const std::string& name, const std::string&, const std::string&) {
    ++fetches;
    EXPECT_EQ(name, "webapi.zip");
    return archive;
  };
  TTolvaHttpServer server(host, Options());
  // An archive may hold the files in a webapi folder or directly at the top. In the first layout,
  // entries beside that folder, here stray.txt, are not unpacked.
  struct Case {
    std::vector<std::pair<std::string, std::string>> entries;
    const char* page;
  } cases[] = {
      {{{"webapi/index.html", "folder layout"}, {"webapi/api/css/a.css", "css"}, {"stray.txt", "x"}}, "folder layout"},
      {{{"index.html", "flat layout"}, {"api/css/a.css", "css"}}, "flat layout"},
  };
  for (const auto& c : cases) {
    archive = MakeZip(zips / "webapi.zip", c.entries);
    fs::remove(web / ".hash");
    // Called directly on a server that is not started, so the unpacking is finished on return and
    // the folder can be examined.
    server.UpdateWebApp();
    std::ifstream in(web / "index.html");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, c.page);
    EXPECT_TRUE(fs::exists(web / "api" / "css" / "a.css"));
    EXPECT_FALSE(fs::exists(fs::path(tmp.path()) / "data" / "stray.txt"));
    std::ifstream h(web / ".hash");
    std::string hash((std::istreambuf_iterator<char>(h)), {});
    // The file records the MD5 of the archive as 32 hex digits, the value that webAppCurrent is
    // later asked about.
    EXPECT_EQ(hash, FileOrTextMD5(archive));
    EXPECT_EQ(hash.size(), 32u);
    EXPECT_EQ((fs::status(web).permissions() & fs::perms::all), fs::perms::owner_all);
    // Folders made on the way to a file are private too.
    for (const fs::path& folder : {web / "api", web / "api" / "css"})
      EXPECT_EQ((fs::status(folder).permissions() & fs::perms::all), fs::perms::owner_all) << folder;
  }
  // The template table lists the unpacked hash: nothing is fetched.
  current = FileOrTextMD5(archive);
  const int before = fetches;
  server.UpdateWebApp();
  EXPECT_EQ(fetches, before);
  // An archive with an entry outside the folder is refused whole; the application stays.
  current.clear();
  for (const char* evil : {"../evil.html", "webapi/../../evil.html", "/tmp/evil.html"}) {
    // The archive also has a harmless index.html in front. If entries were put in place one by
    // one, the page would already read "evil" when the bad entry is met.
    archive = MakeZip(zips / "evil.zip", {{"index.html", "evil"}, {evil, "x"}});
    EXPECT_THROW(server.UpdateWebApp(), ETolvaException) << evil;
    std::ifstream in(web / "index.html");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "flat layout") << evil;
    EXPECT_FALSE(fs::exists(fs::path(tmp.path()) / "evil.html"));
  }
  // No archive to be had: a start keeps the application in place.
  archive.clear();
  // An empty path from templateFile does not make the start fail.
  EXPECT_TRUE(server.Start());
  EXPECT_EQ(Get(server, "/").Body(), "flat layout");
}

TEST(WebAddresses, BaseURL) {
  TWebServerOptions o;
  o.bindAddress = "127.0.0.1";
  o.port = "8080";
  EXPECT_EQ(TTolvaHttpServer(TWebHost{}, o).GetBaseURL(), "http://127.0.0.1:8080/");
  // This address means all interfaces and cannot be opened by a client, so the base URL has to
  // name the host's own address instead.
  o.bindAddress = "0.0.0.0";
  const std::string host = TTolvaHttpServer::GetHostAddress();
  EXPECT_NE(host, "127.0.0.1");
  EXPECT_EQ(TTolvaHttpServer(TWebHost{}, o).GetBaseURL(), "http://" + host + ":8080/");
}

}  // namespace
