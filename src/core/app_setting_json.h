// The JSON form of the user's settings record (the local settings row "ls"):
// members named as the fields, in field order; reading matches member names
// without regard to case and leaves fields the document does not give at
// their current values. Any thread.
#pragma once

#include <boost/json/fwd.hpp>
#include <string>

#include "store/app_setting.h"

// The record as a JSON object text.
std::string AppSettingToJson(const TAppSetting& setting);
// Reads the members of a JSON object into the record; false (record
// unchanged) when the text is not a JSON object.
bool AppSettingFromJson(std::string_view text, TAppSetting& setting);
