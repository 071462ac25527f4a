// The exchange form of a data file: its products and workplaces as one JSON
// object (field order fixed, readers of other versions depend on it), built
// from the store, read back, checked, and changed by imported amounts.
// Main thread (the builder reads the store); the rest any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/load_data.h"

class TAllData;
class TSQLTolvaTableDB;

struct TExportRecord {
  std::int64_t ID = 0;
  std::string Data = "{}";  // the record's JSON text, written as is
  std::string Lang;
  std::int32_t IndexInt = 0;
  std::string IndexChar;
};

struct TFileExport {
  std::string FileName;        // display name
  std::string RemoteFileName;  // the items table's service-side name
  std::int32_t RowCount = 0;
  std::int32_t AouCount = 0;
  std::string TimeStamp;  // ISO 8601, local time
  std::vector<TExportRecord> Rows;
  std::vector<TExportRecord> Aou;
};

// The JSON text: "FileName", "RemoteFileName", "RowCount", "AouCount",
// "TimeStamp", "Rows", "Aou"; records "ID", "Data", "Lang", "IndexInt", "IndexChar".
std::string FileExportToJson(const TFileExport& file);
// Null when the text is no such object (any field missing or of another kind).
std::optional<TFileExport> FileExportFromJson(std::string_view text);
// True when "RowCount" and "AouCount" match the arrays.
bool FileExportCountsMatch(const TFileExport& file);

// The data file in the store (items table slot, its workplace list next to it):
// products ordered by "id" with "Lang" "A"; workplaces in every program
// language, or only the data language. Throws Err_no_connection when the
// items table is not open. Without products, "Rows" stays empty, for exports
// that read the records themselves (ReadFileRecordTexts).
enum class TExportRows { All, None };
// The texts of the current language, or of every language.
enum class TExportLanguages { Current, All };
TFileExport BuildFileExport(TAllData& tables, LoadData items, TExportLanguages texts,
                            TExportRows products = TExportRows::All);

// The products' JSON texts in the store ordered by "id", as BuildFileExport
// takes them but without a copy: the views stay valid while `rows` lives.
// A run of at most `limit` records (0: all) after the identifier `after`, so
// a large file can be worked on while the rest is read.
// Throws Err_no_connection when the items table is not open.
struct TFileRecordTexts {
  TFileRecordTexts();
  TFileRecordTexts(TFileRecordTexts&&) noexcept;
  ~TFileRecordTexts();
  std::unique_ptr<TSQLTolvaTableDB> rows;
  std::vector<std::string_view> data;
  std::int64_t lastId = 0;  // of the last record read
};
TFileRecordTexts ReadFileRecordTexts(TAllData& tables, LoadData items, std::int64_t after = 0,
                                     std::size_t limit = 0);

// Quantity kinds of the import, by list position: 0 "rsp_ks", 1 "rsp",
// 2 "skl_ks", 3 "skl", 4 "prmn_ks", 5 "prmn"; empty for any other.
std::string_view QuantityKindName(int kind);

// Writes the amount text into every "aou" entry of the first product whose
// "IndexChar" is prodId and whose first element is the workplace; a "_ks"
// kind counts packages of the product's package size. False when nothing was
// written (no number, unknown product, product not at that workplace).
bool UpdateProductAouAmount(TFileExport& file, std::string_view prodId, std::string_view workplace,
                            std::string_view amountText, int kind);

// Writes the exchange form as path + ".json"; throws Err_File_used.
void WriteFileExportJson(const TFileExport& file, const std::string& pathWithoutExtension);
// Reads an exchange file; throws Err_invalid_import when it is none or its
// counts do not match its arrays.
TFileExport ReadFileExportJson(const std::string& path);
