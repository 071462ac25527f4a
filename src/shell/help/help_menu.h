// The help page's table of contents read into records and the chapter menu
// built from them: chapters (the first level) become drop-down buttons with
// their sub-chapters inside. Menu links carry a placeholder base address that
// the menu page never loads: the viewer turns them into jumps in the help page.
// Any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One element of the help page.
struct THeaderRecord {
  std::string caption;    // visible text
  std::string href;       // link address
  std::string firstText;  // first visible text part, trimmed: the chapter number in practice
  std::string tag;
  std::string cls;
};

struct THelpPageRecords {
  std::vector<THeaderRecord> tocHeaders;  // the table-of-contents paragraphs, in document order
  std::vector<THeaderRecord> anchors;     // every link of the page
};

// The placeholder base of the menu's links (a domain that cannot exist).
inline constexpr std::string_view kHelpMenuBase = "https://help.tolva.invalid/";

THelpPageRecords ReadHelpPageRecords(std::string_view html);
// The menu items ("<#content>" of the menu page).
std::string BuildHelpMenuItems(const std::vector<THeaderRecord>& tocHeaders);

struct THelpMenuColours {
  std::string header, hover;  // "#RRGGBB"
};
// The menu page: the template with its base set to the help folder, its
// colour placeholders and its content filled in.
std::string BuildHelpMenuPage(std::string menuTemplate, const std::string& helpFolder,
                              const THelpMenuColours& colours, const std::string& items);

// The link target of a help context's row: with ref, the first link whose
// first text is ref; without, the first whose caption contains the title.
// Empty when none.
std::string FindHelpTarget(const std::vector<THeaderRecord>& anchors, const std::string& ref,
                           const std::string& title);
