// The report builder: construction, template lookup, runs, the error
// workbook, template rows and pictogram cells.
#include "reporting/preview.h"

#include <QDate>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>

#include <boost/json.hpp>

#include "foundation/document_format.h"
#include "foundation/files_folders.h"
#include "foundation/json_list_texts.h"
#include "foundation/json_writing.h"
#include "foundation/log.h"
#include "foundation/safe_path.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "store/result_table.h"
#include "workbook/template_data.h"
#include "workbook/template_filler.h"
#include "workbook/units.h"
#include "workbook/xlsx_reader.h"

namespace reporting {
namespace json = boost::json;

namespace {

constexpr std::size_t kErrorDataLimit = 10000;  // characters of the collected rows shown on the error sheet
// The data goes on the error sheet in parts, a row each: a row grows to 409
// points at most, which hold about 4 000 characters of the 8-point data text.
constexpr std::size_t kErrorDataPart = 2000;
// The top margin of the error sheet: the first rows clear the logo.
constexpr double kErrorSheetTopMargin = 1.25;
// ColumnRecordsToJSON writes the cells c0 to c18, so the cell array of a record needs at least
// this many entries.
constexpr int kRecordColumns = 19;

// The first count characters (not bytes) of a UTF-8 text.
std::string CutCharacters(const std::string& text, std::size_t count) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a character and are not counted, so the cut falls before
    // the first byte of a character and never inside one.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars == count) return text.substr(0, i);
    ++chars;
  }
  return text;
}

// The text in parts of count characters (not bytes); an empty text is one empty part.
std::vector<std::string> SplitCharacters(const std::string& text, std::size_t count) {
  std::vector<std::string> parts;
  std::size_t start = 0, chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    // The check comes before the character is counted, so a full part is closed only when another
    // character follows: "abcde" by 2 gives "ab", "cd", "e", and "abcd" gives "ab", "cd" without
    // an empty part at the end.
    if (chars == count) {
      parts.push_back(text.substr(start, i - start));
      start = i;
      chars = 0;
    }
    ++chars;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// Only the last dot counts: "a.b.xlsx" gives "a.b". A name without a dot comes back whole.
std::string FileStem(const std::string& fileName) {
  const auto dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(0, dot);
}

// A name that SafePathComponent would change is refused, not repaired, so the lookup never runs
// under a different name than the one asked for.
bool IsPlainName(const std::string& name) { return !name.empty() && SafePathComponent(name) == name; }

}  // namespace

// ---------------------------------------------------------------- construction

TPreview::TPreview(TReportServices services, const std::string& language, const std::string& subFolder,
                   const TSQLTolvaTableDB* table, const std::string& title, TOutputFolder folder)
    : services_(std::move(services)) {
  // Engine() dereferences engine_ without a check, so the first engine has to exist before a
  // builder can ask for it.
  ResetEngine();
  output_.addSheet(kPlaceholderSheet);
  output_.setActiveSheet(1);
  output_.properties().author = "Tolva s r.o.";
  output_.properties().lastModifiedBy = "Tolva s r.o.";
  LoadLogoAndWatermark(services_.companyId);
  // Without a report folder the caller picks one: no levels below nothing.
  if (!services_.reportFolder.empty()) {
    // For the plain kind the data file's level is passed as an empty text.
    const std::string dataFile = folder == TOutputFolder::KindAndDataFile ? services_.dataFileName : std::string();
    OutputFolder = CompanyReportFolder({services_.reportFolder, services_.companyName, dataFile},
                                       SafePathComponent(subFolder));
  }
  // Default output name: the one row's name, else the title and today.
  std::string name;
  // Fields count from 0, so field 1 is the second column and the table must have more than one
  // field.
  if (table && table->HasData() && table->RowCount() == 1 && table->FieldCount() > 1) {
    name = std::string(table->GetU(1, 1));
  } else if (!title.empty()) {
    std::string date = services_.shortDate.empty()
                           ? QDate::currentDate().toString(QStringLiteral("d.M.yyyy")).toStdString()
                           : services_.shortDate;
    // The date form may hold blanks and dots: "5. 3. 2024" becomes "5-3-2024".
    date.erase(std::remove(date.begin(), date.end(), ' '), date.end());
    std::replace(date.begin(), date.end(), '.', '-');
    name = title + " " + date;
  }
  OutputFileName = ReplaceInvalidFileChars(TrimUTF8(name), '_');
  Margins = {0.17, 0.9055118110237, 0.17, 0.669291338582677, 0, 0};
  // Set before the lines below, which choose the footer words and the number form by language_.
  language_ = language.empty() ? services_.currentLanguage : language;
  // A footer word the translator lacks falls back to the built-in one: a
  // document never goes without page numbers.
  const TPageFooterWords builtIn = BuiltInPageFooterWords(language_);
  ExportOptions.pageWord = services_.translate ? services_.translate("page", language_) : std::string();
  ExportOptions.ofWord = services_.translate ? services_.translate("of", language_) : std::string();
  if (ExportOptions.pageWord.empty()) ExportOptions.pageWord = builtIn.page;
  if (ExportOptions.ofWord.empty()) ExportOptions.ofWord = builtIn.of;
  ExportOptions.numberLocale = DocumentConvention(language_) == TDocumentConvention::Czech
                                   ? workbook::NumberLocale::Czech
                                   : workbook::NumberLocale::English;
}

TPreview::~TPreview() = default;

void TPreview::ResetEngine() {
  // The old engine is destroyed with its variables, tables and functions. A reference taken from
  // Engine() before this call must not be used after it.
  engine_ = std::make_unique<workbook::TemplateData>();
  engine_->options.convertTextToValues = true;
}

void TPreview::LoadLogoAndWatermark(std::int64_t companyId) {
  // Without a company or a logo lookup both paths keep their earlier values, and HasLogo follows
  // whatever LogoFile then holds.
  if (companyId > 0 && services_.logoFile) {
    LogoFile = services_.logoFile(companyId, false);
    WatermarkFile = services_.logoFile(companyId, true);
  }
  HasLogo = !LogoFile.empty();
}

void TPreview::ShowHeaderLogo(bool show) {
  if (LogoFile.empty()) return;
  // The sheet shown stays the one shown.
  const int shown = output_.activeSheetIndex();
  // SetSheetHeaderImage gets the workbook without a sheet number, so each sheet is made the active
  // one in turn. An empty path takes the logo away.
  for (int i = 1; i <= output_.sheetCount(); ++i) {
    output_.setActiveSheet(i);
    SetSheetHeaderImage(output_, show ? LogoFile : std::string(), logoLayout_);
  }
  if (output_.sheetCount() > 0) output_.setActiveSheet(std::clamp(shown, 1, output_.sheetCount()));
}

workbook::Workbook& TPreview::GetOutputWorkbook() {
  // The constructor uses its title argument only for the file name and does not set Title, so this
  // fallback waits until the document is asked for.
  if (OutputFileName.empty()) OutputFileName = ReplaceInvalidFileChars(Title, '_');
  return output_;
}

void TPreview::Progress(const std::string& caption, int state, int total, int position) {
  // A total of 0 or less would make the division below meaningless, so such a step is not
  // reported.
  if (!services_.progress || total <= 0) return;
  // Position 1 of 3 gives 1 / 0.03 = 33.3, reported as 33 per cent.
  services_.progress(caption, state, static_cast<int>(std::lround(position / (total / 100.0))));
}

void TPreview::RegisterFunctions(const std::vector<std::string>& names) {
  // The functions belong to the current engine only. RunReport replaces the engine when it ends,
  // so they have to be registered again before the next run.
  RegisterTemplateFunctions(*engine_, names, {services_.ldList, services_.customerCode});
}

void TPreview::ReportError(ETolvaException& error) {
  // Logged first, so the error is on record even when there is no showError or it fails.
  error.LogError();
  if (services_.showError) services_.showError(error);
}

// ---------------------------------------------------------------- template lookup

std::optional<std::vector<std::uint8_t>> TPreview::FindTemplateResource(const std::string& fileName) const {
  // "ReportError.xlsx" is looked up as "FILE_REPORTERROR" and, if that is empty, with the language
  // added, as in "FILE_REPORTERROR_CZ". A resource without a language therefore wins over one with
  // it.
  const std::string name = "FILE_" + UpperUTF8(FileStem(fileName));
  if (auto bytes = LoadResourceBytes(name); !bytes.empty()) return bytes;
  if (auto bytes = LoadResourceBytes(name + "_" + language_); !bytes.empty()) return bytes;
  return std::nullopt;
}

void TPreview::LoadTemplate(const std::string& fileName) {
  // From here on an empty templateFile_ is the sign of failure that BuildErrorReport tests, so
  // each failing path below has to clear it.
  templateFile_ = fileName;
  templateBytes_.clear();
  try {
    if (fileName.find('/') != std::string::npos) {
      // A file the user chose: that path and nothing else.
      templateBytes_ = LoadFileBytes(fileName);
      if (templateBytes_.empty()) templateFile_.clear();
      return;
    }
    // Both names are handed to the template lookup, so one that is not a plain name ends the
    // search here, before the lookup and the embedded resources.
    if (!IsPlainName(fileName) || !IsPlainName(TemplateSet)) {
      templateFile_.clear();
      return;
    }
    // The error workbook is always our own; any other template comes from the
    // cache first, so a customer's own and a newer one from the service win.
    std::optional<std::vector<std::uint8_t>> embedded;
    // Compared in upper case, so the spelling of the name doesn't decide whether the embedded
    // workbook is used.
    if (UpperUTF8(fileName) == UpperUTF8(kErrorTemplate)) embedded = FindTemplateResource(fileName);
    if (!embedded && services_.templateFile) {
      const std::string path = services_.templateFile(fileName, language_, TemplateSet);
      if (!path.empty()) {
        templateBytes_ = LoadFileBytes(path);
        // A cached file that reads as empty counts as not found, and the embedded template gets
        // its turn.
        if (!templateBytes_.empty()) {
          templateFile_ = path;
          return;
        }
      }
    }
    if (!embedded) embedded = FindTemplateResource(fileName);
    if (embedded) {
      // Here templateFile_ keeps the bare name it was asked for, while a template from the cache
      // has the full path there.
      templateBytes_ = std::move(*embedded);
      return;
    }
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Warning, "TPreview", std::string("template ") + fileName + ": " + e.what());
  }
  // Reached when no source had the template or when reading threw. Both members are cleared
  // together, so no bytes remain without a name.
  templateFile_.clear();
  templateBytes_.clear();
}

void TPreview::OpenTemplateWorkbook() {
  const std::string_view bytes(reinterpret_cast<const char*>(templateBytes_.data()), templateBytes_.size());
  // Parsed anew from the kept bytes each time, because RunReport fills template_ in place and a
  // filled template can't serve for a second run.
  template_ = workbook::readXlsxBytes(bytes);
  template_.setActiveSheet(1);
}

void TPreview::CopyTemplateSheets(int first, int last) {
  // Sheets count from 1. A last beyond the template's end is cut to it, so a large number copies
  // everything from first on.
  for (int i = first; i <= last && i <= template_.sheetCount(); ++i) output_.copySheet(template_.sheet(i));
}

TPreview::TBuildEnd::~TBuildEnd() {
  // The destructor may run while another exception is under way, and one leaving it would end the
  // program, so failures are only logged. The final progress has its own try, so it is still
  // reported when the last step fails.
  try {
    // Runs before the removal, so sheets added here count when the placeholder is checked. If it
    // throws, the placeholder stays.
    if (lastStep_) lastStep_();
    preview_.RemovePlaceholderSheet();
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "TPreview", std::string("end of a document: ") + e.what());
  }
  try {
    preview_.Progress(caption_, 2, 100, 100);
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "TPreview", std::string("final progress: ") + e.what());
  }
}

void TPreview::RemovePlaceholderSheet() {
  const int index = output_.sheetIndex(kPlaceholderSheet);
  // A placeholder that is the only sheet stays, so the workbook is not left without sheets.
  if (index > 0 && output_.sheetCount() > 1) output_.deleteSheet(index);
  if (output_.sheetCount() > 0) output_.setActiveSheet(1);
}

std::string TPreview::DataText(const json::value* data, int index) const {
  // A record is shown whole; only the collected rows are cut.
  if (data && data->is_array() && index >= 0 && static_cast<std::size_t>(index) < data->as_array().size())
    return json::serialize(data->as_array()[static_cast<std::size_t>(index)]);
  // An array with an index outside it, such as the default -1, matches neither case and falls
  // through to the collected rows.
  if (data && data->is_object()) return json::serialize(*data);
  return CutCharacters(ColumnRecordsToJSON(), kErrorDataLimit);
}

namespace {

// The error sheet's words in the document's language (Czech where it has none):
// the sheet must come out when the service that holds the translations failed.
struct TErrorSheetWords {
  const char* language;
  const char* head;
  const char* data;
  std::vector<std::pair<const char*, const char*>> captions;
};

const TErrorSheetWords& ErrorSheetWords(const std::string& language) {
  static const std::vector<TErrorSheetWords> words = {
      {"CZ", "Chyba při vytváření reportu", "Vstupní data",
       {{"c_error", "Chyba"}, {"c_functionname", "Název reportu"}, {"c_company", "Firma"}, {"c_lic", "Licence"},
        {"c_user", "Uživatel"}, {"c_file", "Soubor"}, {"c_os", "Operační systém"}, {"c_tolva", "Verze programu"},
        {"c_message", "Chybová hláška"}, {"c_index", "Index vstupních dat"}}},
      {"SK", "Chyba pri vytváraní reportu", "Vstupné údaje",
       {{"c_error", "Chyba"}, {"c_functionname", "Názov reportu"}, {"c_company", "Firma"}, {"c_lic", "Licencia"},
        {"c_user", "Používateľ"}, {"c_file", "Súbor"}, {"c_os", "Operačný systém"}, {"c_tolva", "Verzia programu"},
        {"c_message", "Chybové hlásenie"}, {"c_index", "Index vstupných údajov"}}},
      {"EN", "Error while creating the report", "Input data",
       {{"c_error", "Error"}, {"c_functionname", "Report name"}, {"c_company", "Company"}, {"c_lic", "Licence"},
        {"c_user", "User"}, {"c_file", "File"}, {"c_os", "Operating system"}, {"c_tolva", "Program version"},
        {"c_message", "Error message"}, {"c_index", "Index of the input data"}}}};
  for (const TErrorSheetWords& w : words)
    if (language == w.language) return w;
  // The fallback is the first entry, so Czech has to stay at the head of the table.
  return words.front();
}

}  // namespace

void TPreview::BuildErrorReport(const std::string& message, const std::string& functionName, TAfterReport after,
                                const json::value* data, int index) {
  // This replaces the name and bytes of the builder's own template. A builder that wants to go on
  // with its template after an error report has to load it again.
  LoadTemplate(kErrorTemplate);
  if (templateFile_.empty()) return;
  // Taken outside the try, because the error shown at the end needs it as well.
  const std::string dataText = DataText(data, index);
  try {
    const std::string_view bytes(reinterpret_cast<const char*>(templateBytes_.data()), templateBytes_.size());
    workbook::Workbook book = workbook::readXlsxBytes(bytes);
    book.properties().author = "Tolva s r.o.";
    book.properties().lastModifiedBy = "Tolva s r.o.";
    book.setActiveSheet(1);
    const std::string logo = services_.logoFile && services_.companyId > 0
                                 ? services_.logoFile(services_.companyId, false)
                                 : std::string();
    const TErrorSheetWords& words = ErrorSheetWords(language_);
    SetSheetHeader(book, words.head, {}, false, logo, logoLayout_);
    SetSheetPageSetup(book, 1, ExportOptions.pageWord, ExportOptions.ofWord,
                      {0.17, kErrorSheetTopMargin, 0.17, 0.669291338582677, 0, 0}, 0, false, 0, false, true);
    // A separate set of data, so nothing a builder has put into engine_ mixes with the fields of
    // the error sheet.
    workbook::TemplateData error;
    const TErrorReportInfo info = services_.errorInfo ? services_.errorInfo() : TErrorReportInfo{};
    for (const auto& [field, caption] : words.captions) error.setText(field, caption);
    error.setText("functionname", functionName);
    error.setText("lic", info.customerCode);
    error.setText("company", info.company);
    error.setText("os", info.os);
    error.setText("tolva", info.version);
    error.setText("user", info.user);
    error.setText("error", message);
    // A negative index means that no single record was at fault, and the field is left unset.
    if (index >= 0) error.setNumber("index", index);
    error.setText("data", dataText);
    std::vector<json::object> parts;
    // Collected rows cut to 10000 characters give at most 5 parts of 2000; a single record is not
    // cut and may give more. Only the first part carries the label, since parts is still empty
    // when it is built.
    for (const std::string& part : SplitCharacters(dataText, kErrorDataPart))
      parts.push_back({{"label", parts.empty() ? words.data : ""}, {"text", part}});
    error.setTable("datapart", std::make_shared<workbook::JsonRecordSource>(std::move(parts)));
    if (info.hasDataFile) {
      error.setText("filename", info.fileName);
      error.setText("tablename", info.tableName);
      error.setText("localtablename", info.localTableName);
    }
    workbook::fillTemplate(book, error);
    // The document is replaced only once the error workbook is completely filled. A failure before
    // this line leaves output_ as it was.
    output_ = std::move(book);
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Error, "TPreview", std::string("error workbook: ") + e.what());
  }
  // Raise does not throw here: the error is logged and handed to showError, and control returns to
  // the caller.
  if (after == TAfterReport::Raise) {
    ETolvaException shown(TError::Err_report, {"", message, functionName, dataText});
    ReportError(shown);
  }
}

// ---------------------------------------------------------------- runs

int TPreview::RunReport(const std::string& name, const json::value* data, int index, bool copyListed,
                        const std::vector<int>* sheets, workbook::Workbook* target) {
  workbook::Workbook& into = target ? *target : output_;
  // Gives the next run a fresh engine however this one ends, by return or by exception, so values
  // and tables of one run can't show up in the next.
  struct NewEngine {
    TPreview* self;
    ~NewEngine() { self->ResetEngine(); }
  } newEngine{this};
  try {
    // Fills template_ itself; the sheets are copied from it afterwards. Exceptions other than
    // ETolvaException go on to the caller, with the engine still renewed by the guard above.
    workbook::fillTemplate(template_, *engine_);
  } catch (const ETolvaException& e) {
    // The return value 1 can also mean a good document with one sheet, so this flag is what tells
    // a failed run apart.
    RunFailed = true;
    const std::string dataText = DataText(data, index);
    ETolvaException shown(TError::Err_report, {"", e.what(), name, dataText});
    ReportError(shown);
    // The error was shown just above, so Continue keeps it from being shown twice. The error
    // workbook goes into output_ even when the run had another target.
    BuildErrorReport(e.what(), name, TAfterReport::Continue, data, index);
    return 1;
  }
  if (copyListed) {
    // The list counts only if the template has at least as many sheets as the list has entries.
    // With 3 sheets, {1, 3} copies the first and third, while a list of 4 entries is ignored and
    // all 3 are copied. Numbers outside the template are skipped.
    if (sheets && template_.sheetCount() >= static_cast<int>(sheets->size())) {
      for (int s : *sheets)
        if (s >= 1 && s <= template_.sheetCount()) into.copySheet(template_.sheet(s));
    } else {
      for (int s = 1; s <= template_.sheetCount(); ++s) into.copySheet(template_.sheet(s));
    }
  } else {
    into.copySheet(template_.sheet(1));
  }
  // Sheets that were there before the run count too, the placeholder included. After a single copy
  // this is the number of the new sheet.
  return into.sheetCount();
}

// ---------------------------------------------------------------- template rows

void TPreview::AddColumnRecord(int filter, const std::vector<std::string>& values, TColumnRecords* target,
                               int valid) {
  TColumnRecord row;
  // Values beyond the record's cells are dropped, and cells without a value stay empty.
  for (std::size_t i = 0; i < values.size() && i < row.c.size(); ++i) row.c[i] = values[i];
  row.Valid = valid;
  row.Filter = filter;
  (target ? *target : Rows).push_back(std::move(row));
}

void TPreview::AddColumnRecordsFromLists(int filter, const std::vector<std::string>& lists) {
  // The loop below reads columns[0], so at least one list is needed.
  if (lists.empty()) return;
  std::vector<TTextArray> columns;
  for (const std::string& list : lists) columns.push_back(JSONArrayToTexts(list));
  // A shorter list gives empty cells for the positions it lacks.
  for (std::size_t position = 0; position < columns[0].size(); ++position) {
    std::vector<std::string> values;
    for (const TTextArray& column : columns) values.push_back(position < column.size() ? column[position] : "");
    AddColumnRecord(filter, values);
  }
}

void TPreview::AddColumnRecordsFromVariant(const json::value& value, int filter, bool twoDimensional) {
  if (!value.is_array()) return;
  const json::array& items = value.as_array();
  if (!twoDimensional) {
    // Each item becomes a row of its own with only the first cell filled.
    for (const json::value& item : items) AddColumnRecord(filter, {EscapeReportText(JsonValueText(item))});
    return;
  }
  // Every row as long as the first: shorter rows end in empty cells, longer ones are cut.
  std::size_t width = 0;
  // If the first item is not an array the width stays 0, and every item still adds a row, with all
  // its cells empty.
  if (!items.empty() && items[0].is_array()) width = items[0].as_array().size();
  for (const json::value& item : items) {
    std::vector<std::string> values(width);
    if (item.is_array())
      for (std::size_t i = 0; i < width && i < item.as_array().size(); ++i)
        values[i] = EscapeReportText(JsonValueText(item.as_array()[i]));
    AddColumnRecord(filter, values);
  }
}

std::string TPreview::ColumnRecordsToJSON() const {
  json::array rows;
  for (const TColumnRecord& row : Rows) {
    json::object o;
    // Every object gets the same keys, whether its cells are filled or not.
    for (int i = 0; i < kRecordColumns; ++i) o["c" + std::to_string(i)] = row.c[static_cast<std::size_t>(i)];
    o["Valid"] = row.Valid;
    o["Filter"] = row.Filter;
    rows.push_back(std::move(o));
  }
  return json::serialize(rows);
}

// ---------------------------------------------------------------- pictures

void TPreview::SetImageValue(const std::string& name, const std::string& resourceName, const std::string& fileName) {
  // A file name takes precedence, and the resource is not tried when that file can't be read.
  engine_->setImage(name, fileName.empty() ? LoadResourceBytes(resourceName) : LoadFileBytes(fileName));
}

void TPreview::SetImageList(const std::string& prefix, const std::vector<std::string>& resourceNames) {
  // The names are numbered from 0 in list order: prefix "x" with two resources sets "x0" and "x1".
  for (std::size_t i = 0; i < resourceNames.size(); ++i)
    engine_->setImage(prefix + std::to_string(i), LoadResourceBytes(resourceNames[i]));
}

std::vector<TPreview::TFilterRecord> TPreview::ReadFilterConfig(workbook::Workbook& book) {
  const workbook::Sheet* config = book.findSheet("<#Config>");
  if (!config) throw ETolvaException(TError::Err_Template, {"<#Config>"});
  std::vector<TFilterRecord> filters;
  // Prefixes stand in columns 1 and 3 of rows 2 to 7, each with its number in the cell to the
  // right. That makes 12 filters at most, those of column 1 first; rows without a prefix are
  // passed over.
  for (int column : {1, 3}) {
    for (int row = 2; row <= 7; ++row) {
      const std::string prefix = config->text(row, column);
      if (prefix.empty()) continue;
      const workbook::CellValue number = config->value(row, column + 1);
      double n = number.number();
      if (number.kind() == workbook::CellKind::Text) {
        const std::string& t = number.text();
        // The number may have been typed as text. If it can't be parsed, from_chars leaves n as it
        // was.
        std::from_chars(t.data(), t.data() + t.size(), n);
      }
      // Rounded before the cast, which would otherwise cut 2.9999 to 2.
      filters.push_back({static_cast<int>(std::nearbyint(n)), prefix});
    }
  }
  return filters;
}

int TPreview::ImagesPerRow(int width) {
  // One picture per full 45 pixels, and one more if over 30 pixels are left: 120 gives 2 with 30
  // left, 121 gives 3. At least 1 comes out even for a narrow column, which matters because
  // callers divide by it.
  const int n = std::max(1, width / 45);
  return width - 45 * n > 30 ? n + 1 : n;
}

void TPreview::PlaceCellImages(const std::string& cellNames, int row, int column, workbook::Sheet& sheet) {
  const TTextArray list = SplitToTexts(cellNames, ";");
  const int width = sheet.columnWidthPixels(column);
  // A first column of 100 pixels holds 2 pictures and fixes their size at 50. A later one of 200
  // pixels holds 4, still drawn at 50.
  const int perRow = ImagesPerRow(width);
  // The first pictogram cell of a document fixes the size for all of them.
  if (imageSize_ <= 0) imageSize_ = std::max(1, width / perRow);
  std::vector<std::string> names;
  for (const std::string& raw : list)
    if (std::string name = TrimUTF8(raw); !name.empty()) names.push_back(std::move(name));
  const TPictogramTile& tile = pictogramTiles_.Tile(names, imageSize_, perRow);
  // No names, or none that could be read: the cell gets no picture and the row keeps its height.
  if (!tile.bytes) return;
  double height = workbook::pixelsToRowHeight(tile.rows * imageSize_);
  if (height <= 0) height = 15;
  // The row only grows, so several pictogram cells in one row leave it as high as the tallest
  // needs.
  if (sheet.rowHeight(row) < height) sheet.setRowHeight(row, height);
  workbook::Picture picture;
  picture.bytes = tile.bytes;
  picture.kind = workbook::ImageKind::Png;
  picture.row = row;
  picture.column = column;
  picture.width = tile.width;
  picture.height = tile.height;
  sheet.addPicture(std::move(picture));
}

void TPreview::ReplaceImageTags(workbook::Workbook& book) {
  Progress({}, 1, 100, 46);
  for (int s = 1; s <= book.sheetCount(); ++s) {
    book.setActiveSheet(s);
    workbook::Sheet& sheet = book.sheet(s);
    // The cells are gathered first, because placing pictures and clearing values changes the sheet
    // that forEachCell is walking through.
    std::vector<std::pair<int, int>> cells;
    sheet.forEachCell([&](int row, int column, const workbook::CellValue& value, workbook::StyleId) {
      // Row 1 is left out, so a tag there stays as text.
      if (row >= 2 && value.kind() == workbook::CellKind::Text && value.text().find("#image") != std::string::npos)
        cells.emplace_back(row, column);
    });
    for (const auto& [row, column] : cells) {
      std::string names = sheet.text(row, column);
      // Removes each 6-character tag and leaves the names: "#imageA;B" becomes "A;B".
      for (std::size_t at; (at = names.find("#image")) != std::string::npos;) names.erase(at, 6);
      PlaceCellImages(names, row, column, sheet);
      // Cleared even when no picture could be placed, so the names don't remain as text in the
      // document.
      sheet.clearValue(row, column);
    }
    // Reported on every tenth sheet: sheet 20 gives 46 + 2 = 48 per cent.
    if (s % 10 == 0) Progress({}, 1, 100, 46 + s / 10);
  }
  if (book.sheetCount() > 0) book.setActiveSheet(1);
}

}  // namespace reporting
