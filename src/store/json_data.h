// TJSONData: the editable form of one row of a store table: one JSON document
// per language (or one document), built over the table's template, filled
// from the stored row, and saved or deleted through one "updatedata" request
// whose answer is merged into the table. Records of local working tables
// (catalogue flag 0x080) are written into the table directly, in the form of
// a service answer. A second form holds the objects of any JSON text, with no
// table behind it.
//
// Threads: made and used on the main thread; sends run on the saver.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <boost/json/value.hpp>

#include "store/update_record.h"

class QObject;
class TAllData;
class TBasicData;
class TWindowHandle;
class IRecordSaver;
class ETolvaException;

struct TJSONDataRecord {
  boost::json::value Document;  // an object
  std::string Lang;             // data language code, or "A" for tables without languages
};
using TJSONDataRecords = std::vector<TJSONDataRecord>;

// The running operation of a record.
enum TJSONDataOperation : std::uint8_t { joNone = 0, joSave = 2, joDelete = 3 };

// A record in the current language, or one holding every language (multi-language tables).
enum class TRecordLanguages { One, All };

class TJSONData {
 public:
  // Documents of the objects of a JSON text ("[{..},{..}]", "{..}", "{..},").
  static std::unique_ptr<TJSONData> CreateFromJSON(QObject* owner, std::string_view json);
  // The record of row id (-1: a new row) of the table. Always returns an
  // object; Valid tells whether it is usable. Errors are logged and shown.
  static std::unique_ptr<TJSONData> CreateFromTemplate(QObject* owner, const std::string& schema, TBasicData* table,
                                                       std::int64_t id, TRecordLanguages languages,
                                                       const TWindowHandle& progressWindow,
                                                       const std::string& languageSet = "tolva");
  ~TJSONData();
  TJSONData(const TJSONData&) = delete;
  TJSONData& operator=(const TJSONData&) = delete;

  // Records[index]; the caller keeps index below RecordCount.
  TJSONDataRecord GetObject(int index) const { return Records[static_cast<std::size_t>(index)]; }
  void SetObject(int index, const TJSONDataRecord& value) { Records[static_cast<std::size_t>(index)] = value; }
  // The document of a language (the first when not per language); empty when none.
  TJSONDataRecord GetObjectL(std::string_view language) const;
  void SetObjectL(std::string_view language, const TJSONDataRecord& value);
  void SetValue(int index, std::string_view name, boost::json::value value);
  void SetNewRecord(bool value);
  // Reads the stored row into the documents; false when it is not found.
  bool LoadRecord();

  // Saves (deletes) through the saver; true when sent (and, with wait, applied).
  bool Update(bool wait);
  bool Delete(bool wait);
  // Merges the answer of the last save or delete into the table.
  void ApplyResponse();
  // Throws the exception of a failed save or delete.
  [[noreturn]] void RaiseUpdateError();
  // The same error logged and shown to the user.
  void ShowUpdateError();
  // 0 the last save succeeded, 1 not sent, else the saver's result word.
  std::uint8_t Failed() const;
  void Cancel();
  void SetProgressWindow(const TWindowHandle& window);
  TWindowHandle GetProgressWindow() const;
  // The saver; a test or an editor may put an asynchronous-operation channel in its place.
  IRecordSaver* Saver() const { return saver_.get(); }
  void SetSaver(std::unique_ptr<IRecordSaver> saver);

  // The body of a save or delete (also run by Update and Delete).
  void BuildUpdateBody(bool remove);

  std::int64_t ID = -1;
  TAllData* Registry = nullptr;
  std::string OwnerName = "nil";
  std::string Template;
  bool Silent = false;
  std::uint8_t Operation = joNone;
  std::string Body;
  bool MultiLanguage = false;
  bool NotSent = false;
  TUpdateRecordArray RowActions;
  TBasicData* Table = nullptr;
  std::string Schema;
  TJSONDataRecords Records;
  bool PerLanguage = false;
  int RecordCount = 0;
  bool Valid = false;
  bool IsNew = false;
  std::string Uploads;
  int LastStatus = 200;

 private:
  TJSONData() = default;
  void Build(const std::string& languageSet);
  std::int64_t NextFreeID() const;
  void FillPlaceholders();
  bool Send(bool remove, bool wait);
  bool SendDirect(bool wait);
  bool SendPending();
  bool IsLocalTable() const;
  void Report(ETolvaException& error) const;

  // The document of rec as saved: its stored row with the document's fields over it.
  boost::json::value SavedDocument(const TJSONDataRecord& rec) const;

  QPointer<QObject> owner_;
  std::unique_ptr<IRecordSaver> saver_;
  // The stored row per language: a save keeps the fields the template does not name.
  std::vector<std::pair<std::string, boost::json::object>> stored_;
};
