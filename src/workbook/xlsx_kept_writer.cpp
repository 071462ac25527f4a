// Kept parts and comments into a written package.
#include "workbook/xlsx_kept_writer.h"

#include <algorithm>
#include <deque>
#include <set>

#include "workbook/workbook.h"
#include "workbook/workbook_data.h"
#include "workbook/zip_package.h"

namespace workbook::detail {

namespace {

std::string lowerKeptName(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The folder keeps its trailing slash, so folder and base name join back to the path. A name
// without a slash gives an empty folder.
std::string folderOfName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Names the writer gives its own parts: a kept part there would clash with one.
bool writerOwnsName(const std::string& lower) {
  // Expects the name in lower case. The folder must match exactly, the empty entry being the root
  // of the package: xl/drawings/drawing1.xml is taken, but xl/drawings/kept/drawing1.xml is not.
  // That is why moving a part into a "kept/" folder below can free its name.
  for (std::string_view f : {"", "_rels/", "docprops/", "xl/_rels/", "xl/worksheets/", "xl/worksheets/_rels/", "xl/drawings/",
                             "xl/drawings/_rels/", "xl/media/", "xl/tables/", "xl/tables/_rels/", "xl/externallinks/",
                             "xl/externallinks/_rels/"})
    if (folderOfName(lower) == f) return true;
  for (std::string_view n : {"xl/workbook.xml", "xl/styles.xml", "xl/sharedstrings.xml", "xl/vbaproject.bin"})
    if (lower == n) return true;
  return lower.starts_with("xl/comments");
}

// A name a package may hold: plain characters, no empty, "." or ".." segment, no rels name.
bool plainPartName(const std::string& path) {
  if (path.empty() || path.size() > 200 || path.front() == '/' || path.back() == '/' || path.ends_with(".rels")) return false;
  for (char c : path)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '.' ||
          c == '_' || c == '-'))
      return false;
  std::size_t start = 0;
  // The last piece ends at path.size(), which sets start one past it and ends the loop.
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string_view piece(path.data() + start, slash - start);
    if (piece.empty() || piece == "." || piece == ".." || piece == "_rels") return false;
    start = slash + 1;
  }
  return true;
}

std::string baseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Gives a name for each kept part, in the order of kept.parts; an empty name means that the part
// is not written. It first marks what is reachable from the connections, chart sheets and sheets,
// then hands out names. The functions below index this list by part number, so one result must
// serve for the content types, the links and the parts of a file.
std::vector<std::string> keptPartNames(const Workbook& book) {
  const KeptBookParts& kept = book.data().kept;
  std::vector<std::string> names(kept.parts.size());
  // Only parts something written points at, directly or through other kept parts.
  std::vector<bool> reached(kept.parts.size());
  std::deque<int> todo;
  auto reach = [&](int part) {
    // Passes over -1, which links without a kept part carry, and parts already marked, so that
    // parts pointing at each other do not keep the loop below running.
    if (part < 0 || static_cast<std::size_t>(part) >= reached.size() || reached[static_cast<std::size_t>(part)]) return;
    reached[static_cast<std::size_t>(part)] = true;
    todo.push_back(part);
  };
  auto reachAll = [&](const std::vector<KeptPartLink>& links) {
    for (const auto& l : links) reach(l.part);
  };
  // Pivot caches go with the pivot tables that use them, the connections always.
  reach(kept.connections);
  for (const auto& c : kept.chartSheets) reach(c.part);
  for (int i = 1; i <= book.sheetCount(); ++i) {
    const KeptSheetParts& s = book.sheet(i).keptParts();
    reachAll(s.pivotTables);
    for (const auto& a : s.anchors) reachAll(a.links);
    for (const auto& t : s.tables) reachAll(t.links);
  }
  // Each part taken from the queue adds the parts it links to, until nothing new turns up.
  while (!todo.empty()) {
    reachAll(kept.parts[static_cast<std::size_t>(todo.front())].links);
    todo.pop_front();
  }
  // Holds lower-case names, because two parts differing only in case would clash in a package.
  std::set<std::string> taken;
  int renamed = 0;
  for (std::size_t i = 0; i < kept.parts.size(); ++i) {
    if (!reached[i]) continue;
    const std::string& path = kept.parts[i].path;
    std::string name = path;
    // A path with unusual characters is not repaired but replaced: the first such part, with
    // extension .xml, becomes xl/kept/part1.xml.
    if (!plainPartName(path)) {
      const auto dot = path.rfind('.');
      std::string ext = dot == std::string::npos ? std::string() : lowerKeptName(path.substr(dot));
      // The "x" in front makes the extension testable as a name of its own. One that fails, or is
      // longer than 10 characters with its dot, is dropped; the type is still known from the
      // part's Override.
      if (!plainPartName("x" + ext) || ext.size() > 10) ext.clear();
      name = "xl/kept/part" + std::to_string(++renamed) + ext;
    } else if (writerOwnsName(lowerKeptName(path))) {
      // xl/drawings/drawing9.xml becomes xl/drawings/kept/drawing9.xml. Links to it follow, since
      // their targets are worked out from the new names.
      name = folderOfName(path) + "kept/" + baseName(path);
    }
    // Settles clashes between kept parts: if xl/charts/chart1.xml is taken, Chart1.xml in the same
    // folder becomes k1_Chart1.xml when nothing was renamed before. The number goes up with every
    // try.
    while (taken.contains(lowerKeptName(name)) || writerOwnsName(lowerKeptName(name)))
      name = folderOfName(name) + "k" + std::to_string(++renamed) + "_" + baseName(name);
    taken.insert(lowerKeptName(name));
    names[i] = std::move(name);
  }
  return names;
}

// The path from one part's folder to another part, as relationships write it. From
// xl/charts/chart1.xml to xl/embeddings/book1.xlsx the shared folder is xl/, one folder remains to
// be left, and the result is ../embeddings/book1.xlsx.
std::string relativeTarget(const std::string& from, const std::string& to) {
  const std::string folder = folderOfName(from);
  std::size_t common = 0;
  // common moves on at a slash only, so the letters that xl/charts/ and xl/chartsheets/ share do
  // not count as a shared folder.
  for (std::size_t i = 0; i < folder.size() && i < to.size() && folder[i] == to[i]; ++i)
    if (folder[i] == '/') common = i + 1;
  std::string out;
  for (std::size_t i = common; i < folder.size(); ++i)
    if (folder[i] == '/') out += "../";
  return out + to.substr(common);
}

std::string relationshipsXml(const std::vector<RelationshipEntry>& rels) {
  XmlText x;
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships");
  x.attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships").raw('>');
  for (const auto& r : rels) {
    x.raw("<Relationship").attr("Id", r.id).attr("Type", r.type).attr("Target", r.target);
    if (r.external) x.raw(" TargetMode=\"External\"");
    x.raw("/>");
  }
  x.raw("</Relationships>");
  return std::move(x.str());
}

// Turns stored links into relationships of the part named from. A link without a part gives back
// its target as it came, with its own external flag; a link to a part that has no name is left
// out, as it would point at nothing.
void addKeptLinks(std::vector<RelationshipEntry>& into, const std::vector<KeptPartLink>& links, const std::string& from,
                  const std::vector<std::string>& names) {
  for (const auto& l : links) {
    if (l.part < 0) {
      into.push_back({l.id, l.type, l.target, l.external});
    } else if (static_cast<std::size_t>(l.part) < names.size() && !names[static_cast<std::size_t>(l.part)].empty()) {
      into.push_back({l.id, l.type, relativeTarget(from, names[static_cast<std::size_t>(l.part)]), false});
    }
  }
}

// For xl/charts/chart1.xml this is xl/charts/_rels/chart1.xml.rels.
std::string relationshipsPartOf(const std::string& part) {
  return folderOfName(part) + "_rels/" + baseName(part) + ".rels";
}

// Each part gets an entry of its own instead of relying on its extension, which may have changed
// or gone when the part was renamed.
void writeKeptContentTypes(XmlText& x, const KeptBookParts& kept, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (!names[i].empty())
      x.raw("<Override").attr("PartName", "/" + names[i]).attr("ContentType", kept.parts[i].contentType).raw("/>");
}

// names must be the list made for this same kept by keptPartNames. Relationships are rebuilt from
// the links, because the parts they point at may have new names.
void addKeptParts(ZipWriter& zip, const KeptBookParts& kept, const std::vector<std::string>& names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].empty()) continue;
    const auto& part = kept.parts[i];
    zip.add(names[i], part.bytes);
    std::vector<RelationshipEntry> rels;
    addKeptLinks(rels, part.links, names[i], names);
    if (!rels.empty()) zip.add(relationshipsPartOf(names[i]), relationshipsXml(rels));
  }
}

// Writes the distinct authors in the order they first appear; a comment's authorId is its author's
// position there, counted from 0. Authors Ann, Bob, Ann give the list Ann, Bob and the ids 0, 1,
// 0.
std::string commentsXml(const std::vector<KeptComment>& comments) {
  std::vector<std::string> authors;
  for (const auto& c : comments)
    if (std::find(authors.begin(), authors.end(), c.author) == authors.end()) authors.push_back(c.author);
  XmlText x;
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<comments");
  x.attr("xmlns", "http://schemas.openxmlformats.org/spreadsheetml/2006/main").raw("><authors>");
  for (const auto& a : authors) x.raw("<author>").text(a).raw("</author>");
  x.raw("</authors><commentList>");
  for (const auto& c : comments) {
    // The search succeeds for each comment, since the loop above put its author into the list.
    const auto author = std::find(authors.begin(), authors.end(), c.author) - authors.begin();
    x.raw("<comment").attr("ref", cellName(c.row, c.column)).attr("authorId", static_cast<long long>(author)).raw('>');
    // The text is already a whole XML element, as the reader stored it, so it goes in raw;
    // escaping it would show the tags to the user.
    x.raw(c.text).raw("</comment>");
  }
  x.raw("</commentList></comments>");
  return std::move(x.str());
}

// Draws one hidden note box per comment. Shape ids come in blocks of 1024, and blocks tells the
// caller how many were claimed from firstBlock on, so that another drawing can start at firstBlock
// + blocks.
std::string commentsVmlXml(const std::vector<KeptComment>& comments, int firstBlock, int& blocks) {
  // A block holds 1023 shapes because its first id is skipped. 1022 comments claim one block, 1024
  // claim two; exactly 1023 also claim two, though the second then stays empty.
  blocks = static_cast<int>(comments.size() / 1023 + 1);
  XmlText x;
  x.raw("<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
        "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><o:shapelayout v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"");
  for (int b = 0; b < blocks; ++b) x.raw(b ? "," : "").integer(firstBlock + b);
  x.raw("\"/></o:shapelayout>");
  x.raw("<v:shapetype id=\"_x0000_t202\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\">"
        "<v:stroke joinstyle=\"miter\"/><v:path gradientshapeok=\"t\" o:connecttype=\"rect\"/></v:shapetype>");
  long long id = static_cast<long long>(firstBlock) * 1024;
  for (const auto& c : comments) {
    // With firstBlock 1 the ids run from 1025 to 2047; the next would be 2048, the first of block
    // 2, so it becomes 2049.
    if (++id % 1024 == 0) ++id;  // the first id of a block is not a shape's
    x.raw("<v:shape").attr("id", "_x0000_s" + std::to_string(id));
    x.raw(" type=\"#_x0000_t202\" style=\"position:absolute;margin-left:59.25pt;margin-top:1.5pt;width:108pt;"
          "height:59.25pt;z-index:1;visibility:hidden\" fillcolor=\"#ffffe1\" o:insetmode=\"auto\">"
          "<v:fill color2=\"#ffffe1\"/><v:shadow color=\"black\" obscured=\"t\"/><v:path o:connecttype=\"none\"/>"
          "<v:textbox style=\"mso-direction-alt:auto\"><div style=\"text-align:left\"></div></v:textbox>"
          "<x:ClientData ObjectType=\"Note\"><x:MoveWithCells/><x:SizeWithCells/><x:AutoFill>False</x:AutoFill><x:Row>");
    // The model counts rows and columns from 1, the note's anchor cell from 0: a comment on B3 is
    // written as row 2, column 1.
    x.integer(c.row - 1).raw("</x:Row><x:Column>").integer(c.column - 1).raw("</x:Column></x:ClientData></v:shape>");
  }
  x.raw("</xml>");
  return std::move(x.str());
}

}  // namespace workbook::detail
