// Creating and dropping the SQL tables of catalogue values on the store.
// Tables are created and dropped on the main thread.
#pragma once

#include <span>

#include "store/load_data.h"

class SqliteStore;

// True for the tables that every start makes: the fixed ones and the
// customer's own that the re-keying makes. The snapshot keeps them empty, so
// that the next start finds them made.
bool MadeAtEveryStart(int value);
// True when the SQL table of the value exists.
bool StoreTableExists(const SqliteStore& store, int value);
// Creates the value's table and indexes unless the table exists; nothing for ldNone.
void CreateStoreTable(const SqliteStore& store, int value);
// Creates every missing table of the list in one transaction.
void CreateMissingStoreTables(const SqliteStore& store, std::span<const LoadData> values);
// Drops the value's table; raises ETolvaException when the DROP fails. A
// table that does not exist counts as dropped.
void DropStoreTable(const SqliteStore& store, int value);
