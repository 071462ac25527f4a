// Why the user may not change a row of a table: the line a disabled command
// shows as its hint and a read-only record shows above its fields.
#pragma once

#include <QString>
#include <cstdint>

class TBasicData;

// Empty when the user may change the row (or, for id < 0, add to the table);
// else the translated reason: nobody logged in, no right to write the table,
// or a shared row of the supplied data.
QString WriteRefusal(TBasicData& table, std::int64_t id);
