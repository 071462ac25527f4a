// TPreview: the report builder of one document. It owns the output workbook
// into which the document is produced, the template of the current builder
// (kept in memory and reopened for every run) and a fresh template run per
// run, and the settings every document shares: title, logo, margins, the
// page-footer words, the report language, the output name. Builders turn one
// kind of register data into sheets; a template that is missing or fails
// gives the built-in error workbook instead of the document.
//
// Threads: one thread at a time per preview (the main thread, or a web API
// request thread); previews on different threads share nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/fwd.hpp>

#include "records/report_output.h"
#include "store/load_data.h"
#include "reporting/layout_helpers.h"
#include "reporting/pictogram_tiles.h"
#include "reporting/template_functions.h"
#include "workbook/number_display.h"
#include "workbook/workbook.h"

class ETolvaException;
class TAllData;
class TJSONData;
class TSQLTolvaTableDB;

namespace workbook {
class TemplateData;
}

namespace reporting {

struct TADRProductRow;

// The name of the sheet a new document starts with; builders delete it at the end.
inline constexpr const char* kPlaceholderSheet = "<#Haverstone Tolva> Empty Sheet";
// The embedded error workbook.
inline constexpr const char* kErrorTemplate = "ReportError.xlsx";

// Who and what the error workbook names.
// Whether building the error report ends by raising the error.
enum class TAfterReport { Continue, Raise };

struct TErrorReportInfo {
  std::string customerCode;
  std::string company;  // identifier, a blank and the name
  std::string os;
  std::string version;
  std::string user;
  bool hasDataFile = false;
  std::string fileName, tableName, localTableName;
};

// One statement row of the register ("veta", "t", "typ", "o").
struct TStatementRow {
  std::string veta, t, typ;
  int o = 0;
};

// What a document needs of the program; tests give their own.
struct TReportServices {
  std::string currentLanguage = "CZ";
  // The "t" of a translator key in a language; empty when there is none.
  std::function<std::string(const std::string& key, const std::string& language)> translate;
  // The cached template (fetched and hash-checked when needed); empty when none.
  std::function<std::string(const std::string& name, const std::string& language,
                            const std::string& templateSet)> templateFile;
  // The company's logo or (watermark) watermark file; empty when none.
  std::function<std::string(std::int64_t companyId, bool watermark)> logoFile;
  std::int64_t companyId = 0;
  std::function<TErrorReportInfo()> errorInfo;
  std::string reportFolder;  // base folder of exports, with a trailing "/"
  std::string companyName;   // the current company's name: its folder below reportFolder
  std::string dataFileName;  // the open data file's name; empty when none is open
  std::string shortDate;     // today in the user's short date form; empty: d.M.yyyy
  TLDListLookup ldList;
  std::string customerCode;
  // The statement rows of the register in a language (the current or another).
  std::function<std::vector<TStatementRow>(const std::string& language)> statements;
  // Every text of a translator row (t, t2, h ...) in a language; empty when none.
  std::function<std::map<std::string, std::string>(const std::string& key, const std::string& language)>
      translationRow;
  // The environmental transport mark for a product's unit, ADR class, H codes and UN number.
  std::function<bool(const std::string& unit, const std::string& adrClass, const std::string& hCodes,
                     const std::string& un)>
      adrFish;
  // Progress of building: caption, state (0 start, 1 step, 2 end), per cent.
  std::function<void(const std::string& caption, int state, int percent)> progress;
  // Shows a report error to the user; the error is logged before.
  std::function<void(ETolvaException& error)> showError;
  // The register the product documents read (hazards, components, sheets, workplaces).
  TAllData* registry = nullptr;
};

// One column of a list grid as the user sees it.
struct TGridColumn {
  int widthPixels = 100;
  int alignment = 0;  // 0 left, 1 centred, 2 right
};

// The list as the grid shows it (the tables of the list-report table builder).
struct TGridReport {
  const TSQLTolvaTableDB* rows = nullptr;
  const TSQLTolvaTableDB* sums = nullptr;  // may be null
  std::vector<TGridColumn> columns;
  std::string title;        // the data file's name or the table's translated title
  std::string searchText;   // the subtitle
  bool pictograms = false;  // pictogram or ADR label columns with pictures
};

// One "#file#" cell as it was before an export filled it in.
struct TFilePlaceholder {
  int sheet = 0, row = 0;  // the cell in column B
  std::string original, filled;
};

// Options of one export.
struct TPreviewOptions {
  std::string watermarkFile;
  std::string pageWord, ofWord;
  int layoutNumber = 120;
  int headerMode = 1;
  bool htmlFilePerSheet = false;
  // --- The export threads' target and texts.
  std::string fileName;         // the target file; with oneFilePerSheet its folder counts
  std::string sheetFilePrefix;  // per-sheet files: prefix + sheet name + extension
  std::vector<TFilePlaceholder> filePlaceholders;
  std::string cancelMessage;
  std::string title, subtitle;
  std::string logoFile;  // empty: no logo above the HTML page
  bool oneFilePerSheet = false;
  // Numbers and dates print in the form of the document's language.
  workbook::NumberLocale numberLocale = workbook::NumberLocale::Czech;
  // After each page of a PDF written by ExportTo: its number (from 1) and the
  // page count. It may throw to stop the export, which then writes nothing.
  std::function<void(int page, int pageCount)> pdfPageDone;
};

// The levels of a document's output folder below the company's report folder.
enum class TOutputFolder : std::uint8_t {
  Kind,             // the document kind's folder (subFolder)
  KindAndDataFile,  // and below it the open data file's folder
};

class TPreview {
 public:
  // language empty: the current data language. table with exactly one row
  // names the output after its second column; else the title and today.
  TPreview(TReportServices services, const std::string& language, const std::string& subFolder,
           const TSQLTolvaTableDB* table = nullptr, const std::string& title = {},
           TOutputFolder folder = TOutputFolder::Kind);
  ~TPreview();
  TPreview(const TPreview&) = delete;
  TPreview& operator=(const TPreview&) = delete;

  // --- Settings shared by the builders.
  std::string Title, Subtitle;
  std::vector<std::string> SheetNames;
  std::string OutputFolder, OutputFileName;
  std::string TemplateSet = "tolva";
  std::string LogoFile, WatermarkFile;
  bool HasLogo = false;
  bool UseWatermark = false;
  bool ReplaceImages = false;
  bool FillFileNames = false;
  bool RunFailed = false;
  int PageColumns = 8;
  std::vector<int> WidthPercents;
  std::vector<int> ColumnAlignments;
  // List documents: each column's number format ("0.00"); empty keeps the template's.
  std::vector<std::string> ColumnNumberFormats;
  TMarginList Margins;
  TColumnRecords Rows;
  std::uint8_t Outputs = 103;  // bit n for output kind n
  TPreviewOptions ExportOptions;

  const std::string& Language() const { return language_; }
  // Name or path of the loaded template; empty when loading failed.
  const std::string& TemplateFile() const { return templateFile_; }
  const THeaderLogoLayout& LogoLayout() const { return logoLayout_; }
  void SetLogoOffsetX(int value) { logoLayout_.offsetX = value; }
  void SetLogoOffsetY(int value) { logoLayout_.offsetY = value; }
  void SetLogoScale(double value) { logoLayout_.scale = value; }
  void SetUseWatermark(bool on) { UseWatermark = on && !WatermarkFile.empty(); }
  void LoadLogoAndWatermark(std::int64_t companyId);
  // Sets or removes the header logo on every sheet of the document.
  void ShowHeaderLogo(bool show);
  // The document; names the output after the title when no name is set yet.
  workbook::Workbook& GetOutputWorkbook();
  const workbook::Workbook& OutputWorkbook() const { return output_; }
  // The template run of the next run (variables, tables, functions, events).
  workbook::TemplateData& Engine() { return *engine_; }
  workbook::Workbook& TemplateWorkbook() { return template_; }

  // --- Template lookup and runs.
  void LoadTemplate(const std::string& fileName);
  // The bytes of an embedded template: FILE_<NAME>, then FILE_<NAME>_<language>.
  std::optional<std::vector<std::uint8_t>> FindTemplateResource(const std::string& fileName) const;
  // Replaces the document by the filled error workbook. data: an array of
  // records (the one at index is shown) or none (the collected rows are).
  void BuildErrorReport(const std::string& message, const std::string& functionName, TAfterReport after,
                        const boost::json::value* data = nullptr, int index = -1);
  void OpenTemplateWorkbook();
  void CopyTemplateSheets(int first, int last);
  void RemovePlaceholderSheet();
  // Fills the template and copies its sheets behind the target's (the document
  // when none); gives the target's sheet count. A failed run gives the error
  // workbook and 1.
  int RunReport(const std::string& name, const boost::json::value* data = nullptr, int index = 0,
                bool copyListed = false, const std::vector<int>* sheets = nullptr,
                workbook::Workbook* target = nullptr);
  void Progress(const std::string& caption, int state, int total, int position);
  void RegisterFunctions(const std::vector<std::string>& names);

  // --- Template rows.
  void AddColumnRecord(int filter, const std::vector<std::string>& values, TColumnRecords* target = nullptr,
                       int valid = 1);
  void AddColumnRecordsFromLists(int filter, const std::vector<std::string>& lists);
  void AddColumnRecordsFromVariant(const boost::json::value& value, int filter, bool twoDimensional);
  std::string ColumnRecordsToJSON() const;

  // --- Pictures.
  void SetImageValue(const std::string& name, const std::string& resourceName, const std::string& fileName = {});
  void SetImageList(const std::string& prefix, const std::vector<std::string>& resourceNames);
  struct TFilterRecord {
    int Number = 0;
    std::string Prefix;
  };
  // The prefix filters of the "<#Config>" sheet; throws when the sheet is missing.
  static std::vector<TFilterRecord> ReadFilterConfig(workbook::Workbook& book);
  void ReplaceImageTags(workbook::Workbook& book);
  static int ImagesPerRow(int width);

  // --- List and table documents.
  // Columns per page of a list of count columns; orientation 0 portrait, 1 landscape.
  int ColumnsPerPage(int count, int& orientation, bool landscape) const;
  void CreateTablePreview(const std::vector<const TSQLTolvaTableDB*>& tables, const std::string& title,
                          const std::string& subtitle, const std::vector<std::string>& sheetNames,
                          const std::vector<std::string>& captions, const std::string& templateName,
                          bool landscape, bool growTop);
  void CreateGridPreview(const TGridReport& grid);
  // captions: the column captions of the table's fields (empty where none).
  void CreateExportPreview(const TSQLTolvaTableDB& table, const std::vector<std::string>& captions);
  void CreateStockPreview(const std::vector<const TSQLTolvaTableDB*>& tables, const std::vector<std::string>& notes,
                          const std::vector<std::string>& captions, const std::vector<std::string>& sheetNames,
                          const std::string& templateName);
  void CreateTablesPreview(const std::vector<const TSQLTolvaTableDB*>& tables, const std::vector<std::string>& sheetNames,
                           const std::vector<std::string>& captions, const std::string& templateName, bool landscape);
  void CreateTextPreview(const std::string& text, const std::string& title);
  void AppendPreview(TPreview* other, const std::string& sheetName);

  // --- Product and substance documents.
  // The product card of one product of the data-file table kind (data.ID its
  // row); sdsRecord: a safety data sheet of the register instead.
  void CreateItemPreview(const TJSONData& data, LoadData kind, bool sdsRecord, const std::string& templateName);
  // One sheet per product row of table (its ID column), then the template's further sheets.
  void CreateExpScenario(const TSQLTolvaTableDB& table, LoadData kind, const std::string& templateName);
  // page: the active page of the substance editor.
  void CreateEccsPreview(const boost::json::object& record, int page, const std::string& templateName);
  // kind "H", "P"; anything else the pictogram list "GHS".
  void CreateGHSHPPreview(const std::string& kind, const std::string& templateSet);

  // --- Hazard labels (label_document.cpp). data: the label records of the
  // active variants in order; sizeIndex 4 puts them side by side on one
  // sheet; outputIndex 1 the label, 0 the print preparation (a sheet per variant).
  void CreateLabelPreview(const std::vector<boost::json::object>& data, int sizeIndex, int outputIndex,
                          const std::string& caption, const std::string& templateFile);
  void PrepareLabelReport(const boost::json::object& data, const std::string& sheetName);
  // Deletes every template sheet but that one and "<#Config>".
  void KeepLabelSheet(const std::string& sheetName);

  // --- Legal reports. data: the record the report dialog prepared.
  void CreateAccidentPreview(const boost::json::object& data, const std::string& templateFile,
                             const std::string& caption);
  // table: columns "aou" and "data", the last row "keylist"; totalMode 0 as
  // stored, 1 all as mass, 2 all as volume.
  void CreateLZVPreview(const TSQLTolvaTableDB& table, const std::string& templateFile, int totalMode);
  void CreateECOPreview(const boost::json::object& data, const std::string& templateFile);

  // --- Safety-data-sheet documents of the classification wizard.
  void CreateClassificationPreview(const boost::json::object& data, const std::string& templateFile);
  void CreateMSDSPreview(const boost::json::object& data, const std::string& templateFile);
  void CreateDataDataSheetPreview(const boost::json::object& data, const std::string& templateFile);

  // --- Safety cards, ADR forms, consignment notes.
  // One sheet per card object (BuildSafetyCardData).
  void CreateSafetyCardPreview(const boost::json::array& cards, const std::string& templateName,
                               const std::string& title);
  // transport: the transport objects as texts (SplitJSONObjects); one sheet
  // per product whose "adr" names one of them.
  void CreateADRPreview(const std::vector<std::string>& transport, const std::vector<TADRProductRow>& products,
                        const std::string& templateName);
  void CreateCMRPreview(const boost::json::object& document, const std::string& templateName,
                        const std::string& title);

  // --- Export on the calling thread. Kinds above pfPrinter do nothing.
  // Failures of the spreadsheet, PDF, HTML and printer exports throw; a failed
  // text export leaves no file and gives false.
  bool ExportTo(const std::string& fileName, TPreviewOutput kind, const TPreviewOptions& options);
  bool ExportToFile(const std::string& fileName, TPreviewOutput kind);

 private:
  // Ends a builder the same way whether it finished or left by an exception:
  // the builder's own last step, the placeholder sheet removed, the final
  // progress (state 2, 100 %). A failure there is logged; the document stays.
  class TBuildEnd {
   public:
    explicit TBuildEnd(TPreview& preview, std::function<void()> lastStep = {}, std::string caption = {})
        : preview_(preview), lastStep_(std::move(lastStep)), caption_(std::move(caption)) {}
    ~TBuildEnd();
    TBuildEnd(const TBuildEnd&) = delete;
    TBuildEnd& operator=(const TBuildEnd&) = delete;

   private:
    TPreview& preview_;
    std::function<void()> lastStep_;
    std::string caption_;
  };

  void ResetEngine();
  void ReportError(ETolvaException& error);
  std::string DataText(const boost::json::value* data, int index) const;
  void PlaceCellImages(const std::string& names, int row, int column, workbook::Sheet& sheet);
  void SetListMargins(int orientation);

  TReportServices services_;
  std::string language_;
  std::string templateFile_;
  std::vector<std::uint8_t> templateBytes_;
  THeaderLogoLayout logoLayout_;
  workbook::Workbook output_;
  workbook::Workbook template_;
  std::unique_ptr<workbook::TemplateData> engine_;
  int imageSize_ = 0;  // pictogram size fixed by the first pictogram cell
  TPictogramTiles pictogramTiles_;  // equal pictogram cells share one picture
};

// Per cent widths of one page's columns, adding up to exactly 100.
std::vector<int> NormalizeColumnWidths(const std::vector<int>& pixels);

}  // namespace reporting
