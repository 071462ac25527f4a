// Workbook: the sheet list with its naming rules, the active sheet and the style table.
#include "workbook/workbook.h"

#include <QString>
#include <algorithm>
#include <map>
#include <set>

#include "foundation/tolva_exception.h"
#include "workbook/cell_store.h"
#include "workbook/formula_rewrite.h"
#include "workbook/kept_parts.h"
#include "workbook/workbook_data.h"

namespace workbook {

namespace {

// Key for comparing names without regard to case. Qt folds by Unicode rules, so accented letters
// match too; the result serves for comparison and is not shown.
QString upper(std::string_view s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toUpper();
}

// Checks what can be judged from the name alone; whether it is taken is left to sheetNameProblem.
// The returned text goes into the exception message, and an empty text means the name passes.
std::string ruleProblem(std::string_view name) {
  if (name.empty()) return "The sheet name is empty";
  const QString q = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // Length counts UTF-16 units, not bytes: a character outside the basic plane counts as two, an
  // accented letter of two UTF-8 bytes as one.
  if (q.size() > 31) return "The sheet name is longer than 31 characters";
  if (name.find_first_of("\\/*[]:?") != std::string_view::npos)
    return "The sheet name contains one of \\ / * [ ] : ?";
  if (name.front() == '\'' || name.back() == '\'')
    return "The sheet name begins or ends with an apostrophe";
  for (char16_t ch : q.toStdU16String())
    if (ch < 0x20) return "The sheet name contains a control character";
  // fromUtf8 puts a replacement character where bytes do not decode, so a name with broken bytes
  // differs after the round trip.
  if (q.toStdString() != std::string(name)) return "The sheet name is not valid UTF-8";
  return {};
}

// The formula with every reference to sheet "from" ('From'!A1, from!A1) pointing to "to".
std::string renameSheetReferences(const std::string& f, std::string_view from, std::string_view to) {
  // A sheet reference needs a "!", so formulas without one skip the parsing.
  if (f.find('!') == std::string::npos) return f;
  const QString key = upper(from);
  return rewriteFormulaRefs(f, [&](FormulaRef& ref) {
    if (!ref.sheet.empty() && upper(ref.sheet) == key) ref.sheet = std::string(to);
    return true;
  });
}

}  // namespace

// The pools live on the heap because each sheet keeps a raw pointer to them (see addSheet); moving
// the workbook leaves their address unchanged.
Workbook::Workbook() : data_(std::make_unique<detail::WorkbookData>()) {}
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

// Also serves deleteSheet, moveSheet and setActiveSheet as a range check, called before they
// change anything.
Sheet& Workbook::sheet(int index) {
  if (index < 1 || index > sheetCount())
    throw ETolvaException(TError::Err_Invalid_range,
                          {"No sheet " + std::to_string(index) + " in a workbook of " +
                           std::to_string(sheetCount())});
  return *sheets_[index - 1];
}

const Sheet& Workbook::sheet(int index) const { return const_cast<Workbook*>(this)->sheet(index); }

Sheet* Workbook::findSheet(std::string_view name) {
  int i = sheetIndex(name);
  return i ? sheets_[i - 1].get() : nullptr;
}

const Sheet* Workbook::findSheet(std::string_view name) const {
  return const_cast<Workbook*>(this)->findSheet(name);
}

// The exact pass first spares converting each name to upper case when the caller spells the name
// as stored.
int Workbook::sheetIndex(std::string_view name) const {
  for (int i = 0; i < sheetCount(); ++i)
    if (sheets_[i]->name() == name) return i + 1;
  const QString key = upper(name);
  for (int i = 0; i < sheetCount(); ++i)
    if (upper(sheets_[i]->name()) == key) return i + 1;
  return 0;
}

// Compares addresses, not names, so a sheet of the same name in another workbook gives 0.
int Workbook::indexOf(const Sheet& sheet) const {
  for (int i = 0; i < sheetCount(); ++i)
    if (sheets_[i].get() == &sheet) return i + 1;
  return 0;
}

// With ignoreIndex a sheet does not clash with itself: renaming sheet 2 from "data" to "Data"
// finds index 2 as taken and lets it pass.
std::string Workbook::sheetNameProblem(std::string_view name, int ignoreIndex) const {
  if (auto problem = ruleProblem(name); !problem.empty()) return problem;
  const int taken = sheetIndex(name);
  if (taken && taken != ignoreIndex) return "A sheet of this name exists already";
  return {};
}

bool Workbook::isValidSheetName(std::string_view name) { return ruleProblem(name).empty(); }

namespace {
// A name that passes the fixed rules can only have failed for being taken, which decides the error
// code.
void throwNameProblem(std::string_view name, const std::string& problem) {
  const bool duplicate = Workbook::isValidSheetName(name);
  throw ETolvaException(duplicate ? TError::Err_Unique_Value : TError::Err_invalid_name,
                        {problem + ": \"" + std::string(name) + "\""});
}
}  // namespace

Sheet& Workbook::addSheet(std::string_view name, int position) {
  if (auto problem = sheetNameProblem(name); !problem.empty()) throwNameProblem(name, problem);
  if (sheetCount() >= 32000)
    throw ETolvaException(TError::Err_Limit_range, {"Too many sheets"});
  std::unique_ptr<Sheet> s(new Sheet(data_.get(), std::string(name)));
  // The reference stays good after the pointer is moved into the vector, since the sheet itself
  // does not move.
  Sheet& added = *s;
  // Zero-based place of insertion: among 3 sheets, position 2 gives 1, while 0 or 4 gives 3, the
  // end.
  int at = (position < 1 || position > sheetCount()) ? sheetCount() : position - 1;
  sheets_.insert(sheets_.begin() + at, std::move(s));
  // Kept chart sheets stay beside the worksheet they followed.
  for (auto& c : data_->kept.chartSheets)
    if (c.after > at) ++c.after;
  // The first sheet becomes active. Later the same sheet stays active: with sheet 2 active,
  // inserting at position 2 makes the active index 3.
  if (active_ == 0)
    active_ = 1;
  else if (at + 1 <= active_)
    ++active_;
  return added;
}

void Workbook::renameSheet(int index, std::string_view name) {
  Sheet& s = sheet(index);
  // Checked before any formula is touched, so a refused name leaves the workbook as it was.
  if (auto problem = sheetNameProblem(name, index); !problem.empty()) throwNameProblem(name, problem);
  if (s.name_ == name) return;
  // References to the sheet follow its new name: cell formulas and names.
  const std::string old = s.name_;
  for (auto& f : data_->formulas) f.expression = renameSheetReferences(f.expression, old, name);
  for (auto& n : names_) n.formula = renameSheetReferences(n.formula, old, name);
  for (auto& sheetPtr : sheets_)
    for (auto& n : sheetPtr->names_) n.formula = renameSheetReferences(n.formula, old, name);
  s.name_ = std::string(name);
}

void Workbook::deleteSheet(int index) {
  sheet(index);
  if (sheetCount() == 1)
    throw ETolvaException(TError::Err_PreserveLastItem, {"The only sheet of a workbook cannot be deleted"});
  sheets_.erase(sheets_.begin() + (index - 1));
  // A chart sheet that followed the deleted sheet now follows the one before it: deleting sheet 2
  // turns 2 into 1.
  for (auto& c : data_->kept.chartSheets)
    if (c.after >= index) --c.after;
  // If the active sheet itself goes, the next one takes its index and becomes active; if it was
  // the last, the new last one does. With 3 sheets and the third active and deleted, 3 > 2 gives
  // 2.
  if (active_ > index || active_ > sheetCount()) --active_;
}

void Workbook::moveSheet(int from, int to) {
  sheet(from);
  sheet(to);
  if (from == to) return;
  // The active sheet is remembered by address, as its index may shift whichever sheet moves.
  Sheet* activeSheetPtr = sheets_[active_ - 1].get();
  auto s = std::move(sheets_[from - 1]);
  sheets_.erase(sheets_.begin() + (from - 1));
  // The position counts after the removal, so the sheet ends at index "to": moving 1 to 3 turns A
  // B C D into B C A D.
  sheets_.insert(sheets_.begin() + (to - 1), std::move(s));
  active_ = indexOf(*activeSheetPtr);
}

const std::vector<std::string>& Workbook::leftOutOnWrite() const { return data_->kept.leftOut; }

Sheet& Workbook::copySheet(const Sheet& source, int position, std::string_view name) {
  std::string base(name.empty() ? std::string_view(source.name()) : name);
  std::string chosen = base;
  // Only a valid but taken name gets a number. One that breaks the rules goes on to addSheet,
  // which throws.
  if (sheetNameProblem(chosen).empty() == false && isValidSheetName(chosen)) {
    for (int n = 2;; ++n) {
      std::string suffix = " (" + std::to_string(n) + ")";
      // Each try starts again from the full base and cuts it until the suffix fits into 31: a base
      // of 31 characters keeps 27 before " (2)" and 26 before " (10)".
      std::string trimmed = base;
      while (QString::fromUtf8(trimmed).size() + static_cast<qsizetype>(suffix.size()) > 31 && !trimmed.empty()) {
        QString q = QString::fromUtf8(trimmed);
        q.chop(1);
        trimmed = q.toStdString();
      }
      chosen = trimmed + suffix;
      if (sheetNameProblem(chosen).empty()) break;
    }
  }
  // Copying a sheet of this workbook into itself reads the source while adding.
  Sheet& copy = addSheet(chosen, position);
  copy.copyContentFrom(source);
  // Different pools mean another workbook. This has to follow copyContentFrom, because it rewrites
  // the formulas and names already in the copy.
  if (source.data_ != data_.get()) copyTablesFrom(source, copy);
  return copy;
}

// Works in two passes: the first brings each table over and settles its name, the second rewrites
// texts that mention renamed tables. Parts and formats are copied from the source's pools into
// this workbook's.
void Workbook::copyTablesFrom(const Sheet& source, Sheet& copy) {
  const KeptBookParts& from = source.data_->kept;
  KeptBookParts& into = data_->kept;
  // Table names share one space with the workbook's names, without regard to case.
  std::set<QString> taken;
  for (const auto& s : sheets_) {
    for (const KeptTable& t : s->kept_.tables) taken.insert(upper(detail::tableName(t.xml)));
    for (const DefinedName& n : s->names_) taken.insert(upper(n.name));
  }
  for (const DefinedName& n : names_) taken.insert(upper(n.name));
  std::map<QString, std::string> renamed;
  std::map<int, int> copiedParts;
  for (const KeptTable& t : source.kept_.tables) {
    KeptTable c = t;
    const std::string name = detail::tableName(c.xml);
    if (name.empty()) continue;
    if (!c.links.empty()) {
      // A query names a connection of the workbook's connections part: it travels with
      // the table only where that part is free to take or is the same.
      const bool sameConnections =
          from.connections >= 0 && into.connections >= 0 &&
          from.parts[static_cast<std::size_t>(from.connections)].bytes == into.parts[static_cast<std::size_t>(into.connections)].bytes;
      // The first table with links brings the connections part along. For later ones both parts
      // exist and are compared by bytes; where they differ, or the source has none, the table
      // stays but loses its query.
      if (from.connections >= 0 && into.connections < 0) {
        std::vector<KeptPartLink> connections{{{}, {}, from.connections, {}}};
        copyKeptPartLinks(connections, from, into, copiedParts);
        if (!connections.empty()) into.connections = connections.front().part;
      } else if (!sameConnections) {
        c.links.clear();
        c.xml = detail::tableXmlWithoutQuery(c.xml);
      }
      copyKeptPartLinks(c.links, from, into, copiedParts);
    }
    c.xml = xmlWithFormatsCopied(c.xml, from, into);
    copyTableStyleOf(c.xml, from, into);
    std::string chosen = name;
    for (int n = 2; taken.contains(upper(chosen)); ++n) chosen = name + "_" + std::to_string(n);
    // Entered at once, so that the next table of the same sheet cannot pick the same name.
    taken.insert(upper(chosen));
    if (chosen != name) renamed[upper(name)] = chosen;
    copy.kept_.tables.push_back(std::move(c));
  }
  if (copy.kept_.tables.empty()) return;
  auto follow = [&](const std::string& formula) {
    return renameTableReferences(formula, [&](std::string_view table) -> std::optional<std::string> {
      auto it = renamed.find(upper(table));
      if (it == renamed.end()) return std::nullopt;
      return it->second;
    });
  };
  // A separate pass, since a table's formulas may name a table that was renamed after it; the map
  // must be complete first.
  for (std::size_t i = 0; i < copy.kept_.tables.size(); ++i) {
    KeptTable& t = copy.kept_.tables[i];
    const std::string name = detail::tableName(t.xml);
    auto it = renamed.find(upper(name));
    t.xml = detail::tableXmlRenamed(t.xml, it == renamed.end() ? name : it->second, follow);
  }
  if (renamed.empty()) return;
  for (auto& row : copy.cells_->rows())
    for (auto& cell : row.cells)
      if (cell.kind == CellKind::Formula) {
        detail::FormulaEntry& f = data_->formulas[cell.ref];
        // A cell of a shared formula has no text of its own, so its full text is built before
        // looking for table names.
        std::string text = detail::formulaText(*data_, f);
        std::string renamedText = follow(text);
        if (renamedText == text) continue;
        f.expression = std::move(renamedText);
        // Detaches the cell from its shared formula; otherwise formulaText would ignore the new
        // expression. Cells whose text did not change stay shared.
        f.shared = -1;
      }
  for (DefinedName& n : copy.names_) n.formula = follow(n.formula);
}

void Workbook::setActiveSheet(int index) {
  sheet(index);
  active_ = index;
}

StyleId Workbook::addStyle(const Style& style) { return data_->styles.add(style); }

// The check belongs here because StyleTable::at indexes without one.
const Style& Workbook::style(StyleId id) const {
  if (id >= data_->styles.size())
    throw ETolvaException(TError::Err_invalid_value, {"Unknown style " + std::to_string(id)});
  return data_->styles.at(id);
}

std::size_t Workbook::styleCount() const { return data_->styles.size(); }

void Workbook::setDefaultStyle(const Style& style) {
  data_->styles.replaceDefault(style);
  // Date styles remembered for a style may derive from the old default, so they are looked up
  // anew.
  data_->dateStyleOf.clear();
}

}  // namespace workbook
