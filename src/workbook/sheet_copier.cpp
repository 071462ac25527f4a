// Moving cell values between pools.
#include "workbook/sheet_copier.h"

#include <algorithm>

namespace workbook::detail {

StyleId SlotCopier::style(StyleId id) {
  if (sameBook() || id == kDefaultStyle) return id;
  if (id >= styles_.size()) styles_.resize(std::max<std::size_t>(id + 1, from_.styles.size()), kUnmapped);
  StyleId& mapped = styles_[id];
  if (mapped == kUnmapped) mapped = to_.styles.add(from_.styles.at(id));
  return mapped;
}

void SlotCopier::keepTextNumbers() {
  if (sameBook()) return;
  if (to_.strings.size() == 0) {
    // A workbook without texts yet takes the source's table whole: every text keeps its number.
    to_.strings.shareTextsOf(from_.strings);
    textsShared_ = true;
    return;
  }
  texts_.assign(from_.strings.size(), kUnmapped);
  // Room for them all at once rather than growing the table step by step on the way.
  to_.strings.reserve(from_.strings.size());
}

std::uint32_t SlotCopier::text(std::uint32_t ref) {
  if (textsShared_) return ref;
  if (ref >= texts_.size()) return to_.strings.intern(from_.strings.at(ref));
  std::uint32_t& mapped = texts_[ref];
  if (mapped == kUnmapped) mapped = to_.strings.intern(from_.strings.at(ref));
  return mapped;
}

CellSlot SlotCopier::slot(const CellSlot& s) {
  CellSlot c = s;
  c.style = style(s.style);
  // Rich texts and formulas get entries of their own even within one workbook, so that
  // storing a new value into a cell may reuse its entry.
  switch (s.kind) {
    case CellKind::Text:
    case CellKind::Error:
      if (!sameBook()) c.ref = text(s.ref);
      break;
    case CellKind::RichText:
      c.ref = static_cast<std::uint32_t>(to_.richTexts.size());
      to_.richTexts.push_back(RichText(from_.richTexts[s.ref]));
      break;
    case CellKind::Formula:
      c.ref = static_cast<std::uint32_t>(to_.formulas.size());
      if (sameBook() || from_.formulas[s.ref].shared < 0)
        to_.formulas.push_back(FormulaEntry(from_.formulas[s.ref]));
      else
        to_.formulas.push_back({formulaText(from_, from_.formulas[s.ref]), from_.formulas[s.ref].cached});
      break;
    default:
      break;
  }
  return c;
}

CellValue slotValue(const WorkbookData& data, const CellSlot& s) {
  switch (s.kind) {
    case CellKind::Number:
      return CellValue::fromNumber(s.number);
    case CellKind::Date:
      return CellValue::fromDate(s.number);
    case CellKind::Boolean:
      return CellValue::fromBoolean(s.ref != 0);
    case CellKind::Text:
      return CellValue::fromText(std::string(data.strings.at(s.ref)));
    case CellKind::Error:
      return CellValue::fromError(std::string(data.strings.at(s.ref)));
    case CellKind::RichText:
      return CellValue::fromRichText(data.richTexts[s.ref]);
    case CellKind::Formula: {
      const FormulaEntry& f = data.formulas[s.ref];
      return CellValue::fromFormula(formulaText(data, f), f.cached);
    }
    default:
      return {};
  }
}

void storeSharedFormula(WorkbookData& data, CellSlot& s, FormulaEntry entry) {
  s.kind = CellKind::Formula;
  s.number = 0;
  s.ref = static_cast<std::uint32_t>(data.formulas.size());
  data.formulas.push_back(std::move(entry));
}

void storeValue(WorkbookData& data, CellSlot& s, const CellValue& v) {
  // A cell that held a rich text or a formula owns its entry: a new one of the same kind reuses it.
  const CellKind oldKind = s.kind;
  const std::uint32_t oldRef = s.ref;
  s.kind = v.kind();
  s.number = 0;
  switch (v.kind()) {
    case CellKind::Number:
    case CellKind::Date:
      s.number = v.number();
      break;
    case CellKind::Boolean:
      s.ref = v.boolean() ? 1 : 0;
      break;
    case CellKind::Text:
    case CellKind::Error:
      s.ref = data.strings.intern(v.text());
      break;
    case CellKind::RichText:
      if (oldKind == CellKind::RichText && oldRef < data.richTexts.size()) {
        s.ref = oldRef;
        data.richTexts[oldRef] = v.richText();
        break;
      }
      s.ref = static_cast<std::uint32_t>(data.richTexts.size());
      data.richTexts.push_back(v.richText());
      break;
    case CellKind::Formula:
      if (oldKind == CellKind::Formula && oldRef < data.formulas.size()) {
        s.ref = oldRef;
        FormulaEntry& old = data.formulas[oldRef];
        if ((old.shared >= 0 || !old.arrayRange.empty()) && formulaText(data, old) == v.formula())
          old.cached = v.cachedValue();  // a new result: the cell stays part of its shared or array formula
        else
          old = {v.formula(), v.cachedValue()};
        break;
      }
      s.ref = static_cast<std::uint32_t>(data.formulas.size());
      data.formulas.push_back({v.formula(), v.cachedValue()});
      break;
    case CellKind::Empty:
      break;
  }
}

}  // namespace workbook::detail
