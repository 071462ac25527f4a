// IServiceTables: what the service threads need of the program around them,
// the store above all: the request envelope, the update request, the
// application of table answers, the connection settings and the account.
// The store implements it (store/store_service_tables.h); tests script it.
//
// Threads: every member may be called from any service thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "client/http_transport.h"
#include "foundation/update_record.h"

// Where and how the service is reached.
struct TServiceConnection {
  std::string url;      // configured service address
  std::string proxy;    // "host:port" when a proxy is used
  std::string caFile;   // extra trusted certificates for HTTPS
  bool verbose = false; // log requests and answers
};

// What applying one table of an answer did.
struct TAppliedTable {
  bool found = false;      // the registry knows the table
  int loadData = 0;        // its LoadData value
  std::string name;        // table name (progress caption)
  std::string title;       // translated title (progress detail)
  bool announceRows = false;  // the catalogue asks for WM_USER+2 per row
  TUpdateRecordArray updates;
};

class IServiceTables {
 public:
  virtual ~IServiceTables() = default;

  // The envelope of a function with "%" between the brackets of "data".
  virtual std::string BuildRequest(const std::string& function, const std::string& language,
                                   int log) const = 0;
  // The envelope of "requestupdate" with every pulled table's stamps.
  virtual std::string BuildUpdateRequest(const std::string& language, int log) const = 0;
  virtual std::string Language() const = 0;
  virtual std::string CustomerCode() const = 0;
  virtual std::string UserName() const = 0;
  virtual TServiceConnection Connection() const = 0;
  virtual TTransportFactory Transports() const = 0;
  // Stores the server time of an answer.
  virtual void SetServerTime(std::int64_t time) = 0;

  // Merges one table's rows (targetTable, when not empty, replaces the name).
  // Throws ETolvaException when the rows cannot be merged.
  virtual TAppliedTable ApplyTable(std::string_view rows, const std::string& schema,
                                   const std::string& tableName, const std::string& targetTable) = 0;
  // Hands the changed rows to the grids bound to the table; a row that a
  // grid cannot re-read is marked ignored.
  virtual void SynchronizeGrids(int loadData, TUpdateRecordArray& updates) = 0;
  // Empties a table (the working table before a search result is merged).
  virtual void EmptyTable(int loadData) = 0;
  // The service-side name of a table, for ApplyResult's target name.
  virtual std::string TableNameOf(int loadData) const = 0;
};
