// The legislation browser's text work: a law page rewritten (golden), its
// content menu, the targets of links (row IDs are digits only), links made
// absolute, the page history, and the web progress.
#include <gtest/gtest.h>

#include <map>

#include "screens/legislation/html_nodes.h"
#include "screens/legislation/law_text.h"

namespace {

// Two laws held: 258/2000 (row 2) and 1272/2008 (row 3).
std::string FindHeldLaw(const std::string& lid) {
  // Keys are written number/year, the form LinkTarget must build from a path that has them the
  // other way round: "2000-258" is looked up as "258/2000".
  static const std::map<std::string, std::string> held = {{"258/2000", "2"}, {"1272/2008", "3"}};
  const auto it = held.find(lid);
  // An empty string means the law is not held. The rewrite then drops the link, and LinkTarget
  // reports the designation as missing.
  return it == held.end() ? std::string() : it->second;
}

// The paragraph holds one link of each kind: a row ID, a path to a held law, a path to a law not
// held, and an ID that is not a number. The logo and the menu block stand before it because both
// must be gone from the rewritten page.
constexpr const char* kLawPage =
    "<html><head><meta name=\"version\" content=\"2026-03-01\"><title>350/2011</title></head>"
    "<body><a class=\"logo\" href=\"#top\"><img src=\"logo.png\"></a>"
    "<div class=\"menuleftcontent\"><ul><li><a href=\"#top\">Nahoru</a></li></ul>"
    "<li class=\"CASTM\"><a href=\"#c1\" onclick=\"showPart(1)\">Část první &amp; obecná</a></li>"
    "<div class=\"submenu\" id=\"1\"><ul><li><a href=\"#p1\">§ 1 Předmět</a></li><li><a href=\"#p2\">§ 2 Pojmy</a></li></ul></div>"
    "<li class=\"CASTM\"><a href=\"#c2\">Část druhá</a></li>"
    "</div>"
    "<p>Viz <a class=\"tolvalink\" href=\"?id=3\">CLP</a>, <a class=\"tolvalink\" href=\"about:/cs/2000-258#p5\">258</a>"
    " a <a class=\"REF_DEL\" href=\"about:/cs/2001-185\">zákon <b>185</b>/2001</a>; <a class=\"tolvalink\" href=\"?id=../x\">x</a>.</p>"
    "</body></html>";

TEST(LawText, RewriteLawTextGolden) {
  int steps = 0;
  // The style goes in just before the closing head tag. The first two links resolve and stay as
  // they were; the other two become plain spans, and the inner bold markup of the third survives
  // because only the anchor's own tags are replaced.
  const TLawRewrite r = RewriteLawText(kLawPage, "p{color:red}", FindHeldLaw, [&steps] { ++steps; });
  EXPECT_EQ(r.html,
            "<html><head><meta name=\"version\" content=\"2026-03-01\"><title>350/2011</title><style>p{color:red}</style></head>"
            "<body>"
            "<p>Viz <a class=\"tolvalink\" href=\"?id=3\">CLP</a>, <a class=\"tolvalink\" href=\"about:/cs/2000-258#p5\">258</a>"
            " a <span>zákon <b>185</b>/2001</span>; <span>x</span>.</p>"
            "</body></html>");
  EXPECT_EQ(steps, 1);  // four links: the first of every ten
  // Two headings and two sub-entries give four lines. The "#top" entry in the same block gives
  // none. The assertion stops the test before the indexing below could run past the end.
  ASSERT_EQ(r.menuLines.size(), 4u);
  // The number after M ties a heading to its submenu, here 1. The second heading has neither a
  // showPart call nor a submenu and gets M999.
  EXPECT_EQ(r.menuLines[0], "<li class=\"CASTM\"><a href=\"#c1\" onclick=\"showPart(1)\">Část první &amp; obecná</a></li><menuid>M1</menuid>");
  // A sub-entry carries its submenu's number without the M, which is how BuildMenuItems tells the
  // two levels apart. The list tag opened before the first entry stays on its line.
  EXPECT_EQ(r.menuLines[1], "<ul><li><a href=\"#p1\">§ 1 Předmět</a><menuid>1</menuid>");
  EXPECT_EQ(r.menuLines[3], "<li class=\"CASTM\"><a href=\"#c2\">Část druhá</a></li><menuid>M999</menuid>");

  // This feeds the lines straight from the rewrite, so the marker format written by one function
  // and read by the other is checked together. M1 reads as level 0, number 1; a bare 1 reads as
  // level 1, number 1.
  const TMenuItems menu = BuildMenuItems(r.menuLines);
  ASSERT_EQ(menu.size(), 4u);
  const struct {
    int level, number;
    // Captions keep their entities, so "&amp;" is expected here and not a bare ampersand.
    const char *caption, *link;
  } expected[] = {{0, 1, "Část první &amp; obecná", "#c1"},
                  {1, 1, "§ 1 Předmět", "#p1"},
                  {1, 1, "§ 2 Pojmy", "#p2"},
                  {0, 999, "Část druhá", "#c2"}};
  for (std::size_t i = 0; i < menu.size(); ++i) {
    EXPECT_EQ(menu[i].level, expected[i].level) << i;
    EXPECT_EQ(menu[i].menuNumber, expected[i].number) << i;
    EXPECT_EQ(menu[i].caption, expected[i].caption) << i;
    EXPECT_EQ(menu[i].link, expected[i].link) << i;
  }
}

TEST(LawText, PageWithoutMenuHeadOrLinksIsKept) {
  // With no head there is nowhere to put the style, so the "x" must not appear in the result. The
  // step callback is left out here, which the signature allows.
  const TLawRewrite r = RewriteLawText("<p>text</p>", "x", FindHeldLaw);
  EXPECT_EQ(r.html, "<p>text</p>");
  EXPECT_TRUE(r.menuLines.empty());
}

TEST(LawText, MenuLinesOfTopAndBottomAndNumbersThatDoNotRead) {
  // Entries that only jump to the top or bottom of the page are dropped. A marker whose number
  // cannot be read does not lose its entry: "Mab" yields the number -1 and the caption and link
  // still stand.
  const TMenuItems menu = BuildMenuItems({"<li><a href=\"#top\">Nahoru</a></li><menuid>M1</menuid>",
                                          "<li><a href=\"#bottom\">Konec</a></li><menuid>M1</menuid>",
                                          "<li><a href=\"#x\">X</a></li><menuid>Mab</menuid>"});
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].menuNumber, -1);
  EXPECT_EQ(menu[0].caption, "X");
}

TEST(LawText, LinkTargets) {
  // At most one of the two results is filled: id when a row is known, missing when the link names
  // a law that is not held. Both stay empty when the link names nothing usable.
  const struct {
    const char* link;
    const char *id, *missing;
  } cases[] = {
      {"file:///tmp/page.html?id=1234", "1234", ""},
      {"?id=3", "3", ""},
      {"?id=../x", "", ""},           // only digits name a row (and a cached file)
      {"?id=12/../../etc", "", ""},
      {"?id=", "", ""},
      {"?id=1 OR 1", "", ""},
      {"about:/cs/2000-258#p5", "2", ""},
      {"about:/cs/2008-1272", "3", ""},
      {"about:/cs/2001-185", "", "185/2001"},
      {"/cs/2001-185/", "", "185/2001"},
      {"about:/cs/zakon", "", ""},    // one part names nothing
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // For "about:/cs/2000-258#p5" the fragment is ignored, the last part is turned into 258/2000,
    // and the lookup answers row 2. For 2001-185 the lookup answers nothing, so 185/2001 comes
    // back as missing.
    const TLinkTarget t = LinkTarget(c.link, FindHeldLaw);
    EXPECT_EQ(t.id, c.id) << c.link;
    EXPECT_EQ(t.missing, c.missing) << c.link;
  }
}

TEST(LawText, ResolveLinks) {
  // Only the scheme, host and port of the page are kept, so its path and query play no part:
  // "./abc" on "/cs/x" gives "/abc" at the root. A link that is already absolute passes through,
  // and an empty one stays empty.
  const struct {
    const char *link, *page, *resolved;
  } cases[] = {
      {"/abc", "https://site.example/cs/x?y=1", "https://site.example/abc"},
      {"./abc", "https://site.example/cs/x", "https://site.example/abc"},
      {"../abc", "http://site.example:8080/a/b", "http://site.example:8080/abc"},
      {"about:/abc", "https://site.example/x", "https://site.example/abc"},
      {"https://other.example/p", "https://site.example/x", "https://other.example/p"},
      {"/abc", "12", "/abc"},  // a law page is no web address: unchanged
      {"", "https://site.example/x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveLink(c.link, c.page), c.resolved) << c.link << " on " << c.page;
}

TEST(LawText, WebPageKeepsItsLawTextAndMenu) {
  // The law text sits one level down in another div, so it has to be found by its id and not by
  // its place. The image and the handler outside it must vanish with the rest of the body.
  const std::string page =
      "<html><head><title>Law &amp; order</title></head><body><div class=a><div id=\"text\"><p>Law</p></div></div>"
      "<ul><li>consolidated version <a href=\"/v1\">v1</a><a href=\"/v2\">v2</a></li></ul>"
      "<img src=\"/pic.png\"><a onclick=\"return false\">x</a></body></html>";
  // The new body is built from the page's title as a heading and the inner markup of the text
  // element. The title's entity is carried over as it stands, not escaped a second time.
  const TLawRewrite r = RewriteWebPage(page, "https://site.example/doc");
  EXPECT_EQ(r.html,
            "<html><head><title>Law &amp; order</title></head><body><div id=Result style=\"width:98%;margin=10\">"
            "<h2>Law &amp; order</h2><p>Law</p></div></body></html>");
  // The two version links are the second and third lines, after one line that precedes them. Their
  // addresses are made absolute because the menu is used apart from the page.
  ASSERT_EQ(r.menuLines.size(), 3u);
  EXPECT_EQ(r.menuLines[1], "<li class=\"\"><a href=\"https://site.example/v1\">v1</a></li><menuid>M1</menuid>");
  // Without the law text the body stays, its images absolute and handlers let through.
  const TLawRewrite kept = RewriteWebPage("<html><body><img src=\"/pic.png\"><a onclick=\"return false\">x</a></body></html>",
                                          "https://site.example/doc");
  EXPECT_EQ(kept.html, "<html><body><img src=\"https://site.example/pic.png\"><a onclick=\"return true\">x</a></body></html>");
  // A page without a body gives an empty string, which a caller can tell apart from a rewritten
  // page.
  EXPECT_TRUE(RewriteWebPage("<p>no body</p>", "https://site.example/").html.empty());
}

TEST(LawText, NotFoundPageEscapesTheDesignation) {
  // The designation can come from a link's text, so it is escaped before it is put into the
  // markup; the second case would otherwise become a live script element.
  EXPECT_EQ(NotFoundPage("185/2001"), "<html><br>Chyba 404<br><br>185/2001 nenalezeno</html>");
  EXPECT_EQ(NotFoundPage("<script>x</script>"), "<html><br>Chyba 404<br><br>&lt;script&gt;x&lt;/script&gt; nenalezeno</html>");
  EXPECT_TRUE(HasFileStamp("<meta content=\"2026-03-01\">", "2026-03-01"));
  EXPECT_FALSE(HasFileStamp("<meta content=\"2026-02-01\">", "2026-03-01"));
}

TEST(LawText, WebProgressNeverDividesByZero) {
  const struct {
    // With p at 0 the result counts up from the last value, 5 to 6, and stops at 99. With p above
    // 0 and no usable m it is 1. Otherwise it is p over m in percent, kept between 1 and 99: 5 of
    // 10 gives 50 and 2000 of 1000 gives 99.
    std::int64_t p, m;
    int current, percent;
  } cases[] = {{0, 0, 5, 6}, {50, 0, 5, 1}, {50, -3, 5, 1}, {5, 10, 1, 50}, {1, 99, 1, 1},
               {500, 1000, 1, 50}, {2000, 1000, 1, 99}, {0, 1000, 100, 99}};
  for (const auto& c : cases)
    EXPECT_EQ(WebProgressPercent(c.p, c.m, c.current), c.percent) << c.p << "/" << c.m;
}

TEST(LawText, BrowseHistory) {
  TBrowseHistory h;
  // The state tells which way one can move: 3 neither, 2 back only, 1 both ways, 0 forward only.
  // One entry still counts as 3, since there is nowhere to go.
  EXPECT_EQ(h.State(), 3);
  EXPECT_EQ(h.Step(-1), "");
  h.Add("1");
  EXPECT_EQ(h.State(), 3);
  h.Add("2");
  h.Add(std::string(kNotFoundMarker));
  h.Add("https://site.example/x");
  EXPECT_EQ(h.State(), 2);
  // A step past either end answers an empty string and leaves the position where it was, which the
  // next check proves.
  EXPECT_EQ(h.Step(1), "");  // nothing after the last
  EXPECT_EQ(h.Position(), 3);
  EXPECT_EQ(h.Step(-1), kNotFoundMarker);
  EXPECT_EQ(h.State(), 1);
  EXPECT_TRUE(h.Jump("1"));
  EXPECT_EQ(h.State(), 0);
  // A jump to an entry that is not in the history fails without moving.
  EXPECT_FALSE(h.Jump("9"));
  EXPECT_EQ(h.Position(), 0);
  // The first lookup names web addresses and the second names law rows. When neither knows an
  // entry, its own text becomes the caption.
  const auto captions = BrowseHistoryCaptions(
      h, [](const std::string& url) { return url == "https://site.example/x" ? std::optional<std::string>("Web") : std::nullopt; },
      [](const std::string& id) { return id == "1" ? std::optional<std::string>("350/2011") : std::nullopt; });
  ASSERT_EQ(captions.size(), 3u);  // the marker is left out
  EXPECT_EQ(captions[0].caption, "350/2011");
  EXPECT_EQ(captions[1].caption, "2");  // no row: the entry itself
  EXPECT_EQ(captions[2].caption, "Web");
}

TEST(HtmlNodes, SelectorsAndOffsets) {
  // One id is quoted and one is not, and one class attribute holds two names, so the selectors
  // below cover these spellings together.
  const THtmlNodes nodes("<div><p id=\"text\">a<br>b</p></div><div class=\"x y\"><span id=text>c</span></div>"
                         "<script>if (a<b) {}</script><!-- <p> -->");
  // Both children with that id are found, the paragraph and the span, so Select does not stop at
  // the first match of an id.
  EXPECT_EQ(nodes.Select("div > #text").size(), 2u);
  EXPECT_EQ(nodes.InnerHtml(nodes.First("p#text")), "a<br>b");
  // First answers a node's index, so two selectors that reach the same span compare equal; -1
  // means no match.
  EXPECT_EQ(nodes.First("div.y span"), nodes.First("span"));
  EXPECT_EQ(nodes.Select("p").size(), 1u);  // none inside the script or the comment
  EXPECT_EQ(nodes.InnerText(nodes.First("div")), "ab");
  EXPECT_EQ(nodes.First("div.z"), -1);
}

}  // namespace
