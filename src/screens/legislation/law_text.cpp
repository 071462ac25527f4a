// Rewrites work on offsets found in the unchanged input and apply their
// edits in one pass, so a law text of some megabytes with thousands of links
// is rewritten in linear time.
#include "screens/legislation/law_text.h"

#include <algorithm>
#include <charconv>

#include "foundation/html_text.h"
#include "foundation/text_editing.h"
#include "screens/legislation/html_nodes.h"

namespace {

// A half-open range of offsets into the unchanged input. An empty replacement deletes the range.
struct TLawEdit {
  std::size_t begin, end;
  std::string replacement;
};

// The edits applied in text order; an edit inside an earlier one is dropped
// (a link inside the removed menu goes with the menu).
std::string ApplyLawEdits(const std::string& text, std::vector<TLawEdit> edits) {
  // The sort is stable, so of two edits with the same begin the one pushed first stays first and
  // the later one is dropped below, provided the first covers at least one character.
  std::stable_sort(edits.begin(), edits.end(), [](const TLawEdit& a, const TLawEdit& b) { return a.begin < b.begin; });
  std::string out;
  out.reserve(text.size() + 4096);
  std::size_t at = 0;
  for (const TLawEdit& e : edits) {
    // Edits 1-3 "X" and 2-4 "Y" on "abcdef": the first gives "aX" and moves at to 3, the second
    // begins at 2 and is skipped, and the tail "def" makes "aXdef".
    if (e.begin < at) continue;
    out.append(text, at, e.begin - at);
    out += e.replacement;
    at = e.end;
  }
  out.append(text, at, std::string::npos);
  return out;
}

// Gives an empty string when from is not found, but the whole rest of the text when only to is
// missing, so an unclosed attribute or tag still yields its value.
std::string Between(std::string_view text, std::string_view from, std::string_view to) {
  const std::size_t a = text.find(from);
  if (a == std::string_view::npos) return {};
  const std::size_t start = a + from.size();
  const std::size_t b = text.find(to, start);
  return std::string(text.substr(start, b == std::string_view::npos ? std::string_view::npos : b - start));
}

bool AllDigits(std::string_view s) {
  // The limit of 18 digits keeps every accepted number within a signed 64-bit integer, whose
  // largest value has 19 digits. An empty string is no number.
  return !s.empty() && s.size() <= 18 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool InsideNode(const THtmlNodes& nodes, int index, int ancestor) {
  // Climbs the parent links until the root's -1. The walk starts at the parent, so a node does not
  // count as inside itself.
  for (int up = nodes.Node(index).parent; up >= 0; up = nodes.Node(up).parent)
    if (up == ancestor) return true;
  return false;
}

}  // namespace

TMenuItems BuildMenuItems(const std::vector<std::string>& lines) {
  TMenuItems items;
  for (const std::string& line : lines) {
    if (line.find("#top") != std::string::npos || line.find("#bottom") != std::string::npos) continue;
    TWebMenuItem item;
    item.level = line.find("CASTM") != std::string::npos ? 0 : 1;
    // The number written by RewriteLawText or RewriteWebPage: "M12" becomes "12" and then 12. It
    // later ties sub-entries to their top entry, so both must carry the same number.
    std::string number = Between(line, "<menuid>", "</menuid>");
    std::erase(number, 'M');
    int n = -1;
    const auto [end, err] = std::from_chars(number.data(), number.data() + number.size(), n);
    // The whole text must be consumed. "12a", an empty text and a number too large for int all
    // give -1.
    item.menuNumber = err == std::errc() && end == number.data() + number.size() ? n : -1;
    item.link = Between(line, "href=\"", "\"");
    const std::size_t afterLink = line.find(item.link + "\"");
    if (afterLink != std::string::npos) {
      // The search starts behind the link's closing quote, so a ">" inside the address does not
      // end the tag early. The caption runs from there to "</a", or to the line's end without one.
      const std::size_t gt = line.find('>', afterLink + item.link.size() + 1);
      if (gt != std::string::npos) {
        const std::size_t close = line.find("</a", gt + 1);
        item.caption = line.substr(gt + 1, close == std::string::npos ? std::string::npos : close - gt - 1);
      }
    }
    if (!item.caption.empty() && item.caption.front() == '"') item.caption.erase(0, 1);
    items.push_back(std::move(item));
  }
  return items;
}

TLinkTarget LinkTarget(std::string_view link, const TFindLawByLid& find) {
  TLinkTarget target;
  // A link with "id=" is settled here alone: when digits do not follow, both fields stay empty and
  // the number and year are not tried.
  if (const std::size_t at = link.find("id="); at != std::string_view::npos) {
    // Only a row ID: the ID names a cached file, so nothing else may come through.
    const std::string_view id = link.substr(at + 3);
    if (AllDigits(id)) target.id = std::string(id);
    return target;
  }
  std::string text(link);
  // "about:/2000-258#p5" loses its prefix and outer slashes here, then everything up to the last
  // slash and from "#" on. "2000-258" remains and is asked for as "258/2000".
  for (std::size_t a = text.find("about:"); a != std::string::npos; a = text.find("about:")) text.erase(a, 6);
  const std::size_t first = text.find_first_not_of('/');
  if (first == std::string::npos) return target;
  text = text.substr(first, text.find_last_not_of('/') - first + 1);
  if (const std::size_t slash = text.rfind('/'); slash != std::string::npos) text.erase(0, slash + 1);
  if (const std::size_t hash = text.find('#'); hash != std::string::npos) text.erase(hash);
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) return target;
  const std::string p0 = text.substr(0, dash);
  const std::size_t dash2 = text.find('-', dash + 1);
  // Only the part between the first and second dash counts, so "2000-258-3" also gives "258".
  const std::string p1 = text.substr(dash + 1, dash2 == std::string::npos ? std::string::npos : dash2 - dash - 1);
  const std::string bySlash = p1 + "/" + p0;
  std::string id = find ? find(bySlash) : std::string();
  // The register is asked a second time with a dash, "258-2000". The missing field still gets the
  // form with the slash.
  if (id.empty() && find) id = find(p1 + "-" + p0);
  // An answer that is not purely digits counts as not held, as does an empty find function.
  if (AllDigits(id)) target.id = id;
  else target.missing = bySlash;
  return target;
}

bool IsWebAddress(std::string_view address) { return address.find("http") != std::string_view::npos; }

std::string ResolveLink(std::string_view link, std::string_view pageAddress) {
  if (!IsWebAddress(pageAddress) || link.empty()) return std::string(link);
  std::string text(link);
  // The longer word goes first; the other way round, removing "about" would leave a stray colon at
  // the front.
  for (std::string_view word : {std::string_view("about:"), std::string_view("about")})
    for (std::size_t a = text.find(word); a != std::string::npos; a = text.find(word)) text.erase(a, word.size());
  if (text.empty() || (text.front() != '.' && text.front() != '/')) return text;
  // All leading dots and slashes go, so "../img/a.png" and "/img/a.png" both become "/img/a.png"
  // directly under the host.
  const std::size_t rest = text.find_first_not_of("./");
  const std::size_t schemeEnd = pageAddress.find("://");
  if (schemeEnd == std::string_view::npos) return text;
  // The search starts behind the three characters of "://", or its own slashes would end the host.
  // With nothing after the host, hostEnd is npos and the whole address is the origin.
  const std::size_t hostEnd = pageAddress.find_first_of("/?#", schemeEnd + 3);
  const std::string_view origin = pageAddress.substr(0, hostEnd);
  return std::string(origin) + "/" + (rest == std::string::npos ? std::string() : text.substr(rest));
}

TLawRewrite RewriteLawText(const std::string& text, const std::string& stylesheet, const TFindLawByLid& find,
                           const TRewriteProgress& progress) {
  TLawRewrite result;
  // The tree's offsets refer to text, which must stay unchanged until ApplyLawEdits has run. The
  // edits can therefore be collected in any order.
  const THtmlNodes nodes(text);
  std::vector<TLawEdit> edits;
  if (const std::size_t head = text.find("</head>"); head != std::string::npos)
    edits.push_back({head, head + 7, "<style>" + stylesheet + "</style></head>"});
  const std::vector<int> links = nodes.Select("a.tolvalink,a.REF_DEL");
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (i % 10 == 0 && progress) progress();
    const int a = links[i];
    // A link is kept only when it leads to a row ID. Otherwise the element becomes a span around
    // its own inner HTML, so the words stay readable but can't be clicked.
    if (!LinkTarget(nodes.Attribute(a, "href"), find).id.empty()) continue;
    const THtmlNode& n = nodes.Node(a);
    edits.push_back({n.outerBegin, n.outerEnd, "<span>" + std::string(nodes.InnerHtml(a)) + "</span>"});
  }
  if (const int logo = nodes.First("a.logo"); logo >= 0)
    edits.push_back({nodes.Node(logo).outerBegin, nodes.Node(logo).outerEnd, {}});
  if (const int menu = nodes.First("div.menuleftcontent"); menu >= 0) {
    // The menu's lines are still read from the tree after this, since the removal is only noted
    // here and the text itself has not changed.
    edits.push_back({nodes.Node(menu).outerBegin, nodes.Node(menu).outerEnd, {}});
    for (int e : nodes.Select("div.submenu,li.CASTM")) {
      if (!InsideNode(nodes, e, menu)) continue;
      if (nodes.Attribute(e, "class").find("submenu") != std::string::npos) {
        const std::string inner(nodes.InnerHtml(e));
        const std::string id = nodes.Attribute(e, "id");
        std::size_t start = 0;
        // Cuts the submenu at each "</li>": "<li>A</li><li>B</li>" gives "<li>A", "<li>B" and an
        // empty rest, which has no "<li" and is left out. Each kept part carries the submenu's id
        // as its menu number.
        while (start <= inner.size()) {
          const std::size_t end = inner.find("</li>", start);
          const std::string part = inner.substr(start, end == std::string::npos ? std::string::npos : end - start);
          if (part.find("<li") != std::string::npos) result.menuLines.push_back(part + "<menuid>" + id + "</menuid>");
          if (end == std::string::npos) break;
          start = end + 5;
        }
        continue;
      }
      // The top entry's number comes from the digits in the onclick of its last child that has
      // one; "show('M12')" gives 12. Without such a child it is 999. Digits are not found in every
      // onclick, and then BuildMenuItems reads -1.
      std::string digits = "999";
      const auto& children = nodes.Node(e).children;
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto& attrs = nodes.Node(*it).attributes;
        const auto onclick = attrs.find("onclick");
        if (onclick == attrs.end()) continue;
        digits.clear();
        for (char c : onclick->second)
          if (c >= '0' && c <= '9') digits += c;
        break;
      }
      result.menuLines.push_back(std::string(nodes.OuterHtml(e)) + "<menuid>M" + digits + "</menuid>");
    }
  }
  result.html = ApplyLawEdits(text, std::move(edits));
  return result;
}

TLawRewrite RewriteWebPage(const std::string& documentHtml, const std::string& pageUrl) {
  TLawRewrite result;
  const THtmlNodes nodes(documentHtml);
  const int textNode = nodes.First("div > #text");
  std::string text = textNode >= 0 ? std::string(nodes.InnerHtml(textNode)) : std::string();
  for (int li : nodes.Select("li")) {
    const std::string_view inner = nodes.InnerHtml(li);
    // Only the first list item containing both words is used; the break below ends the search. Its
    // heading line has CASTM and so becomes a top entry, and its direct links become sub-entries,
    // all under number 1.
    if (inner.find("consolidate") == std::string_view::npos || inner.find("version") == std::string_view::npos)
      continue;
    result.menuLines.push_back("<li class=\"CASTM\"><a href=\"ref\">Konsolidovaná znění</a></li><menuid>M1</menuid>");
    for (int child : nodes.Node(li).children) {
      if (nodes.Node(child).tag != "a") continue;
      result.menuLines.push_back("<li class=\"\"><a href=\"" +
                                 HTMLEscapeUTF8(ResolveLink(nodes.Attribute(child, "href"), pageUrl)) + "\">" +
                                 HTMLEscapeUTF8(nodes.InnerText(child)) + "</a></li><menuid>M1</menuid>");
    }
    break;
  }
  const int title = nodes.First("title");
  const std::string heading = "<h2>" + (title >= 0 ? HTMLEscapeUTF8(nodes.InnerText(title)) : std::string()) + "</h2>";
  if (const std::size_t tab = text.find("<DIV class=tabContent>"); tab != std::string::npos) text.erase(0, tab);
  // An empty text stays without a heading, because emptiness decides below that the body is kept
  // as it is.
  if (!text.empty()) text = "<div id=Result style=\"width:98%;margin=10\">" + heading + text + "</div>";
  const int body = nodes.First("body");
  // Without a body html stays empty, though menu lines may already have been gathered.
  if (body < 0) return result;
  const std::string bodyInner(nodes.InnerHtml(body));
  std::string replacement = text.empty() ? bodyInner : text;
  ReplaceAllInPlace(replacement, "return false", "return true");
  result.html = documentHtml;
  // The offsets come from documentHtml and fit result.html only because it is still an exact copy.
  result.html.replace(nodes.Node(body).innerBegin, bodyInner.size(), replacement);
  // The replaced body shifts all later offsets, so the images need a tree of the new text.
  const THtmlNodes rewritten(result.html);
  std::vector<TLawEdit> edits;
  for (int img : rewritten.Select("img")) {
    const std::string src = rewritten.Attribute(img, "src");
    const std::string resolved = ResolveLink(src, pageUrl);
    if (src.empty() || resolved == src) continue;
    const std::string_view outer = rewritten.OuterHtml(img);
    const std::size_t at = outer.find(src);
    if (at == std::string_view::npos) continue;
    // Only the address inside the tag is replaced. In <img src="/a.png"> it sits at 10, so an
    // element at 200 gives the edit 210 to 216.
    const std::size_t begin = rewritten.Node(img).outerBegin + at;
    edits.push_back({begin, begin + src.size(), HTMLEscapeUTF8(resolved)});
  }
  result.html = ApplyLawEdits(result.html, std::move(edits));
  return result;
}

std::string WebPageTitle(const std::string& documentHtml) {
  const THtmlNodes nodes(documentHtml);
  const int title = nodes.First("title");
  return title >= 0 ? TrimUTF8(nodes.InnerText(title)) : std::string();
}

bool HasFileStamp(std::string_view text, std::string_view stamp) {
  // The quotes on both sides make the match exact: stamp 12 is not found in content="123".
  const std::string needle = "content=\"" + std::string(stamp) + "\"";
  return text.find(needle) != std::string_view::npos;
}

std::string NotFoundPage(std::string_view designation) {
  return "<html><br>Chyba 404<br><br>" + HTMLEscapeUTF8(designation) + " nenalezeno</html>";
}

int WebProgressPercent(std::int64_t p, std::int64_t m, int current) {
  std::int64_t percent = 1;
  // Without progress the display creeps up by one: current 40 gives 41. Once the sum passes 100 it
  // falls back to 99.
  if (p == 0) percent = static_cast<std::int64_t>(current) + 1;
  else if (m <= 0) percent = 1;
  else if (m < 100) percent = p * 100 / m;  // m div 100 would be zero
  else percent = p / (m / 100);
  // Results over 100 show as 99 and negative ones as 0. With p 150 and m 199, m / 100 is 1, which
  // gives 150 and so 99.
  return percent > 100 ? 99 : static_cast<int>(std::max<std::int64_t>(percent, 0));
}

void TBrowseHistory::Add(const std::string& address) {
  // Entries after the current position are kept; the new one goes to the end and the position
  // moves there.
  entries_.push_back(address);
  position_ = static_cast<int>(entries_.size()) - 1;
}

std::string TBrowseHistory::Step(int direction) {
  // Any direction that is not negative, zero included, steps forward. A step past either end
  // leaves the position alone.
  const int to = position_ + (direction < 0 ? -1 : 1);
  if (to < 0 || to >= static_cast<int>(entries_.size())) return {};
  position_ = to;
  return entries_[static_cast<std::size_t>(to)];
}

bool TBrowseHistory::Jump(const std::string& address) {
  // When an address was added more than once, the position goes to its earliest entry.
  const auto it = std::find(entries_.begin(), entries_.end(), address);
  if (it == entries_.end()) return false;
  position_ = static_cast<int>(it - entries_.begin());
  return true;
}

int TBrowseHistory::State() const {
  // This test comes first, since a single entry is both first and last and allows no step at all.
  if (entries_.size() < 2) return 3;
  if (position_ == 0) return 0;
  if (position_ == static_cast<int>(entries_.size()) - 1) return 2;
  return 1;
}

void TBrowseHistory::Clear() {
  entries_.clear();
  position_ = -1;
}

std::vector<THistoryCaption> BrowseHistoryCaptions(
    const TBrowseHistory& history, const std::function<std::optional<std::string>(const std::string& url)>& nameOfUrl,
    const std::function<std::optional<std::string>(const std::string& id)>& lidOfId) {
  std::vector<THistoryCaption> captions;
  for (const std::string& entry : history.Entries()) {
    if (entry == kNotFoundMarker) continue;
    // Both functions are called without a test, so the caller must supply them. Entries keep their
    // order, and repeated addresses give repeated captions.
    const std::optional<std::string> found = IsWebAddress(entry) ? nameOfUrl(entry) : lidOfId(entry);
    captions.push_back({entry, found ? *found : entry});
  }
  return captions;
}
