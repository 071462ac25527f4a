// The template run: one SheetFiller per sheet writes the rows of the template,
// band copies included, from a scratch copy of the sheet into the emptied sheet,
// then the formulas of all sheets are mapped to the new rows and recalculated.
#include "workbook/template_filler.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "foundation/log.h"
#include "foundation/tolva_exception.h"
#include "workbook/formula_evaluator.h"
#include "workbook/formula_rewrite.h"
#include "workbook/image_size.h"
#include "workbook/number_format.h"
#include "workbook/row_autofit.h"
#include "workbook/template_bands.h"
#include "workbook/template_html_text.h"
#include "workbook/template_row_map.h"
#include "workbook/template_tag.h"
#include "workbook/text_to_value.h"
#include "workbook/units.h"
#include "workbook/workbook.h"
#include "workbook/workbook_recalc.h"

namespace workbook {
namespace {

// Never returns, so code after a failed test can use the table, format or value without testing it
// again.
[[noreturn]] void FillFail(const std::string& message) { throw ETolvaException(TError::Err_Template, {message}); }

// One table or view being walked by a band: its records and the current one.
struct Frame {
  // Names in tags are compared with this key through isTemplateNameKey; for a view it is the
  // view's own name, not that of the table beneath it.
  std::string key;  // templateNameKey of the band's source
  const TemplateRecordSource* records = nullptr;
  std::size_t index = 0;
};

// Names in tag expressions: "table.field" of the innermost band over that table,
// plain names as fields of a view's candidate record, then variables.
class TagContext : public FormulaContext {
 public:
  // Both arguments are held by reference: the context sees the bands open at the moment of a
  // lookup and must not outlive them.
  TagContext(const TemplateData& data, const std::vector<Frame>& frames) : data_(data), frames_(frames) {}

  // The record a view condition is tested on; its fields are reachable by bare name.
  const Frame* candidate = nullptr;
  // Evaluation goes on after an unknown name, so callers must test this after evaluateFormula;
  // evaluate() and recordsOf() do, and turn it into a default text or an error.
  std::string missingName;  // the first name that had no value

  // Once the part before the dot matches the candidate or an open band, that record's answer is
  // final, even when it has no such field. A dotted name that matches none goes on whole, as a
  // bare field and then as a variable.
  std::optional<TemplateValue> lookup(std::string_view name) {
    auto dot = name.find('.');
    if (dot != std::string_view::npos) {
      const std::string_view table = name.substr(0, dot);
      std::string_view field = name.substr(dot + 1);
      if (candidate && isTemplateNameKey(candidate->key, table))
        return candidate->records->field(candidate->index, field);
      // Searched from the back because the innermost band is pushed last: with two nested bands
      // over the same table, the inner record hides the outer one.
      for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
        if (isTemplateNameKey(it->key, table)) return it->records->field(it->index, field);
    }
    if (candidate)
      if (auto v = candidate->records->field(candidate->index, name)) return v;
    if (const TemplateValue* v = data_.variable(name)) return *v;
    return std::nullopt;
  }

  // Tags are evaluated apart from any sheet, so a cell reference in a tag gives a reference error
  // and a range yields no cells.
  FormulaValue cellValue(const FormulaRef&) override { return FormulaValue::error(FormulaError::Ref); }
  bool forEachInRange(const FormulaRef&, const std::function<void(const FormulaValue&)>&) override { return false; }
  std::optional<FormulaNameTarget> resolveName(std::string_view name) override {
    auto v = lookup(name);
    if (!v) {
      // Only the first unknown name is kept, since that is the one named in the error message.
      if (missingName.empty()) missingName = std::string(name);
      return std::nullopt;
    }
    return FormulaNameTarget{v->value, std::nullopt};
  }
  std::optional<FormulaValue> callFunction(std::string_view name, const std::vector<FormulaValue>& args) override {
    const TemplateFunction* f = data_.function(name);
    if (!f) return std::nullopt;
    return (*f)(args);
  }
  char decimalSeparator() const override { return data_.options.decimalSeparator; }

 private:
  const TemplateData& data_;
  const std::vector<Frame>& frames_;
};

// A template cell that needs work when written: tags or a formula.
struct ActiveCell {
  int column = 0;
  std::string text;  // the cell text (tags) or the formula (without "=")
  bool isFormula = false;
  std::vector<TemplateTag> tags;
};

// A formula written to the output, mapped once all sheets are filled.
struct PendingFormula {
  // templateRow and path tell from which template row and for which record of each enclosing band
  // the formula was written; mapRef needs both to pick the matching copy of a referenced row.
  int outRow, column, templateRow;
  std::vector<int> path;
  // Points at the text of an ActiveCell in FilledSheet::cells, so those vectors must not change
  // once the first block has been emitted.
  const std::string* formula;
};

// What the formula mapping needs to know of each filled sheet.
struct FilledSheet {
  Sheet* sheet = nullptr;
  std::string templateName;
  TemplateRowMap rowMap;
  // The pointers lead into bands below and are compared by identity in mapRef, so bands must not
  // be changed or copied elsewhere after markBands.
  std::vector<std::vector<const TemplateBand*>> bandsOfRow;  // by template row, outermost first
  std::vector<TemplateBand> bands;
  std::vector<std::vector<ActiveCell>> cells;  // by template row; kept for the formula texts
  std::vector<PendingFormula> formulas;
};

// Fills one sheet and is used for a single run(). What must outlive it for the formula mapping
// goes into the FilledSheet; the scratch sheet, the open frames and the output position end with
// it.
class SheetFiller {
 public:
  SheetFiller(Workbook& book, int sheetIndex, const TemplateData& data,
              const std::unordered_map<std::string, TemplateView>& views, FilledSheet& state)
      : book_(book), index_(sheetIndex), data_(data), views_(views), state_(state), out_(book.sheet(sheetIndex)) {}

  // The order matters: bands and cells are read while the sheet still holds the template, the
  // scratch copy is made before the rows are deleted, and everything that asks the row map waits
  // until finish() has been called.
  void run() {
    state_.sheet = &out_;
    state_.templateName = out_.name();
    state_.bands = findTemplateBands(book_, index_);
    const int last = out_.lastRow();
    state_.rowMap = TemplateRowMap(last);
    // Template rows count from 1, so the vectors indexed by row have one element more than there
    // are rows and element 0 stays unused.
    state_.bandsOfRow.assign(static_cast<size_t>(last) + 1, {});
    for (const auto& b : state_.bands) markBands(b, {});
    compileCells(last);
    removeTemplateBandNames(book_, index_);

    // Read from a scratch copy in the same workbook, so that cell slots and styles are shared.
    Sheet& scratch = book_.copySheet(out_, 0, "~tolva fill " + std::to_string(index_));
    // Removes the scratch sheet on every way out of run(), also when a tag fails. The exception is
    // caught inside because one leaving a destructor during unwinding would end the program.
    struct ScratchGuard {
      Workbook& book;
      Sheet& sheet;
      ~ScratchGuard() {
        try {
          // The position is looked up at this moment instead of being remembered, so it is right
          // whatever happened to the sheet order in between.
          book.deleteSheet(book.indexOf(sheet));
        } catch (...) {
          // Deleting only fails when it is the last sheet, which it never is here.
          LogCaughtException(TLogLevel::Error, "TemplateFiller.DeleteScratch");
        }
      }
    } guard{book_, scratch};
    scratch_ = &scratch;
    // Deleting the template rows would drop the title rows: they are mapped to the filled rows below.
    const auto titleRows = out_.pageSetup().titleRows;
    if (last > 0) out_.deleteRows(1, last);
    emitRange(1, last, state_.bands);
    // outRow_ is the next free row, so the last written one is one less. The map needs it for rows
    // below the template: with 10 template rows filled to 25, a reference to row 12 becomes row
    // 27.
    state_.rowMap.finish(outRow_ - 1);
    mapTitleRows(titleRows);
    moveKeptRanges();
    // Heights are fitted only now, when all values, fonts and column widths of the sheet are in
    // place.
    const std::vector<double> heights = RowHeightFitter().heights(out_, autofitRows_);
    for (std::size_t i = 0; i < autofitRows_.size(); ++i)
      out_.setRowHeight(autofitRows_[i], std::max(heights[i], pictureHeight(autofitRows_[i])));
    fillHeaderFooter();
  }

 private:
  // The rows printed on every page follow their template rows (all copies of a band's rows).
  void mapTitleRows(const std::optional<std::pair<int, int>>& titles) {
    // Cleared first, so that titles whose template rows were never written leave no stale row
    // numbers behind.
    out_.pageSetup().titleRows.reset();
    if (!titles) return;
    // The empty path prefix matches every copy. Titles on rows 2 to 3, with a band over those rows
    // and three records, become rows 2 to 7.
    const auto first = state_.rowMap.firstRow(titles->first, titles->second, {});
    const auto lastRow = state_.rowMap.lastRow(titles->first, titles->second, {});
    if (first && lastRow && *first <= *lastRow) out_.pageSetup().titleRows = std::pair{*first, *lastRow};
  }

  // Tables, conditional formats and validations kept from the template cover the rows
  // their template rows became: a band's row repeated for each record widens them.
  void moveKeptRanges() {
    const TemplateRowMap& map = state_.rowMap;
    // Only rows are mapped, as filling never moves columns. A range gets no new place when none of
    // its rows was written, for example when it lies wholly in a band without records.
    out_.keptParts().moveRanges([&](const CellRange& r) -> std::optional<CellRange> {
      const auto first = map.firstRow(r.firstRow, r.lastRow, {});
      const auto last = map.lastRow(r.firstRow, r.lastRow, {});
      if (!first || !last || *last < *first) return std::nullopt;
      return CellRange{*first, r.firstColumn, *last, r.lastColumn};
    });
  }

  // outer is taken by value, so each band extends its own copy and siblings do not see each other.
  // Children are marked after their parent and overwrite its entry: with a band on rows 2 to 6 and
  // a child on 3 to 4, row 3 lists both and row 5 only the outer one.
  void markBands(const TemplateBand& band, std::vector<const TemplateBand*> outer) {
    outer.push_back(&band);
    int last = static_cast<int>(state_.bandsOfRow.size()) - 1;
    // A band may reach below the last used row; the limit keeps the index inside the vector.
    for (int r = band.firstRow; r <= std::min(band.lastRow, last); ++r) state_.bandsOfRow[r] = outer;
    for (const auto& c : band.children) markBands(c, outer);
  }

  // Tags are parsed once per template cell and reused for every record. Cells with neither tags
  // nor a formula are not listed, because copyRows already brings them over complete.
  void compileCells(int last) {
    state_.cells.assign(static_cast<size_t>(last) + 1, {});
    out_.forEachCell([&](int row, int column, const CellValue& value, StyleId) {
      ActiveCell cell;
      cell.column = column;
      if (value.kind() == CellKind::Formula) {
        cell.isFormula = true;
        cell.text = value.formula();
      } else if ((value.kind() == CellKind::Text || value.kind() == CellKind::RichText) &&
                 hasTemplateTags(value.text())) {
        // Tags in formatted text fill the plain text; the result takes the cell's format.
        cell.text = value.text();
        try {
          cell.tags = parseTemplateTags(cell.text);
        } catch (const ETolvaException& e) {
          FillFail(where(row, column) + e.what());
        }
        // The quick test for tag marks can hit a text in which the parser finds no tag; such a
        // cell is copied as it is.
        if (cell.tags.empty()) return;
      } else {
        return;
      }
      state_.cells[row].push_back(std::move(cell));
    });
  }

  std::string where(int row, int column) const {
    return "Sheet " + out_.name() + " cell " + columnName(column) + std::to_string(row) + ": ";
  }

  // Writes template rows first to last, calling emitBand for each band, which calls back here with
  // its children. With rows 1 to 10 and a band on 4 to 5 this gives block 1 to 3, the band, then
  // block 6 to 10. The bands must be in row order and must not overlap.
  void emitRange(int first, int last, const std::vector<TemplateBand>& bands) {
    int row = first;
    for (const auto& band : bands) {
      if (band.firstRow > last) break;
      if (band.firstRow > row) emitBlock(row, band.firstRow - 1);
      emitBand(band);
      row = band.lastRow + 1;
    }
    if (row <= last) emitBlock(row, last);
  }

  // The record positions of a band's table, or of its view filtered in the current context.
  std::pair<const TemplateRecordSource*, std::vector<std::size_t>> recordsOf(const TemplateBand& band) {
    // Views are looked up before tables, so a view with the same name as a table hides it.
    std::string key = templateNameKey(band.source);
    std::vector<std::size_t> positions;
    if (auto v = views_.find(key); v != views_.end()) {
      auto table = data_.table(v->second.source);
      if (!table) FillFail("View " + band.source + ": no table " + v->second.source + " in the data");
      // The context includes the open frames, so a condition can compare with the current record
      // of an outer band. That is why a nested view is filtered anew each time its band is
      // entered.
      TagContext ctx(data_, frames_);
      // Carries the view's key, so a condition can write a field bare or with the view's name in
      // front; ctx holds a pointer to it and follows the index set in the loop.
      Frame candidate{key, table.get(), 0};
      ctx.candidate = &candidate;
      for (std::size_t i = 0; i < table->size(); ++i) {
        candidate.index = i;
        bool take = true;
        if (v->second.condition) {
          FormulaValue r = formulaValueToBool(evaluateFormula(*v->second.condition, ctx));
          if (!ctx.missingName.empty()) FillFail("View " + band.source + ": unknown name " + ctx.missingName);
          // A condition that evaluates to an error leaves the record out; only an unknown name
          // stops the run.
          take = !r.isError() && r.boolValue();
        }
        if (take) positions.push_back(i);
      }
      return {table.get(), std::move(positions)};
    }
    auto table = data_.table(band.source);
    if (!table) FillFail("Sheet " + out_.name() + ": band " + band.defined + " has no table " + band.source + " in the data");
    positions.resize(table->size());
    for (std::size_t i = 0; i < positions.size(); ++i) positions[i] = i;
    return {table.get(), std::move(positions)};
  }

  void emitBand(const TemplateBand& band) {
    // Done before the band's own frame is pushed, so that a view condition sees only the bands
    // around it.
    auto [records, positions] = recordsOf(band);
    // The table object lives in the data for the whole run.
    frames_.push_back(Frame{templateNameKey(band.source), records, 0});
    path_.push_back(0);
    for (std::size_t k = 0; k < positions.size(); ++k) {
      frames_.back().index = positions[k];
      // The path counts copies, not records: if a view takes records 2 and 5, the frame index is 2
      // and then 5 while the path entry is 0 and then 1. Paths thus rise in output order, which
      // the binary search of the row map relies on.
      path_.back() = static_cast<int>(k);
      // With no records this is never reached: the band's rows are neither written nor entered in
      // the map, and references to them alone find no row.
      emitRange(band.firstRow, band.lastRow, band.children);
    }
    path_.pop_back();
    frames_.pop_back();
  }

  void emitBlock(int first, int last) {
    // outRow_ + (last - first) is the last row the block would take, so a block that ends exactly
    // on kMaxRows still fits.
    if (outRow_ + (last - first) > kMaxRows) FillFail("Sheet " + out_.name() + ": the filled rows do not fit on a sheet");
    out_.copyRows(*scratch_, first, last, outRow_);
    for (int t = first; t <= last; ++t) {
      int o = outRow_ + (t - first);
      state_.rowMap.add(t, path_, o);
      for (const ActiveCell& cell : state_.cells[t]) {
        if (cell.isFormula) {
          // Formulas wait until all sheets are filled, since they may refer to rows further down
          // or on a sheet whose row map does not exist yet. The current path is copied because
          // path_ changes with the next record.
          state_.formulas.push_back(PendingFormula{o, cell.column, t, path_, &cell.text});
          continue;
        }
        try {
          fillCell(cell, o);
        } catch (const ETolvaException& e) {
          FillFail(where(t, cell.column) + e.what());
        } catch (const std::exception& e) {
          // Functions and formats supplied with the data may throw other exceptions; these too are
          // reported with the template cell they came from.
          FillFail(where(t, cell.column) + e.what());
        }
      }
    }
    outRow_ += last - first + 1;
  }

  // Applies directives found in a text and returns the text without them.
  std::string applyDirectives(const std::string& text, int row, int column) {
    if (!hasTemplateTags(text)) return text;
    auto tags = parseTemplateDirectives(text);
    if (tags.empty()) return text;
    std::string rest;
    size_t copied = 0;
    for (const auto& tag : tags) {
      rest.append(text, copied, tag.begin - copied);
      // rest is passed along so that a directive that produces text, such as SheetPos, adds it
      // exactly where its tag stood.
      applyDirective(tag, row, column, rest);
      copied = tag.end;
    }
    rest.append(text, copied);
    return rest;
  }

  void applyDirective(const TemplateTag& tag, int row, int column, std::string& text) {
    switch (tag.kind) {
      case TemplateTag::Kind::RowAutofit:
        // Rows are filled from top to bottom, so comparing with the last entry is enough to keep
        // each row once, however many of its cells ask for autofit.
        if (autofitRows_.empty() || autofitRows_.back() != row) autofitRows_.push_back(row);
        break;
      case TemplateTag::Kind::ColumnWidth: out_.setColumnWidth(column, tag.width); break;
      case TemplateTag::Kind::SheetPos: text += std::to_string(book_.indexOf(out_)); break;
      case TemplateTag::Kind::Format: applyFormat(tag, row, column); break;
      // fillCell evaluates expressions itself and does not pass them here.
      case TemplateTag::Kind::Expression: break;
    }
  }

  void applyFormat(const TemplateTag& tag, int row, int column) {
    const FormulaNode& call = *tag.expression;
    const TemplateFormat* format = data_.format(call.text);
    if (!format) FillFail("unknown format " + call.text);
    TagContext ctx(data_, frames_);
    std::vector<FormulaValue> args;
    for (const auto& a : call.children) args.push_back(evaluateFormula(*a, ctx));
    // Starts from the cell's present style, so several formats in one cell build on each other and
    // what a format does not touch stays as the template had it.
    Style style = out_.style(row, column);
    (*format)(args, style);
    out_.setStyle(row, column, style);
  }

  // Variables in page headers and footers ("&C<#title>"); directives have no place there.
  void fillHeaderFooter() {
    HeaderFooter& hf = out_.headerFooter();
    // All bands are closed by now, so names here find variables but no record fields.
    for (std::string* text : {&hf.oddHeader, &hf.oddFooter, &hf.evenHeader, &hf.evenFooter, &hf.firstHeader,
                              &hf.firstFooter}) {
      if (!hasTemplateTags(*text)) continue;
      try {
        std::string filled;
        size_t copied = 0;
        for (const auto& tag : parseTemplateTags(*text)) {
          filled.append(*text, copied, tag.begin - copied);
          copied = tag.end;
          if (tag.kind == TemplateTag::Kind::SheetPos) filled += std::to_string(book_.indexOf(out_));
          if (tag.kind != TemplateTag::Kind::Expression) continue;
          auto v = evaluate(tag);
          // A header or footer takes only text, so a picture value adds nothing.
          if (!v->image) filled += formulaValueToText(v->value, data_.options.decimalSeparator);
        }
        filled.append(*text, copied);
        *text = std::move(filled);
      } catch (const ETolvaException& e) {
        FillFail("Sheet " + out_.name() + " header or footer: " + e.what());
      }
    }
  }

  // Evaluates one expression tag; image receives a picture value.
  std::optional<TemplateValue> evaluate(const TemplateTag& tag) {
    TagContext ctx(data_, frames_);
    TemplateValue result;
    // A bare name is looked up directly to keep the whole TemplateValue, with its picture or date
    // mark; a computed expression yields only a FormulaValue and loses both.
    if (tag.expression->kind == FormulaNode::Kind::Name) {
      auto v = ctx.lookup(tag.expression->text);
      if (!v) ctx.missingName = tag.expression->text;
      else result = std::move(*v);
    } else {
      result.value = evaluateFormula(*tag.expression, ctx);
    }
    if (!ctx.missingName.empty()) {
      // The default replaces the whole result, not just the missing name: if one of two added
      // names is unknown, the sum is dropped and the default text is used. Without a default the
      // call throws, so callers may use the returned value untested.
      if (tag.defaultText) return TemplateValue::text(*tag.defaultText);
      FillFail("no value for " + ctx.missingName);
    }
    return result;
  }

  void fillCell(const ActiveCell& cell, int row) {
    const int column = cell.column;
    // A cell that is nothing but one expression tag keeps the type of its value. "<#title>" has 8
    // characters and its tag runs from 0 to 8, so it is single; with a word in front the result is
    // always text.
    bool single = cell.tags.size() == 1 && cell.tags[0].begin == 0 && cell.tags[0].end == cell.text.size() &&
                  cell.tags[0].kind == TemplateTag::Kind::Expression;
    if (single) {
      auto v = evaluate(cell.tags[0]);
      return setTyped(*v, row, column);
    }
    std::string text;
    size_t copied = 0;
    for (const auto& tag : cell.tags) {
      text.append(cell.text, copied, tag.begin - copied);
      copied = tag.end;
      if (tag.kind != TemplateTag::Kind::Expression) {
        applyDirective(tag, row, column, text);
        continue;
      }
      auto v = evaluate(tag);
      if (v->image) {
        placePicture(v->image, row, column);
        continue;
      }
      text += formulaValueToText(v->value, data_.options.decimalSeparator);
    }
    text.append(cell.text, copied);
    // Inserted values can bring directives of their own, so the finished text is searched once
    // more before it is stored.
    setText(applyDirectives(text, row, column), row, column);
  }

  void setTyped(const TemplateValue& v, int row, int column) {
    if (v.image) {
      // The copied cell still holds the tag text, which would otherwise show behind the picture.
      out_.clearValue(row, column);
      return placePicture(v.image, row, column);
    }
    const FormulaValue& value = v.value;
    switch (value.kind()) {
      case FormulaValue::Kind::Empty: return out_.clearValue(row, column);
      case FormulaValue::Kind::Number:
        if (v.isDate) return out_.setDate(row, column, value.numberValue());
        return out_.setNumber(row, column, value.numberValue());
      case FormulaValue::Kind::Bool: return out_.setBoolean(row, column, value.boolValue());
      case FormulaValue::Kind::Error: return out_.setError(row, column, formulaErrorText(value.errorValue()));
      case FormulaValue::Kind::Text: break;
    }
    // Most values hold no directive: their text is used where it is.
    std::string withoutDirectives;
    // withoutDirectives is declared outside the expression because text may refer to it until the
    // end of the method.
    const std::string& text = hasTemplateTags(value.textValue())
                                  ? (withoutDirectives = applyDirectives(value.textValue(), row, column))
                                  : value.textValue();
    // Directives are already cut out here, so a number behind one is still recognized. Cells that
    // mix text and tags do not come this way and stay text.
    if (data_.options.convertTextToValues) {
      if (auto converted = convertTextToValue(text)) {
        if (converted->isDate) return setConvertedDate(*converted, row, column);
        return out_.setNumber(row, column, converted->number);
      }
    }
    setText(text, row, column);
  }

  // A date read from a text prints in the form it was written in, unless the
  // template gave the cell a date format of its own.
  void setConvertedDate(const TextAsValue& date, int row, int column) {
    if (!date.dateFormat.empty() && !isDateFormat(out_.style(row, column).numberFormat)) {
      Style dated = out_.style(row, column);
      dated.numberFormat = std::string(date.dateFormat);
      out_.setStyle(row, column, dated);
    }
    out_.setDate(row, column, date.number);
  }

  void setText(const std::string& text, int row, int column) {
    if (text.empty()) return out_.clearValue(row, column);
    if (data_.options.htmlText && mayHoldHtml(text)) {
      if (auto rich = htmlToRichText(text, out_.style(row, column).font)) {
        // Entities and line breaks alone give runs without fonts: "a &amp; b" is stored as the
        // plain text "a & b", not as rich text.
        bool plain = std::all_of(rich->runs.begin(), rich->runs.end(), [](const RichTextRun& r) { return !r.font; });
        if (plain) return out_.setText(row, column, rich->plainText());
        return out_.setRichText(row, column, *rich);
      }
    }
    out_.setText(row, column, text);
  }

  // Pictures were sized to their cells when placed: an autofitted row keeps room for
  // those anchored in it (a picture over several merged rows sizes none of them).
  double pictureHeight(int row) const {
    int pixels = 0;
    for (const Picture& picture : out_.pictures()) {
      if (picture.row != row) continue;
      if (auto merged = out_.mergedRangeAt(picture.row, picture.column); merged && merged->firstRow != merged->lastRow)
        continue;
      // The row must reach down to the picture's lower edge, so the offset from the row's top
      // counts too. With several pictures the lowest edge decides.
      pixels = std::max(pixels, picture.offsetY + picture.height);
    }
    return pixels > 0 ? pixelsToRowHeight(pixels) : 0.0;
  }

  // The picture fills the cell (or its merged range) as far as its proportions allow.
  void placePicture(const ImageBytes& bytes, int row, int column) {
    if (!bytes || bytes->empty()) return;
    int boxWidth = 0, boxHeight = 0;
    CellRange area{row, column, row, column};
    if (auto merged = out_.mergedRangeAt(row, column)) area = *merged;
    for (int c = area.firstColumn; c <= area.lastColumn; ++c) boxWidth += out_.columnWidthPixels(c);
    for (int r = area.firstRow; r <= area.lastRow; ++r) boxHeight += out_.rowHeightPixels(r);
    Picture picture;
    picture.bytes = bytes;
    picture.kind = detectImageKind(*bytes);
    picture.row = row;
    picture.column = column;
    // The full box is the fallback when the image size cannot be read; at least one pixel is kept
    // in case the columns or rows have no size.
    picture.width = std::max(boxWidth, 1);
    picture.height = std::max(boxHeight, 1);
    if (auto size = imagePixelSize(*bytes)) {
      // The smaller ratio makes both sides fit: a 200 by 100 image in a box of 100 by 80 gets
      // min(0.5, 0.8) = 0.5 and becomes 100 by 50. Smaller images are enlarged the same way.
      double scale = std::min(static_cast<double>(boxWidth) / size->first, static_cast<double>(boxHeight) / size->second);
      if (scale > 0) {
        picture.width = std::max(1, static_cast<int>(std::lround(size->first * scale)));
        picture.height = std::max(1, static_cast<int>(std::lround(size->second * scale)));
      }
    }
    picture.name = "Picture " + std::to_string(out_.pictures().size() + 1);
    out_.addPicture(std::move(picture));
  }

  Workbook& book_;
  int index_;
  const TemplateData& data_;
  const std::unordered_map<std::string, TemplateView>& views_;
  FilledSheet& state_;
  Sheet& out_;
  Sheet* scratch_ = nullptr;
  std::vector<Frame> frames_;
  // Runs parallel to frames_: one entry per open band, outermost first, holding the number of the
  // current copy.
  std::vector<int> path_;
  std::vector<int> autofitRows_;
  // The next free output row, counted from 1; emitBlock alone moves it on.
  int outRow_ = 1;
};

// Maps the references of the written formulas (and of names and print areas) to the filled rows.
class FormulaMapper {
 public:
  explicit FormulaMapper(std::vector<FilledSheet>& sheets) : sheets_(sheets) {
    // Keyed by the name the sheet had when its filling began, as that is the name the template's
    // formulas use. The pointers stay valid only while the vector is not resized.
    for (auto& s : sheets_) byName_[templateNameKey(s.templateName)] = &s;
  }

  void mapFormulas() {
    for (auto& s : sheets_) {
      for (const auto& f : s.formulas) {
        std::string mapped;
        try {
          mapped = rewriteFormulaRefs(*f.formula, [&](FormulaRef& ref) { return mapRef(ref, &s, f.templateRow, f.path); });
        } catch (const ETolvaException&) {
          mapped = *f.formula;  // a formula the tokenizer cannot read stays as it was
        }
        s.sheet->setFormula(f.outRow, f.column, mapped);
      }
    }
  }

  void mapNames(Workbook& book) {
    // Template row 0 and an empty path mean that a name belongs to no record, so its ranges cover
    // all copies of the rows. For workbook names there is no local sheet, and references without a
    // sheet name stay unchanged.
    auto mapName = [&](DefinedName& n, FilledSheet* local) {
      try {
        n.formula = rewriteFormulaRefs(n.formula, [&](FormulaRef& ref) { return mapRef(ref, local, 0, {}); });
      } catch (const ETolvaException&) {
      }
    };
    for (auto& n : book.definedNames()) mapName(n, nullptr);
    for (auto& s : sheets_) {
      for (auto& n : s.sheet->definedNames()) mapName(n, &s);
      auto& area = s.sheet->pageSetup().printArea;
      if (!area) continue;
      FormulaRef ref;
      ref.shape = FormulaRef::Shape::Range;
      ref.row1 = area->firstRow;
      ref.row2 = area->lastRow;
      ref.col1 = area->firstColumn;
      ref.col2 = area->lastColumn;
      // The area is wrapped in a range reference to share mapRef; only its rows are taken back,
      // and it stays as it was if none of them was written.
      if (mapRef(ref, &s, 0, {})) {
        area->firstRow = ref.row1;
        area->lastRow = ref.row2;
      }
    }
  }

 private:
  // Changes ref to the filled rows and returns false when none of its rows was written. References
  // to sheets that were not filled, and whole columns, return true unchanged.
  bool mapRef(FormulaRef& ref, FilledSheet* own, int templateRow, const std::vector<int>& path) {
    FilledSheet* target = own;
    if (!ref.sheet.empty()) {
      auto it = byName_.find(templateNameKey(ref.sheet));
      target = it == byName_.end() ? nullptr : it->second;
    }
    if (!target || ref.shape == FormulaRef::Shape::Columns) return true;
    // Gives the part of the formula's path that the referenced row shares. A formula in the third
    // copy of a band has path {2}: a row of the same band gets {2} and so the same record, a row
    // outside it gets {}. Absolute rows and other sheets also get {}, which matches all copies.
    auto prefixFor = [&](int row, bool absolute) {
      std::vector<int> prefix;
      if (absolute || target != own || templateRow <= 0) return prefix;
      const auto& mine = own->bandsOfRow[std::min<size_t>(templateRow, own->bandsOfRow.size() - 1)];
      int last = static_cast<int>(target->bandsOfRow.size()) - 1;
      if (row > last) return prefix;
      const auto& theirs = target->bandsOfRow[row];
      // Stops at the first band that differs, since copy numbers of different bands have nothing
      // to do with each other.
      for (size_t i = 0; i < std::min(mine.size(), theirs.size()) && mine[i] == theirs[i]; ++i)
        prefix.push_back(path[i]);
      return prefix;
    };
    auto start = target->rowMap.firstRow(ref.row1, ref.row2, prefixFor(ref.row1, ref.absRow1));
    if (!start) return false;
    if (ref.shape == FormulaRef::Shape::Cell) {
      ref.row1 = ref.row2 = *start;
      return true;
    }
    // ref still holds the template rows here. A total below a band on row 3 that sums row 3 to row
    // 3 gets rows 3 to 5 with three records.
    auto end = target->rowMap.lastRow(ref.row1, ref.row2, prefixFor(ref.row2, ref.absRow2));
    if (!end) return false;
    // The two ends may use different prefixes, when only one is absolute or they lie in different
    // bands, and can then come out in reverse order.
    ref.row1 = std::min(*start, *end);
    ref.row2 = std::max(*start, *end);
    return true;
  }

  std::vector<FilledSheet>& sheets_;
  std::unordered_map<std::string, FilledSheet*> byName_;
};
}  // namespace

void fillTemplate(Workbook& book, const TemplateData& data) {
  std::unordered_map<std::string, TemplateView> views;
  if (book.sheetCount() > 1) {
    // Looked for only when there is another sheet, because the last sheet of a workbook cannot be
    // deleted.
    int configIndex = book.sheetIndex(kConfigSheetName);
    if (configIndex > 0) {
      for (auto& v : readTemplateViews(book.sheet(configIndex))) views[templateNameKey(v.name)] = std::move(v);
      book.deleteSheet(configIndex);
    }
  }
  // Runs before the sheets are counted, so sheets it adds or removes are taken into account.
  if (data.beforeWorkbook) data.beforeWorkbook(book);
  // Sized once and never grown: the band and formula pointers inside the elements, and later those
  // of FormulaMapper, depend on the elements staying in place.
  std::vector<FilledSheet> filled(static_cast<size_t>(book.sheetCount()));
  for (int i = 1; i <= static_cast<int>(filled.size()); ++i) {
    if (data.beforeSheet) data.beforeSheet(book, i);
    SheetFiller(book, i, data, views, filled[i - 1]).run();
    if (data.afterSheet) data.afterSheet(book, i);
  }
  FormulaMapper mapper(filled);
  mapper.mapFormulas();
  mapper.mapNames(book);
  // Comes after formulas and names have been mapped, since values computed earlier would rest on
  // template rows.
  recalculateWorkbook(book);
  if (data.afterWorkbook) data.afterWorkbook(book);
}

}  // namespace workbook
