// The program's HTML form of a document, built on the engine's HTML export.
#include "reporting/html_exporter.h"

// Builds HTML pages from a workbook and writes them as UTF-8 files. Export makes either one page
// of the whole document with Page or one per sheet with SheetPage; both pass their settings to
// workbook::exportHtml and send the result through PostProcess, which adds the watermark and
// shortens the text. Small guard objects undo changes to the workbook's margins and reset its
// active sheet when a scope ends. The code unit width must be defined before pcre2.h is included;
// 8 fits the UTF-8 bytes held in std::string.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QByteArray>
#include <QFile>
#include <filesystem>
#include <fstream>
#include <memory>

#include "foundation/html_text.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "workbook/html_export.h"
#include "workbook/workbook.h"

namespace reporting {
namespace {

constexpr const char* kMetaLines =
    "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\">"
    "<meta name=\"description\" content=\"Haverstone s.r.o. - poradenství v oblasti nakládání s chemickými látkami, "
    "obaly a odpady\">"
    "<meta name=\"author\" content=\"Haverstone s.r.o.\">";

// Heading, SheetMenu, PostProcess and kSheetSeparator use these class names, so a class must be
// renamed in both places. "noPrint" hides the menu and the separator lines on paper.
constexpr const char* kStyleBlock =
    "<style type = \"text/css\">"
    ".dropbtn{background-color:#45718a;color:#f4f8fb;padding:5px;font-size:12px;border:none;cursor:pointer}"
    ".dropdown{position:fixed;margin-top:10em;margin-left:70%;display:inline-block;font-family:Calibri}"
    ".dropdown-content{display:none;position:absolute;background-color:#f4f8fb;min-width:160px;"
    "box-shadow:0 8px 16px 0 rgba(0,0,0,.2);z-index:1}"
    ".dropdown-content a{color:#12374f;padding:12px 16px;text-decoration:none;display:block}"
    ".dropdown-content a:hover{background-color:#afc4d4}.dropdown:hover .dropbtn{background-color:#afc4d4}"
    ".dropdown:hover .dropdown-content{display:block}@media print{.noPrint{display:none}}"
    ".h1 {color:black;font-size:22pt;font-weight:bold;font-style:normal;font-family:Calibri;text-align:center;"
    "margin-top:-8%;margin-left:-25%;}"
    ".h2 {color:black;font-size:16pt;font-weight:bold;font-style:normal;font-family:Calibri;text-align:center;"
    "margin-top:-2%;margin-left:-25%;}"
    ".hd {background-color: white;height:120px;margin-top:-10px;}"
    ".wm {background-position: 20px 120px;background-repeat: repeat-y;}"
    ".ft {color:black;font-size:7pt;font-weight:normal;font-style:normal;font-family:Calibri;text-align:left;"
    "vertical-align:bottom;}"
    "hr.side{border:solid #ddd;border-width:1px 0 0;clear:both;margin: 5px 5px 1px 1px;}</style>";

// Closed properly: every sheet's anchor is an empty element of its own.
constexpr const char* kSheetSeparator = "<br><hr class=\"noPrint side\"><br><br><br><div id=\"Sheet<#SheetPos>\"></div>";

constexpr double kLogoTopMargin = 1.05;  // inches of room for the logo above the first sheet

// Lets unique_ptr free the compiled pattern on each return below.
struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

// Replaces every match; the text stays as it was when the pattern does not compile.
std::string RegexReplaceAll(const std::string& text, const char* pattern, const char* replacement) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  std::unique_ptr<pcre2_code, CodeDeleter> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern),
                                                              PCRE2_ZERO_TERMINATED, PCRE2_MULTILINE | PCRE2_UTF,
                                                              &error, &offset, nullptr));
  if (!code) return text;
  // A first guess at the size; most of the patterns used here shorten the text, so one attempt is
  // usually enough.
  std::string out(text.size() + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    PCRE2_SIZE length = out.size();
    // With the overflow option, a buffer that is too small makes the call report the length it
    // needs, and the second attempt runs with a buffer of that size.
    const int rc = pcre2_substitute(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                    PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, nullptr, nullptr,
                                    reinterpret_cast<PCRE2_SPTR>(replacement), PCRE2_ZERO_TERMINATED,
                                    reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
    if (rc >= 0) {
      // On success length is that of the result without its closing zero, so the spare bytes are
      // cut off.
      out.resize(length);
      return out;
    }
    // Any other error, such as text that is not valid UTF-8, returns the text unchanged.
    if (rc != PCRE2_ERROR_NOMEMORY) return text;
    out.assign(length + 1, '\0');
  }
  return text;
}

void WriteWithBom(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The three bytes are the UTF-8 byte order mark, by which a reader knows the encoding.
  out << "\xEF\xBB\xBF" << text;
  // Closing flushes the buffer, so the check below also sees a write that fails only at the end,
  // as on a full disk. A file that could not be opened ends there too.
  out.close();
  if (!out) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw ETolvaException(TError::Err_report_create, {path});
  }
}

// Must build the same path as SheetFile of the export threads: THTMLThread notes its files by that
// rule, and a cancelled export removes what was noted.
std::string SheetFileName(const TPreviewOptions& options, const std::string& sheetName, const char* extension) {
  const std::filesystem::path folder = std::filesystem::path(options.fileName).parent_path();
  return (folder / (options.sheetFilePrefix + sheetName + extension)).string();
}

// Widens the first sheet's top margin for the logo and puts it back on every path.
class TLogoMargin {
 public:
  TLogoMargin(workbook::Workbook& book, bool logo) : book_(book) {
    // Without a logo or a sheet nothing is saved, and the destructor then changes nothing.
    if (!logo || book.sheetCount() == 0) return;
    saved_ = book.sheet(1).pageSetup().margins;
    // The margin is only ever raised: 0.75 becomes 1.05, while 1.5 stays.
    if (saved_->top < kLogoTopMargin) book.sheet(1).pageSetup().margins.top = kLogoTopMargin;
  }
  ~TLogoMargin() {
    if (saved_) book_.sheet(1).pageSetup().margins = *saved_;
  }
  TLogoMargin(const TLogoMargin&) = delete;
  TLogoMargin& operator=(const TLogoMargin&) = delete;

 private:
  workbook::Workbook& book_;
  std::optional<workbook::Margins> saved_;
};

}  // namespace

// Activates sheet 1, not the sheet that was active before. As a destructor it also runs when an
// export throws.
TFirstSheetAfter::~TFirstSheetAfter() {
  if (book_.sheetCount() > 0) book_.setActiveSheet(1);
}

// The picture is put into the page itself, so the page needs no second file. An unreadable file
// gives an empty text, which callers take as no picture.
std::string PictureDataURI(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return "data:image/png;base64," + file.readAll().toBase64().toStdString();
}

std::string CompactHtml(std::string html) {
  static const std::pair<const char*, const char*> kFixed[] = {
      {".flx", ".c"},         {"'flx", "'c"},         {"\r\n", ""},           {"class = ", "class="},
      {"style = ", "style="}, {"tr  style", "tr style"}, {"tr> <tr", "tr><tr"}, {"tr>  <tr", "tr><tr"},
      {"td> <td", "td><td"},  {"td>  <td", "td><td"}, {">  <td", "><td"},     {"> <td", "><td"}};
  // The pairs run in the order listed. Line breaks go before the blanks between tags, so a break
  // and a blank before a cell, as in ">\r\n <td", end as "><td".
  for (const auto& [from, to] : kFixed) ReplaceAllInPlace(html, from, to);
  // The engine quotes its class names with double quotes: renamed with the
  // style rules, or no cell would find its format.
  ReplaceAllInPlace(html, "class=\"flx", "class=\"c");
  // The class means white space other than a blank: tabs and line breaks next to a tag go, while
  // blanks that may part words stay.
  html = RegexReplaceAll(html, "\\>[^\\S ]+", ">");
  html = RegexReplaceAll(html, "[^\\S ]+\\<", "<");
  // An element holding just one white space becomes empty, as "<td> </td>" becomes "<td></td>";
  // the next step does the same for two. Three or more are kept.
  html = RegexReplaceAll(html, ">\\s{1}</", "></");
  html = RegexReplaceAll(html, ">\\s{2}</", "></");
  return html;
}

THTMLExporter::THTMLExporter(workbook::Workbook& book, TPreviewOptions options)
    : book_(book), options_(std::move(options)) {}

std::string THTMLExporter::Head() const { return std::string(kMetaLines) + kStyleBlock; }

// The block is returned even with no logo, title or subtitle, and its style then still keeps the
// height free above the sheet.
std::string THTMLExporter::Heading() const {
  std::string heading = "<div class=\"hd\">";
  if (!options_.logoFile.empty()) {
    const std::string logo = PictureDataURI(options_.logoFile);
    if (!logo.empty())
      heading += "<img src=\"" + logo + "\" width=" + std::to_string(270) + " height=" + std::to_string(90) +
                 " alt=\"header\" style=\"border:none; width:112.5pt;height:81.75pt; margin-top:10px;\">";
  }
  if (!options_.title.empty()) heading += "<h1 class=\"h1\">" + HTMLEscapeUTF8(options_.title) + "</h1>";
  if (!options_.subtitle.empty()) {
    std::string subtitle = HTMLEscapeUTF8(options_.subtitle);
    // Done after the escaping, or the "<br>" would itself be escaped and shown as text.
    ReplaceAllInPlace(subtitle, "\r\n", "<br>");
    heading += "<h2 class=\"h2\">" + subtitle + "</h2>";
  }
  return heading + "</div>";
}

// The span at the end is the target for the first sheet; the later ones get their anchors from
// kSheetSeparator. Sheet names are escaped, as they may hold "<" or "&".
std::string THTMLExporter::SheetMenu() const {
  auto link = [](const std::string& target, const std::string& label) {
    return "<a href=\"" + target + "\">" + label + "</a>";
  };
  std::string links = link("#Sheet1", "<center>&#9650;</center>") + "<hr class=\"side\">";
  for (int n = 1; n <= book_.sheetCount(); ++n)
    links += link("#Sheet" + std::to_string(n), "<center>" + HTMLEscapeUTF8(book_.sheet(n).name()) + "</center>");
  links += "<hr class=\"side\">" + link("#bottom", "<center>&#9660;</center>");
  return "<div class=\"dropdown noPrint\"><button class=\"dropbtn\">Menu</button><div class=\"dropdown-content\">" +
         links + "</div></div><span id=\"Sheet1\"></span>";
}

std::string THTMLExporter::PostProcess(std::string html) const {
  if (!options_.watermarkFile.empty()) {
    // Only a plain "<body>" tag is replaced, 6 characters long. If it is not found, or the picture
    // cannot be read, the page goes on without a watermark.
    const std::size_t body = html.find("<body>");
    const std::string picture = PictureDataURI(options_.watermarkFile);
    if (body != std::string::npos && !picture.empty())
      html.replace(body, 6, "<body class=\"wm\" background=\"" + picture + "\">");
  }
  return CompactHtml(std::move(html));
}

std::string THTMLExporter::Page() {
  // Must live until the export below is done, as the engine reads the margin then.
  const TLogoMargin margin(book_, !options_.logoFile.empty());
  workbook::HtmlExportOptions html;
  html.title = options_.title;
  html.locale = options_.numberLocale;
  html.headExtra = Head();
  // Header modes 0 and 1 keep headers and footers, 2 and above leave them out.
  html.headersAndFooters = options_.headerMode < 2;
  // The engine's page background is switched off when a watermark is set, as PostProcess gives the
  // body its own.
  html.pageBackground = options_.watermarkFile.empty();
  html.fileName = "dummy.html";
  const std::string heading = Heading();
  // A single sheet needs no menu. The heading stands at the start of the page and again in each
  // separator, so every sheet begins with it.
  html.bodyStart = (book_.sheetCount() > 1 ? SheetMenu() : std::string()) + heading;
  html.sheetSeparator = std::string(kSheetSeparator) + heading;
  return PostProcess(workbook::exportHtml(book_, html));
}

std::string THTMLExporter::SheetPage(int sheet) {
  const TLogoMargin margin(book_, !options_.logoFile.empty());
  // The sheet stays active after the return; Export goes back to the first one when its loop ends.
  book_.setActiveSheet(sheet);
  workbook::HtmlExportOptions html;
  html.sheets.choice = workbook::SheetChoice::Active;
  html.title = options_.title;
  html.locale = options_.numberLocale;
  html.headExtra = Head();
  html.headersAndFooters = options_.headerMode < 2;
  html.pageBackground = options_.watermarkFile.empty();
  html.fileName = std::filesystem::path(options_.fileName).filename().string();
  return PostProcess(workbook::exportHtml(book_, html));
}

std::vector<std::string> THTMLExporter::Export() {
  if (!options_.oneFilePerSheet) {
    WriteWithBom(options_.fileName, Page());
    return {options_.fileName};
  }
  const TFirstSheetAfter first(book_);
  std::vector<std::string> written;
  for (int s = 1; s <= book_.sheetCount(); ++s) {
    const std::string path = SheetFileName(options_, book_.sheet(s).name(), ".html");
    // A failed write throws and ends the loop. Files of earlier sheets are not removed here; that
    // is left to the caller.
    WriteWithBom(path, SheetPage(s));
    written.push_back(path);
  }
  return written;
}

}  // namespace reporting
