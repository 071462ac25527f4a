// Dependency ordering by an iterative depth-first walk (long chains of rows must
// not exhaust the stack), then evaluation in that order.
#include "workbook/workbook_recalc.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "foundation/tolva_exception.h"
#include "workbook/formula_evaluator.h"
#include "workbook/formula_reference.h"
#include "workbook/sheet_access.h"
#include "workbook/template_data.h"
#include "workbook/workbook.h"

namespace workbook {
namespace {

// One formula cell during the run. The state is used twice: by the walk in order(), then, after a
// reset, to tell evaluated cells from waiting ones.
struct FormulaCell {
  int sheet, row, column;
  std::unique_ptr<FormulaNode> ast;  // none: the formula does not parse
  std::vector<FormulaRef> refs;
  FormulaValue result;
  enum class State : unsigned char { New, Open, Done } state = State::New;
  bool cyclic = false;
};

// Packs a position into one number: column in the low 20 bits, row in the next 28, sheet above.
// Sheet 1, row 2, column 3 gives 2^48 + 2 * 2^20 + 3.
std::uint64_t Key(int sheet, int row, int column) {
  return (static_cast<std::uint64_t>(sheet) << 48) | (static_cast<std::uint64_t>(row) << 20) |
         static_cast<std::uint64_t>(column);
}

FormulaValue FromCell(const CellValue& v) {
  switch (v.kind()) {
    case CellKind::Empty: return {};
    case CellKind::Number:
    case CellKind::Date: return FormulaValue::number(v.number());
    case CellKind::Text:
    case CellKind::RichText: return FormulaValue::text(v.kind() == CellKind::Text ? v.text() : v.richText().plainText());
    case CellKind::Boolean: return FormulaValue::boolean(v.boolean());
    case CellKind::Error: {
      auto e = formulaErrorFromText(v.text());
      // An error text the evaluator does not know counts as a value error.
      return FormulaValue::error(e ? *e : FormulaError::Value);
    }
    case CellKind::Formula: return FromCell(v.cachedValue());
  }
  return {};
}

CellValue ToCell(const FormulaValue& v) {
  switch (v.kind()) {
    case FormulaValue::Kind::Empty: return {};
    case FormulaValue::Kind::Number: return CellValue::fromNumber(v.numberValue());
    case FormulaValue::Kind::Text: return CellValue::fromText(v.textValue());
    case FormulaValue::Kind::Bool: return CellValue::fromBoolean(v.boolValue());
    case FormulaValue::Kind::Error: return CellValue::fromError(std::string(formulaErrorText(v.errorValue())));
  }
  return {};
}

// Visits the formula cells of a sheet in reading order.
template <typename Visit>
void forEachFormulaCell(const Sheet& sheet, const Visit& visit) {
  // Looks at the stored slots alone, so no cell value is built for cells without a formula.
  for (const detail::RowSlot& r : SheetAccess::cells(sheet).rows())
    for (const detail::CellSlot& c : r.cells)
      if (c.kind == CellKind::Formula) visit(r.index, static_cast<int>(c.column));
}

// Holds all formula cells in one list and refers to them by index. As the evaluator's context it
// answers with results of this run for formula cells and with stored values for the others.
class Recalc : public FormulaContext {
 public:
  explicit Recalc(Workbook& book) : book_(book) {}

  void run() {
    collect();
    order();
    // Cells a formula depends on come earlier in order_, so their results are ready. For A1 = B1 +
    // 1 and B1 = C1 * 2, B1 is evaluated before A1.
    for (FormulaCell* cell : order_) {
      // References without a sheet, and names, are resolved against the sheet of this cell.
      current_ = cell;
      if (cell->cyclic) cell->result = FormulaValue::error(FormulaError::Ref);
      else if (!cell->ast) cell->result = FormulaValue::error(FormulaError::Name);
      else cell->result = evaluateFormula(*cell->ast, *this);
      cell->state = FormulaCell::State::Done;
    }
    // Written back only after all cells are evaluated; an exception during evaluation leaves the
    // sheets untouched. The formula text is passed again unchanged, with the new result beside it.
    for (auto& cell : cells_) {
      Sheet& sheet = book_.sheet(cell.sheet);
      sheet.setFormula(cell.row, cell.column, sheet.value(cell.row, cell.column).formula(), ToCell(cell.result));
    }
  }

  FormulaValue cellValue(const FormulaRef& ref) override {
    int sheet = sheetOf(ref);
    if (sheet == 0) return FormulaValue::error(FormulaError::Ref);
    return valueAt(sheet, ref.row1, ref.col1);
  }

  bool forEachInRange(const FormulaRef& ref, const std::function<void(const FormulaValue&)>& fn) override {
    int index = sheetOf(ref);
    if (index == 0) return false;
    const Sheet& sheet = book_.sheet(index);
    // Cut at the last row of the sheet, so a reference to whole columns does not walk through a
    // million empty rows.
    int last = std::min(ref.row2, sheet.lastRow());
    for (int row = ref.row1; row <= last; ++row) {
      sheet.forEachCellInRow(row, [&](int column, const CellValue& value, StyleId) {
        if (column < ref.col1 || column > ref.col2 || value.isEmpty()) return;
        // Formula cells inside the range give their new result, not the cached one of the sheet.
        if (value.kind() == CellKind::Formula) return fn(valueAt(index, row, column));
        fn(FromCell(value));
      });
    }
    return true;
  }

  std::optional<FormulaNameTarget> resolveName(std::string_view name) override {
    // Sheet names first, then workbook names.
    auto find = [&](const std::vector<DefinedName>& names) -> std::optional<FormulaNameTarget> {
      for (const auto& n : names) {
        if (templateNameKey(n.name) != templateNameKey(name)) continue;
        // A name whose formula is not a plain reference is passed over and the search goes on.
        if (auto ref = parseFormulaRef(n.formula)) {
          if (ref->sheet.empty()) ref->sheet = book_.sheet(current_->sheet).name();
          return FormulaNameTarget{std::nullopt, ref};
        }
      }
      return std::nullopt;
    };
    if (auto r = find(book_.sheet(current_->sheet).definedNames())) return r;
    return find(book_.definedNames());
  }

 private:
  int sheetOf(const FormulaRef& ref) const {
    // Without a current cell there is no sheet to stand for an unqualified reference; 0 means no
    // sheet.
    if (ref.sheet.empty()) return current_ ? current_->sheet : 0;
    return book_.sheetIndex(ref.sheet);
  }

  // The index decides whether a cell is a formula of this run; other cells are read from the
  // sheet.
  FormulaValue valueAt(int sheet, int row, int column) {
    if (auto it = index_.find(Key(sheet, row, column)); it != index_.end()) {
      FormulaCell& c = cells_[it->second];
      if (c.state == FormulaCell::State::Done) return c.result;
      return FormulaValue::error(FormulaError::Ref);  // only reached inside a cycle
    }
    return FromCell(book_.sheet(sheet).value(row, column));
  }

  void collect() {
    for (int s = 1; s <= book_.sheetCount(); ++s) {
      // Only formulas matter: the other cells' values are not built at all.
      const Sheet& sheet = book_.sheet(s);
      forEachFormulaCell(sheet, [&](int row, int column) {
        const CellValue value = sheet.value(row, column);
        FormulaCell cell{s, row, column, nullptr, {}, {}};
        try {
          cell.ast = parseFormula(value.formula(), FormulaSyntax::CellFormula);
          collectFormulaRefs(*cell.ast, cell.refs);
          collectNameRefs(*cell.ast, s, cell.refs);
        } catch (const ETolvaException&) {
          // Collecting the references may fail after the parse succeeded. Dropping the tree makes
          // run() give the name error in both cases.
          cell.ast.reset();
        }
        // Taken before the push, so the size is the index the new cell will get.
        index_[Key(s, row, column)] = cells_.size();
        cells_.push_back(std::move(cell));
      });
    }
    // Formula cells of each sheet by position, to find those inside a referenced range.
    bySheet_.resize(static_cast<size_t>(book_.sheetCount()) + 1);
    for (std::size_t i = 0; i < cells_.size(); ++i) bySheet_[cells_[i].sheet].push_back(i);
  }

  // Defined names used by a formula stand for their ranges in the ordering.
  void collectNameRefs(const FormulaNode& node, int sheet, std::vector<FormulaRef>& out) {
    if (node.kind == FormulaNode::Kind::Name) {
      // resolveName takes the sheet from current_, which is not set while collecting. The probe
      // lends it one, and the former pointer is put back afterwards.
      FormulaCell probe{sheet, 0, 0, nullptr, {}, {}};
      FormulaCell* saved = current_;
      current_ = &probe;
      if (auto target = resolveName(node.text); target && target->ref) out.push_back(*target->ref);
      current_ = saved;
    }
    for (const auto& c : node.children) collectNameRefs(*c, sheet, out);
  }

  template <typename Fn>
  void forEachFormulaIn(int sheet, const FormulaRef& ref, Fn fn) {
    const auto& list = bySheet_[sheet];  // in row order, as collected
    // Binary search for the first row, then a walk to the last row with the columns filtered: for
    // B2:B10 it starts at row 2 and stops at the first formula below row 10.
    auto lo = std::partition_point(list.begin(), list.end(), [&](std::size_t i) { return cells_[i].row < ref.row1; });
    for (auto it = lo; it != list.end() && cells_[*it].row <= ref.row2; ++it)
      if (cells_[*it].column >= ref.col1 && cells_[*it].column <= ref.col2) fn(*it);
  }

  std::vector<std::size_t> dependencies(const FormulaCell& cell) {
    std::vector<std::size_t> deps;
    for (const auto& ref : cell.refs) {
      int sheet = ref.sheet.empty() ? cell.sheet : book_.sheetIndex(ref.sheet);
      // A missing sheet adds nothing to the ordering; the reference gives its error when
      // evaluated.
      if (sheet == 0) continue;
      forEachFormulaIn(sheet, ref, [&](std::size_t i) { deps.push_back(i); });
    }
    return deps;
  }

  // Depth-first walk with its own stack. A cell enters order_ once its dependencies are handled. A
  // formula that refers to itself finds itself open and is marked cyclic.
  void order() {
    struct Step {
      std::size_t cell;
      std::vector<std::size_t> deps;
      std::size_t next = 0;
    };
    std::vector<Step> stack;
    for (std::size_t start = 0; start < cells_.size(); ++start) {
      if (cells_[start].state != FormulaCell::State::New) continue;
      cells_[start].state = FormulaCell::State::Open;
      stack.push_back({start, dependencies(cells_[start])});
      while (!stack.empty()) {
        Step& top = stack.back();
        if (top.next < top.deps.size()) {
          // Advanced before the push, so the walk resumes with the following dependency when this
          // cell is on top again.
          std::size_t dep = top.deps[top.next++];
          FormulaCell& d = cells_[dep];
          if (d.state == FormulaCell::State::New) {
            d.state = FormulaCell::State::Open;
            // The push may move the stack's elements and leave "top" dangling; the loop takes it
            // afresh on its next round.
            stack.push_back({dep, dependencies(d)});
          } else if (d.state == FormulaCell::State::Open) {
            // A cycle: every cell on the stack from dep upward is part of it.
            for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
              cells_[it->cell].cyclic = true;
              if (it->cell == dep) break;
            }
          }
          continue;
        }
        cells_[top.cell].state = FormulaCell::State::Done;  // ordered; evaluated below
        // Pointers into cells_ hold because the list no longer grows after collect().
        order_.push_back(&cells_[top.cell]);
        stack.pop_back();
      }
    }
    // From here Done means evaluated: without the reset, valueAt would hand out empty results of
    // cells not yet computed.
    for (auto& c : cells_) c.state = FormulaCell::State::New;
  }

  Workbook& book_;
  std::vector<FormulaCell> cells_;
  std::unordered_map<std::uint64_t, std::size_t> index_;
  std::vector<std::vector<std::size_t>> bySheet_;
  std::vector<FormulaCell*> order_;
  FormulaCell* current_ = nullptr;
};
}  // namespace

void recalculateWorkbook(Workbook& book) { Recalc(book).run(); }

}  // namespace workbook
