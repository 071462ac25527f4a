// What the legislation browser does to texts before it shows them: a law
// text of the data service gets the program's stylesheet, loses its logo,
// its left menu (which becomes the page's content menu) and the links to
// laws the register does not hold; a page of the outside legislation site
// keeps only its law text. Links name laws by row ID or by number and year.
// No widgets: any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One entry of a page's content menu.
struct TWebMenuItem {
  int level = 0;        // 0 a top entry, 1 a sub-entry
  int menuNumber = -1;  // -1 when not a number
  std::string caption;  // as written in the page (markup possible)
  std::string link;
};
using TMenuItems = std::vector<TWebMenuItem>;

// Menu lines (an item's HTML + "<menuid>…</menuid>") to entries; lines with
// "#top" or "#bottom" are left out.
TMenuItems BuildMenuItems(const std::vector<std::string>& lines);

// The row ID of the law with a designation ("258/2000"); empty when none.
using TFindLawByLid = std::function<std::string(const std::string& lid)>;

struct TLinkTarget {
  std::string id;       // the row ID as decimal digits; empty when the link names no held law
  std::string missing;  // "258/2000" when the link names a law the register does not hold
};
// The law a link names: "…id=1234" by row ID (digits only, anything else
// names nothing), else ".../2000-258#p5" by number and year.
TLinkTarget LinkTarget(std::string_view link, const TFindLawByLid& find);

// A link relative to the host of a web page made absolute; other links, and
// any link on a page that is not a web address, unchanged.
std::string ResolveLink(std::string_view link, std::string_view pageAddress);
// An address of the outside site (contains "http"); any other names a row.
bool IsWebAddress(std::string_view address);

struct TLawRewrite {
  std::string html;
  std::vector<std::string> menuLines;
};
// Percent steps while the links are checked (every tenth link).
using TRewriteProgress = std::function<void()>;
// The law text with the stylesheet, without the logo and the left menu, and
// with links to laws that are not held turned into plain text.
TLawRewrite RewriteLawText(const std::string& text, const std::string& stylesheet, const TFindLawByLid& find,
                           const TRewriteProgress& progress = {});

// An outside page reduced to its law text under a heading; its images made
// absolute; empty html when the page has no body.
TLawRewrite RewriteWebPage(const std::string& documentHtml, const std::string& pageUrl);

// The inner text of the page's first "title" element; empty without one.
std::string WebPageTitle(const std::string& documentHtml);

// Whether a cached law text carries the row's file stamp (content="<stamp>").
bool HasFileStamp(std::string_view text, std::string_view stamp);

// The 404 page for a designation (escaped).
std::string NotFoundPage(std::string_view designation);
inline constexpr std::string_view kNotFoundMarker = "Error 404 (Nenalezeno)";

// The percent shown for web progress p of maximum m after the current one;
// never divides by zero.
int WebProgressPercent(std::int64_t p, std::int64_t m, int current);

// The addresses shown in one page, in order, and the position in them.
class TBrowseHistory {
 public:
  void Add(const std::string& address);
  // One step back (-1) or forward (+1) when that entry exists; the entry, else empty.
  std::string Step(int direction);
  // To the first equal entry; false when there is none.
  bool Jump(const std::string& address);
  // 3 fewer than two entries, 0 at the first, 2 at the last, else 1.
  int State() const;
  const std::vector<std::string>& Entries() const { return entries_; }
  int Position() const { return position_; }
  void Clear();

 private:
  std::vector<std::string> entries_;
  int position_ = -1;
};

struct THistoryCaption {
  std::string entry, caption;
};
// The history menu's captions, without the 404 marker: a web address shows
// the name of the row with that "url", a row ID its designation; the entry itself otherwise.
std::vector<THistoryCaption> BrowseHistoryCaptions(
    const TBrowseHistory& history, const std::function<std::optional<std::string>(const std::string& url)>& nameOfUrl,
    const std::function<std::optional<std::string>(const std::string& id)>& lidOfId);
