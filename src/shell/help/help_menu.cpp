/*
 * Parses the help page's HTML into records, one list for the table-of-contents paragraphs and one
 * for the links. The first list becomes the HTML of a drop-down menu, which is then set into a
 * page template; the second serves to look up a jump target by chapter number or title. Nothing is
 * shared between calls: each step takes the result of the one before. Record texts are plain, and
 * the item builder escapes them, so the page builder inserts the items as they are.
 */
#include "shell/help/help_menu.h"

#include "foundation/html_text.h"
#include "foundation/text_editing.h"
#include "screens/legislation/html_nodes.h"

namespace {

// Touches only the first hit; false means the text was not there and the string is unchanged.
bool HelpReplaceFirst(std::string& s, std::string_view from, std::string_view to) {
  const std::size_t at = s.find(from);
  if (at == std::string::npos) return false;
  s.replace(at, from.size(), to);
  return true;
}

// Word's exports break lines inside elements and use no-break spaces.
std::string HelpVisibleText(std::string text) {
  // A no-break space can arrive as a literal entity or as the bytes C2 A0; both must become plain
  // spaces, or trimming and comparing would miss them.
  ReplaceAllInPlace(text, "&nbsp;", " ");
  ReplaceAllInPlace(text, "\xC2\xA0", " ");
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// Children reading "2.1" and "Orders" give firstText "2.1" and caption "2.1Orders"; a link without
// children uses its whole text for both.
void HelpTakeLinkText(const THtmlNodes& nodes, int link, THeaderRecord& record) {
  record.href = nodes.Attribute(link, "href");
  const auto& children = nodes.Node(link).children;
  if (children.empty()) {
    record.caption = HelpVisibleText(nodes.InnerText(link));
    record.firstText = TrimUTF8(record.caption);
    return;
  }
  bool first = true;
  for (const int child : children) {
    std::string style = nodes.Attribute(child, "style");
    // Without blanks, "display: none" and "display:none" match the same search.
    std::erase_if(style, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    if (style.find("display:none") != std::string::npos) continue;
    const std::string part = HelpVisibleText(nodes.InnerText(child));
    record.caption += part;
    if (first) record.firstText = TrimUTF8(part);
    first = false;
  }
  ReplaceAllInPlace(record.caption, "   ", " ");
}

// Goes depth first, so the result is the first link in document order below the element, or -1.
// The element itself is not tested.
int HelpFirstLink(const THtmlNodes& nodes, int element) {
  for (const int child : nodes.Node(element).children) {
    if (nodes.Node(child).tag == "a") return child;
    if (const int found = HelpFirstLink(nodes, child); found >= 0) return found;
  }
  return -1;
}

// An element without a link still gets a record, with its own text and an empty href.
THeaderRecord HelpRecordOf(const THtmlNodes& nodes, int element) {
  THeaderRecord record;
  record.tag = nodes.Node(element).tag;
  record.cls = nodes.Attribute(element, "class");
  const int link = record.tag == "a" ? element : HelpFirstLink(nodes, element);
  if (link >= 0) {
    HelpTakeLinkText(nodes, link, record);
  } else {
    record.caption = HelpVisibleText(nodes.InnerText(element));
    record.firstText = TrimUTF8(record.caption);
  }
  return record;
}

}  // namespace

THelpPageRecords ReadHelpPageRecords(std::string_view html) {
  const THtmlNodes nodes(html);
  THelpPageRecords records;
  for (const int p : nodes.Select("p"))
    if (nodes.Attribute(p, "class").rfind("MsoToc", 0) == 0) records.tocHeaders.push_back(HelpRecordOf(nodes, p));
  for (const int a : nodes.Select("a")) records.anchors.push_back(HelpRecordOf(nodes, a));
  return records;
}

// A chapter is held back as both button and plain link until the next chapter or the end shows
// whether it has sub-chapters. MsoToc1, MsoToc2, MsoToc1 thus gives a button with a one-link
// container, then a plain link.
std::string BuildHelpMenuItems(const std::vector<THeaderRecord>& tocHeaders) {
  const std::string base(kHelpMenuBase);
  std::string out, chapterButton, chapterLink, items;
  bool inChapter = false;
  const auto closeChapter = [&] {
    if (!inChapter) {
      // No chapter at all: the items stand on their own.
      out += items;
      items.clear();
      return;
    }
    if (!items.empty()) {
      out += chapterButton + "<div class=\"dropdown-container\">" + items + "</div>";
    } else {
      out += chapterLink;
    }
    chapterButton.clear();
    chapterLink.clear();
    items.clear();
  };
  for (const THeaderRecord& r : tocHeaders) {
    const std::string caption = HTMLEscapeUTF8(r.caption);
    if (r.cls == "MsoTocHeading") {
      out += "<a style=\"font-size:25px\" href=\"" + HTMLEscapeUTF8(base + "#top") + "\">" + caption + "</a><br>";
    } else if (r.cls == "MsoToc1") {
      if (inChapter) closeChapter();
      inChapter = true;
      chapterButton = "<button class=\"dropdown-btn\">" + caption + "<i class=\"dropbtn\"></i></button>";
      chapterLink = "<a class=\"nodrop\" href=\"" + HTMLEscapeUTF8(base + r.href) + "\">" + caption + "</a>";
    } else {
      // Sub-chapters before the first chapter end up in its container.
      items += "<a id=\"" + HTMLEscapeUTF8(r.href) + "\" style=\"font-size:13px\" href=\"" + HTMLEscapeUTF8(base + r.href) +
               "\">" + caption + "</a>";
    }
  }
  closeChapter();
  return out;
}

std::string BuildHelpMenuPage(std::string menuTemplate, const std::string& helpFolder,
                              const THelpMenuColours& colours, const std::string& items) {
  // The page's own scripts never run: only the viewer's script, in a world of its own.
  const std::string head = "<head><meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'\">"
                           "<base href=\"" + HTMLEscapeUTF8(helpFolder) + "\">";
  // A template without a head gets one in front, so the script ban and the base address are
  // present either way.
  if (!HelpReplaceFirst(menuTemplate, "<head>", head)) menuTemplate = head + "</head>" + menuTemplate;
  ReplaceAllInPlace(menuTemplate, "<#headercolor>", colours.header);
  HelpReplaceFirst(menuTemplate, "<#arrowcolor>", colours.header);
  HelpReplaceFirst(menuTemplate, "<#hovercolor>", colours.hover);
  HelpReplaceFirst(menuTemplate, "<#activecolor>", colours.hover);
  HelpReplaceFirst(menuTemplate, "<#content>", items);
  return menuTemplate;
}

// A given ref that matches nothing does not fall back to the title.
std::string FindHelpTarget(const std::vector<THeaderRecord>& anchors, const std::string& ref,
                           const std::string& title) {
  for (const THeaderRecord& a : anchors) {
    if (!ref.empty() ? a.firstText == ref : (!title.empty() && a.caption.find(title) != std::string::npos))
      return a.href;
  }
  return {};
}
