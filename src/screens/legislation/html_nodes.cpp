// The scanner reads start and end tags, skips comments, doctypes and the raw
// text of script and style; an end tag closes up to its open element, a
// stray one is ignored, and elements left open end with the text.
#include "screens/legislation/html_nodes.h"

#include <algorithm>
#include <cctype>

namespace {

// The comparison is exact, so the tag must already be in lower case. Elements named here have no
// content and never wait for an end tag.
bool HtmlVoidTag(std::string_view tag) {
  static constexpr std::string_view kVoid[] = {"area", "base", "br",   "col",   "embed", "hr",  "img",
                                               "input", "link", "meta", "param", "source", "track", "wbr"};
  return std::find(std::begin(kVoid), std::end(kVoid), tag) != std::end(kVoid);
}

std::string HtmlLower(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of UTF-8 letters can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Used for tags in the text and for names in selectors alike. The colon keeps a prefixed tag such
// as o:p in one piece.
bool HtmlNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':'; }

bool HtmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Attributes of a start tag between its name and ">"; pos ends after ">".
std::map<std::string, std::string> HtmlReadAttributes(std::string_view t, std::size_t& pos, bool& selfClosing) {
  // Running out of text ends the reading as ">" does, with pos at the end of the text.
  std::map<std::string, std::string> attrs;
  selfClosing = false;
  while (pos < t.size()) {
    while (pos < t.size() && HtmlSpace(t[pos])) ++pos;
    if (pos >= t.size()) break;
    if (t[pos] == '>') {
      ++pos;
      break;
    }
    if (t[pos] == '/') {
      selfClosing = true;
      ++pos;
      continue;
    }
    const std::size_t nameStart = pos;
    while (pos < t.size() && !HtmlSpace(t[pos]) && t[pos] != '=' && t[pos] != '>' && t[pos] != '/') ++pos;
    std::string name = HtmlLower(t.substr(nameStart, pos - nameStart));
    // A stray "=" gives an empty name; stepping over it keeps the loop moving.
    if (name.empty()) {
      ++pos;
      continue;
    }
    // An attribute after the slash takes its meaning back: <br /> is self-closing, <a / href="x">
    // is not.
    selfClosing = false;
    while (pos < t.size() && HtmlSpace(t[pos])) ++pos;
    std::string value;
    if (pos < t.size() && t[pos] == '=') {
      ++pos;
      while (pos < t.size() && HtmlSpace(t[pos])) ++pos;
      // Inside quotes spaces and ">" belong to the value. If the closing quote is missing, the
      // value takes the rest of the text.
      if (pos < t.size() && (t[pos] == '"' || t[pos] == '\'')) {
        const char quote = t[pos++];
        const std::size_t end = t.find(quote, pos);
        const std::size_t stop = end == std::string_view::npos ? t.size() : end;
        value = std::string(t.substr(pos, stop - pos));
        pos = stop == t.size() ? stop : stop + 1;
      } else {
        // An unquoted value ends at a space or ">", not at a slash, so href=a/b/ is read whole.
        const std::size_t start = pos;
        while (pos < t.size() && !HtmlSpace(t[pos]) && t[pos] != '>') ++pos;
        value = std::string(t.substr(start, pos - start));
      }
    }
    // The first of two attributes with the same name wins, since emplace does not overwrite. One
    // without "=" is kept with an empty value.
    attrs.emplace(std::move(name), std::move(value));
  }
  return attrs;
}

}  // namespace

THtmlNodes::THtmlNodes(std::string_view text) : text_(text) {
  // The elements still open, outermost first. They are held as indexes because nodes_ grows during
  // the scan and references into it would go stale.
  std::vector<int> open;
  std::size_t pos = 0;
  // The depth is the number of elements that stay open, so 0 closes them all and open.size() - 1
  // only the innermost.
  const auto closeTo = [&](std::size_t depth, std::size_t innerEnd, std::size_t outerEnd) {
    while (open.size() > depth) {
      THtmlNode& n = nodes_[static_cast<std::size_t>(open.back())];
      n.innerEnd = innerEnd;
      n.outerEnd = outerEnd;
      open.pop_back();
      // Elements closed by an outer end tag end where that tag begins.
      outerEnd = innerEnd;
    }
  };
  while (true) {
    const std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos) break;
    // Tested before the general "!" case, because a comment may contain ">" and ends only at
    // "-->". An unclosed one swallows the rest of the text.
    if (text.compare(lt, 4, "<!--") == 0) {
      const std::size_t end = text.find("-->", lt + 4);
      pos = end == std::string_view::npos ? text.size() : end + 3;
      continue;
    }
    if (lt + 1 < text.size() && (text[lt + 1] == '!' || text[lt + 1] == '?')) {
      const std::size_t end = text.find('>', lt);
      pos = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    if (lt + 1 < text.size() && text[lt + 1] == '/') {
      std::size_t p = lt + 2;
      const std::size_t nameStart = p;
      while (p < text.size() && HtmlNameChar(text[p])) ++p;
      const std::string name = HtmlLower(text.substr(nameStart, p - nameStart));
      const std::size_t gt = text.find('>', p);
      const std::size_t after = gt == std::string_view::npos ? text.size() : gt + 1;
      // Goes from the innermost open element outward, so the nearest one of that name is closed,
      // together with those still open inside it. The index is tested before it is lowered, so an
      // empty stack gives no round.
      for (std::size_t i = open.size(); i-- > 0;)
        if (nodes_[static_cast<std::size_t>(open[i])].tag == name) {
          closeTo(i, lt, after);
          break;
        }
      pos = after;
      continue;
    }
    std::size_t p = lt + 1;
    const std::size_t nameStart = p;
    while (p < text.size() && HtmlNameChar(text[p])) ++p;
    if (p == nameStart) {  // a lone "<" in text
      pos = lt + 1;
      continue;
    }
    THtmlNode node;
    node.tag = HtmlLower(text.substr(nameStart, p - nameStart));
    bool selfClosing = false;
    // Moves p past the ">" of the start tag, which is where the content begins.
    node.attributes = HtmlReadAttributes(text, p, selfClosing);
    node.outerBegin = lt;
    node.innerBegin = p;
    // An item or paragraph ends the open one of its kind.
    if ((node.tag == "li" || node.tag == "p") && !open.empty() &&
        nodes_[static_cast<std::size_t>(open.back())].tag == node.tag)
      closeTo(open.size() - 1, lt, lt);
    // Read after the closing above, so in <li>a<li>b the second item becomes a sibling of the
    // first, not its child, and the first one's content is just "a".
    node.parent = open.empty() ? -1 : open.back();
    // The index is the place the node will take, so the parent can list it before the push_back,
    // which may move all nodes.
    const int index = static_cast<int>(nodes_.size());
    if (node.parent >= 0) nodes_[static_cast<std::size_t>(node.parent)].children.push_back(index);
    const bool raw = node.tag == "script" || node.tag == "style";
    // The slash counts on any tag: <div/> is an element without content. Such elements never enter
    // the open stack, so what follows cannot become their child.
    const bool isVoid = selfClosing || HtmlVoidTag(node.tag);
    nodes_.push_back(std::move(node));
    if (isVoid) {
      nodes_.back().innerEnd = p;
      nodes_.back().outerEnd = p;
      pos = p;
      continue;
    }
    // The content is not scanned for tags, since a script may hold a "<" followed by a letter.
    // Only "</" with the element's own name, in any case, ends it.
    if (raw) {
      const std::string closing = "</" + nodes_.back().tag;
      std::size_t end = p;
      while (true) {
        end = text.find("</", end);
        if (end == std::string_view::npos || HtmlLower(text.substr(end, closing.size())) == closing) break;
        // Steps past this "</" so that the next search does not find it again.
        end += 2;
      }
      // Without an end tag the element runs to the end of the text.
      if (end == std::string_view::npos) end = text.size();
      const std::size_t gt = text.find('>', end);
      nodes_.back().innerEnd = end;
      nodes_.back().outerEnd = gt == std::string_view::npos ? text.size() : gt + 1;
      pos = nodes_.back().outerEnd;
      continue;
    }
    open.push_back(index);
    pos = p;
  }
  closeTo(0, text.size(), text.size());
}

// Commas part the groups, and each group lists its compounds from left to right. From "ul > li.a,
// #x" come two groups: ul followed by li with class a, marked as its direct child, and an element
// with id x.
std::vector<THtmlNodes::TSelector> THtmlNodes::ParseSelector(std::string_view text) {
  std::vector<TSelector> groups(1);
  std::size_t pos = 0;
  bool child = false;
  while (pos < text.size()) {
    const char c = text[pos];
    if (HtmlSpace(c)) {
      ++pos;
      continue;
    }
    if (c == ',') {
      groups.emplace_back();
      child = false;
      ++pos;
      continue;
    }
    if (c == '>') {
      child = true;
      ++pos;
      continue;
    }
    TCompound compound;
    // A ">" with nothing before it in its group is ignored, as there is no parent to compare.
    compound.childOfPrevious = child && !groups.back().empty();
    child = false;
    while (pos < text.size() && !HtmlSpace(text[pos]) && text[pos] != ',' && text[pos] != '>') {
      char kind = 't';
      if (text[pos] == '.' || text[pos] == '#') kind = text[pos++];
      const std::size_t start = pos;
      while (pos < text.size() && HtmlNameChar(text[pos])) ++pos;
      std::string name(text.substr(start, pos - start));
      // Classes and ids keep their case because attribute values are stored as written; tags are
      // lowered like those of the nodes.
      if (kind == '.') compound.classes.push_back(std::move(name));
      else if (kind == '#') compound.id = std::move(name);
      else compound.tag = HtmlLower(name);
      // Without this step the loop would never end. A lone "*" comes this way too: it leaves the
      // tag empty, and an empty tag fits every element.
      if (pos == start) ++pos;  // a character no selector knows
    }
    groups.back().push_back(std::move(compound));
  }
  // Empty groups, as from "a,,b", must go: Select starts at the last compound of a group and would
  // otherwise ask for index -1.
  std::erase_if(groups, [](const TSelector& s) { return s.empty(); });
  return groups;
}

bool THtmlNodes::MatchesCompound(int index, const TCompound& c) const {
  const THtmlNode& n = Node(index);
  // Parts the selector leaves out are not tested; those it names must all hold.
  if (!c.tag.empty() && c.tag != "*" && n.tag != c.tag) return false;
  if (!c.id.empty() && Attribute(index, "id") != c.id) return false;
  for (const std::string& cls : c.classes)
    if (!HasClass(index, cls)) return false;
  return true;
}

// The selector's compound at "at" matches the element, and the ones before
// it match its parent (">") or some ancestor (space).
bool THtmlNodes::Matches(int index, const TSelector& s, int at) const {
  // Works from right to left: for "div p" the element itself must be the p, and only then are its
  // ancestors searched for a div.
  if (!MatchesCompound(index, s[static_cast<std::size_t>(at)])) return false;
  if (at == 0) return true;
  int up = Node(index).parent;
  if (s[static_cast<std::size_t>(at)].childOfPrevious) return up >= 0 && Matches(up, s, at - 1);
  // A fitting ancestor whose own chain fails does not end the search. For "ul > li b" the nearest
  // li may lie in an ol while one further out lies in a ul.
  for (; up >= 0; up = Node(up).parent)
    if (Matches(up, s, at - 1)) return true;
  return false;
}

std::vector<int> THtmlNodes::Select(std::string_view selector) const {
  const std::vector<TSelector> groups = ParseSelector(selector);
  std::vector<int> found;
  // The outer loop runs over the nodes, so the result is in the order of their start tags, and the
  // break keeps an element that fits several groups from appearing twice.
  for (int i = 0; i < static_cast<int>(nodes_.size()); ++i)
    for (const TSelector& s : groups)
      if (Matches(i, s, static_cast<int>(s.size()) - 1)) {
        found.push_back(i);
        break;
      }
  return found;
}

// The -1 for no match is not an element index; test for it before passing the result to the other
// methods.
int THtmlNodes::First(std::string_view selector) const {
  const std::vector<int> found = Select(selector);
  return found.empty() ? -1 : found.front();
}

std::string_view THtmlNodes::OuterHtml(int index) const {
  const THtmlNode& n = Node(index);
  return text_.substr(n.outerBegin, n.outerEnd - n.outerBegin);
}

std::string_view THtmlNodes::InnerHtml(int index) const {
  const THtmlNode& n = Node(index);
  return text_.substr(n.innerBegin, n.innerEnd - n.innerBegin);
}

std::string THtmlNodes::InnerText(int index) const {
  // Tags are taken out before entities are decoded, so &lt;b&gt; ends as the visible text <b> and
  // is not removed as a tag.
  const std::string_view inner = InnerHtml(index);
  std::string out;
  bool inTag = false;
  for (char c : inner) {
    if (c == '<') inTag = true;
    else if (c == '>') inTag = false;
    else if (!inTag) out += c;
  }
  // The ampersand comes last so that nothing is decoded twice: &amp;lt; becomes &lt; and stays so.
  // For the same reason each search goes on behind the character just put in.
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}, {"&amp;", '&'}};
  for (const auto& [entity, c] : kEntities)
    for (std::size_t at = out.find(entity); at != std::string::npos; at = out.find(entity, at + 1))
      out.replace(at, entity.size(), 1, c);
  return out;
}

// A missing attribute and an empty one look the same to the caller. Names are stored in lower
// case, so ask for them that way.
std::string THtmlNodes::Attribute(int index, const std::string& name) const {
  const auto& attrs = Node(index).attributes;
  const auto it = attrs.find(name);
  return it == attrs.end() ? std::string() : it->second;
}

// Compares whole words, case included: "note" is found in "big note" but not in "notes".
bool THtmlNodes::HasClass(int index, std::string_view cls) const {
  const std::string all = Attribute(index, "class");
  std::size_t pos = 0;
  while (pos < all.size()) {
    while (pos < all.size() && HtmlSpace(all[pos])) ++pos;
    const std::size_t start = pos;
    while (pos < all.size() && !HtmlSpace(all[pos])) ++pos;
    if (std::string_view(all).substr(start, pos - start) == cls) return true;
  }
  return false;
}
