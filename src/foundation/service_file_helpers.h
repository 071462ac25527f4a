// Small helpers around service rows and files: own IDs, the web address of a
// safety-data-sheet document, office MIME types, and deleting files by name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Rows from 2000000 up are the customer's own; below are the service's global rows.
bool IsOwnID(std::int64_t id);

// base + "api/msds/" + (owner for own IDs, "g" for global ones) + "/" + id;
// empty when the ID is not positive.
std::string DocumentURL(std::string_view baseAddress, std::string_view owner, std::int64_t id);

// The file name and MIME type of an office file (extension compared exactly,
// case included); both empty for any other extension.
void MimeTypeOfFile(std::string_view path, std::string& fileName, std::string& mimeType);

// The database kinds whose JSON reading differs.
enum class TDatabaseKind { dSQLite, dMSSQL, dPostgreSQL, dOther };

// The SQL expression that reads a field of the JSON column "data" in the
// database kind's form (any other kind: the bare name), with " as " + name
// appended with AsName. Raises ETolvaException (Err_invalid_name) for a name
// outside [A-Za-z0-9_]: it is pasted into SQL.
enum class TFieldAlias { None, AsName };
std::string JSONFieldExpr(std::string_view name, TDatabaseKind kind, TFieldAlias alias);
// The same; field names are UTF-8 texts here anyway.
std::string JSONFieldExprUTF8(std::string_view name, TDatabaseKind kind, TFieldAlias alias);

// Deletes every file (not folder) of the folder named like fileName without its
// extension followed by any extension; returns the number deleted.
int DeleteFilesByName(const std::string& folder, std::string_view fileName);
