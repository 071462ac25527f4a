// Each object's extent comes from the cross-reference offsets, so stream data is
// never searched; references are rewritten only outside strings and streams.
#include "workbook/pdf_join.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>

#include "foundation/tolva_exception.h"

namespace workbook {
namespace {
// Named apart: the unity build puts this file beside others with helpers of these names.
namespace joining {

// Doesn't return, so callers go on without a check of their own: chunk() dereferences its iterator
// right after the test.
[[noreturn]] void fail(const std::string& what) {
  throw ETolvaException(TError::Err_report_create, {"PDF parts: " + what});
}

// PDF white space: NUL counts too, a vertical tab does not.
bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDelimiter(char c) {
  return isSpace(c) || c == '[' || c == ']' || c == '<' || c == '>' || c == '(' || c == ')' || c == '/' ||
         c == '{' || c == '}' || c == '%';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A non-negative integer at `at` ending at a delimiter; -1 otherwise. Moves `at` past it.
long long readInteger(const QByteArray& s, qsizetype& at) {
  qsizetype end = at;
  // At most 18 digits are taken, so the value cannot overflow. A longer number leaves a digit
  // where a delimiter must stand and gives -1, with `at` unmoved.
  long long value = 0;
  while (end < s.size() && isDigit(s[end]) && end - at < 18) value = value * 10 + (s[end++] - '0');
  if (end == at || (end < s.size() && !isDelimiter(s[end]))) return -1;
  at = end;
  return value;
}

void skipSpace(const QByteArray& s, qsizetype& at) {
  while (at < s.size() && isSpace(s[at])) ++at;
}

// The integer after `key` in a dictionary text; -1 when missing.
long long valueAfter(const QByteArray& dict, const char* key) {
  qsizetype at = dict.indexOf(key);
  if (at < 0) return -1;
  at += qstrlen(key);
  skipSpace(dict, at);
  // Of a reference such as "/Root 5 0 R" this reads the object number, 5; the generation is left
  // unread.
  return readInteger(dict, at);
}

// One PDF taken apart through its cross-reference table. The constructor fails on what it cannot
// follow, so a finished Part has its catalogue, page tree and at least one object.
struct Part {
  QByteArray bytes;
  qsizetype xref = 0;
  QByteArray trailer;  // the dictionary text
  // `info` is -1 when the trailer names none; no object has that number, so comparisons with it
  // simply don't match.
  int size = 0, root = 0, info = 0, pageTree = 0;
  std::vector<std::pair<qsizetype, int>> objects;  // offset, number; in file order
  std::unordered_map<int, QByteArray> chunks;      // number: "n 0 obj ... endobj"
  std::vector<int> kids;

  explicit Part(const QByteArray& pdf) : bytes(pdf) {
    const qsizetype sx = bytes.lastIndexOf("startxref");
    if (sx < 0) fail("no startxref");
    qsizetype at = sx + 9;
    skipSpace(bytes, at);
    xref = static_cast<qsizetype>(readInteger(bytes, at));
    if (xref <= 0 || xref >= sx || !bytes.mid(xref, 4).startsWith("xref")) fail("no cross-reference table");
    at = xref + 4;
    // A table may have several sections, each starting with its first object number and entry
    // count; the trailer keyword ends them. At the end of the data readInteger gives -1, which
    // fails instead of looping on.
    for (;;) {
      skipSpace(bytes, at);
      if (bytes.mid(at, 7) == "trailer") break;
      const long long first = readInteger(bytes, at);
      skipSpace(bytes, at);
      const long long count = readInteger(bytes, at);
      if (first < 0 || count < 0) fail("bad cross-reference section");
      for (long long i = 0; i < count; ++i) {
        skipSpace(bytes, at);
        const long long offset = readInteger(bytes, at);
        skipSpace(bytes, at);
        if (readInteger(bytes, at) < 0) fail("bad cross-reference entry");
        skipSpace(bytes, at);
        if (at >= bytes.size()) fail("cross-reference table cut short");
        const char kind = bytes[at++];
        if (offset < 0 || (kind != 'n' && kind != 'f')) fail("bad cross-reference entry");
        // Free entries are dropped, and so are used ones with offset 0, where no object can start.
        if (kind == 'n' && offset > 0) objects.emplace_back(static_cast<qsizetype>(offset), static_cast<int>(first + i));
      }
    }
    // Keeps the line ends around the dictionary, so appendCrossReference can put the keywords
    // straight before and after it.
    trailer = bytes.mid(at + 7, sx - at - 7);
    size = static_cast<int>(valueAfter(trailer, "/Size"));
    root = static_cast<int>(valueAfter(trailer, "/Root"));
    info = static_cast<int>(valueAfter(trailer, "/Info"));
    if (size <= 0 || root <= 0) fail("trailer without /Size or /Root");
    // By offset, since an object reaches to the start of the next one and the last to the table:
    // offsets 15 and 90 with the table at 200 give 15 to 90 and 90 to 200.
    std::sort(objects.begin(), objects.end());
    for (std::size_t i = 0; i < objects.size(); ++i) {
      const qsizetype from = objects[i].first;
      const qsizetype to = i + 1 < objects.size() ? objects[i + 1].first : xref;
      // Two entries with one offset would give an empty object and fail here. Numbers below `size`
      // keep the first part's objects inside the offsets table and clear of the numbers join()
      // hands out from there on.
      if (from >= to || objects[i].second >= size) fail("object outside the file");
      chunks[objects[i].second] = bytes.mid(from, to - from);
    }
    pageTree = static_cast<int>(valueAfter(chunk(root), "/Pages"));
    const QByteArray& tree = chunk(pageTree);
    const qsizetype open = tree.indexOf('[', tree.indexOf("/Kids")), close = tree.indexOf(']', open);
    if (tree.indexOf("/Kids") < 0 || open < 0 || close < 0) fail("page tree without /Kids");
    // "[5 0 R 9 0 R]" gives 5 and 9, in page order. Kids are not followed further down, so they
    // have to be pages themselves.
    for (qsizetype k = open + 1; k < close;) {
      skipSpace(tree, k);
      if (k >= close) break;
      const long long page = readInteger(tree, k);
      skipSpace(tree, k);
      const long long generation = readInteger(tree, k);
      skipSpace(tree, k);
      if (page <= 0 || generation < 0 || k >= close || tree[k++] != 'R') fail("page tree with a kid of another kind");
      kids.push_back(static_cast<int>(page));
    }
  }

  const QByteArray& chunk(int number) const {
    const auto it = chunks.find(number);
    if (it == chunks.end()) fail("object " + std::to_string(number) + " not found");
    return it->second;
  }
};

// A string "( ... )" from `at`: nested brackets and escapes. Moves `at` past it.
void skipLiteral(const QByteArray& s, qsizetype& at) {
  int depth = 0;
  for (; at < s.size(); ++at) {
    const char c = s[at];
    // The escaped character is stepped over, so in "(a\)b(c))" the first closing bracket does not
    // count and the string ends at the last one.
    if (c == '\\') ++at;
    else if (c == '(') ++depth;
    else if (c == ')' && --depth == 0) {
      ++at;
      return;
    }
  }
}

// The object with its number and every reference mapped; stream data copied as it is.
QByteArray renumbered(const QByteArray& chunk, const std::function<int(int)>& map) {
  QByteArray out;
  out.reserve(chunk.size() + 16);
  qsizetype at = 0;
  skipSpace(chunk, at);
  const long long own = readInteger(chunk, at);
  if (own < 0) fail("object without a number");
  out += QByteArray::number(map(static_cast<int>(own)));
  // Start of the text not yet written out. The scan only moves `at`; text goes to `out` when a
  // reference is replaced and once at the end, so whatever is skipped is still copied unchanged.
  qsizetype copied = at;
  while (at < chunk.size()) {
    const char c = chunk[at];
    if (c == '(') {
      skipLiteral(chunk, at);
    } else if (c == '<' && at + 1 < chunk.size() && chunk[at + 1] == '<') {
      // Both signs at once, or the second would be taken for the start of a hexadecimal string and
      // the dictionary's references skipped.
      at += 2;
    } else if (c == '<') {
      const qsizetype end = chunk.indexOf('>', at);
      at = end < 0 ? chunk.size() : end + 1;
    } else if (c == 's' && chunk.mid(at, 6) == "stream" && at > 0 && isDelimiter(chunk[at - 1]) &&
               at + 6 < chunk.size() && (chunk[at + 6] == '\n' || chunk[at + 6] == '\r')) {
      // The dictionary stands before the stream, so a /Length given as a reference has been mapped
      // by now.
      break;  // the rest is stream data and its end
    } else if (isDigit(c) && at > 0 && isDelimiter(chunk[at - 1])) {
      // Digits inside a name such as /F12 or after a decimal point don't get here, as no delimiter
      // precedes them.
      const qsizetype start = at;
      qsizetype k = at;
      const long long number = readInteger(chunk, k);
      qsizetype after = k;
      skipSpace(chunk, k);
      const long long generation = k > after ? readInteger(chunk, k) : -1;
      const qsizetype beforeR = k;
      skipSpace(chunk, k);
      if (number >= 0 && generation >= 0 && k > beforeR && k < chunk.size() && chunk[k] == 'R' &&
          (k + 1 == chunk.size() || isDelimiter(chunk[k + 1]))) {
        out += chunk.mid(copied, start - copied);
        out += QByteArray::number(map(static_cast<int>(number))) + ' ' + QByteArray::number(generation) + " R";
        at = copied = k + 1;
        continue;
      }
      // Steps past the first number only, as the next may begin a reference: in "[1 7 0 R]" the
      // try at 1 reads 1 and 7 and finds no R, then the try at 7 succeeds. Where no integer was
      // read, as at the 1 of "1.5", it moves one character.
      at = after > start ? after : start + 1;
    } else {
      ++at;
    }
  }
  out += chunk.mid(copied);
  return out;
}

// The page tree object with its kids and count replaced.
QByteArray withKids(const QByteArray& tree, const std::vector<int>& kids) {
  QByteArray out = tree;
  const qsizetype open = out.indexOf('[', out.indexOf("/Kids")), close = out.indexOf(']', open);
  QByteArray list;
  for (int kid : kids) list += QByteArray::number(kid) + " 0 R ";
  out.replace(open + 1, close - open - 1, list);
  // Searched after the kids are replaced, because the longer list moves what follows it.
  const qsizetype count = out.indexOf("/Count");
  if (count < 0) fail("page tree without /Count");
  qsizetype at = count + 6;
  skipSpace(out, at);
  qsizetype end = at;
  if (readInteger(out, end) < 0) fail("page tree without /Count");
  // The count is that of the kids, which is right because each stands for one page: two parts of
  // 24 pages give 48.
  out.replace(at, end - at, QByteArray::number(static_cast<qlonglong>(kids.size())));
  return out;
}

// The cross-reference table of the objects at `offsets` (-1: free) and the trailer, its size set.
void appendCrossReference(QByteArray& out, const std::vector<qsizetype>& offsets, QByteArray trailer) {
  const int next = static_cast<int>(offsets.size());
  if (!out.endsWith('\n')) out += '\n';
  const qsizetype xref = out.size();
  // Object 0 heads the list of free entries. Entries are exactly 20 bytes long, line end included,
  // since readers find them by position.
  out += "xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n";
  for (int n = 1; n < next; ++n) {
    const qsizetype at = offsets[static_cast<std::size_t>(n)];
    out += at < 0 ? QByteArray("0000000000 65535 f \n")
                  : QByteArray::number(static_cast<qlonglong>(at)).rightJustified(10, '0') + " 00000 n \n";
  }
  // Only the size changes: /Root and /Info still hold, as the first part's objects keep their
  // numbers.
  const qsizetype sizeAt = trailer.indexOf("/Size");
  qsizetype at = sizeAt + 5;
  skipSpace(trailer, at);
  qsizetype end = at;
  readInteger(trailer, end);
  trailer.replace(at, end - at, QByteArray::number(next));
  out += "trailer" + trailer + "startxref\n" + QByteArray::number(static_cast<qlonglong>(xref)) + "\n%%EOF\n";
}

QByteArray join(const std::vector<QByteArray>& pdfs) {
  if (pdfs.empty()) fail("nothing to join");
  // A single part is returned as it came, without being parsed.
  if (pdfs.size() == 1) return pdfs.front();
  std::vector<Part> parts;
  parts.reserve(pdfs.size());
  for (const QByteArray& pdf : pdfs) parts.emplace_back(pdf);
  const Part& first = parts.front();

  // New numbers: the first part keeps its own; the others' objects follow in order,
  // less their catalogue, information and page tree, whose kids join the first tree.
  std::vector<std::unordered_map<int, int>> numbers(parts.size());
  std::vector<int> kids = first.kids;
  int next = first.size;
  for (std::size_t p = 1; p < parts.size(); ++p) {
    std::vector<int> own;
    for (const auto& object : parts[p].objects) own.push_back(object.second);
    std::sort(own.begin(), own.end());
    for (int n : own)
      if (n != parts[p].root && n != parts[p].info && n != parts[p].pageTree) numbers[p][n] = next++;
    // Pages name the tree as their /Parent, so this entry hangs the later parts' pages under the
    // first tree. With a first size of 10 and a part whose catalogue, information and tree are 1,
    // 2 and 3, objects 4 and 5 become 10 and 11, and 3 becomes the first tree's number.
    numbers[p][parts[p].pageTree] = first.pageTree;
    for (int kid : parts[p].kids) {
      const auto it = numbers[p].find(kid);
      if (it == numbers[p].end() || kid == parts[p].pageTree) fail("a page that is not in the file");
      // Kids are added part by part, so the order of `pdfs` is the order of the pages.
      kids.push_back(it->second);
    }
  }

  qsizetype total = 0;
  for (const Part& part : parts) total += part.bytes.size();
  QByteArray out;
  // An estimate with room for the table entries and longer numbers; the array grows if it falls
  // short.
  out.reserve(total + 64 * next);
  // The file header, everything before the first object.
  out += first.bytes.left(first.objects.front().first);
  std::vector<qsizetype> offsets(static_cast<std::size_t>(next), -1);
  for (const auto& [offset, number] : first.objects) {
    // Taken before the object is appended. The first part's offsets are recorded anew as well,
    // since its longer page tree shifts the objects behind it.
    offsets[static_cast<std::size_t>(number)] = out.size();
    out += number == first.pageTree ? withKids(first.chunk(number), kids) : first.chunk(number);
  }
  for (std::size_t p = 1; p < parts.size(); ++p) {
    const auto& map = numbers[p];
    const auto mapped = [&map, p](int n) {
      const auto it = map.find(n);
      // A reference to a later part's catalogue or information object ends here too, as these have
      // no new number.
      if (it == map.end()) fail("part " + std::to_string(p + 1) + " refers to missing object " + std::to_string(n));
      return it->second;
    };
    for (const auto& [offset, number] : parts[p].objects) {
      // The first part's three serve the whole document. Catalogue and information would fail in
      // `mapped`, and a second page tree would overwrite the first one's offset.
      if (number == parts[p].root || number == parts[p].info || number == parts[p].pageTree) continue;
      offsets[static_cast<std::size_t>(mapped(number))] = out.size();
      out += renumbered(parts[p].chunk(number), mapped);
    }
  }

  appendCrossReference(out, offsets, first.trailer);
  return out;
}

}  // namespace joining
}  // namespace

// Parts must come in page order. An empty list or a part that cannot be followed throws
// ETolvaException.
QByteArray joinPdfParts(const std::vector<QByteArray>& pdfs) { return joining::join(pdfs); }

}  // namespace workbook
