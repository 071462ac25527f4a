// Reading and writing the settings record: one table of members serves both ways.
#include "core/app_setting_json.h"

#include <boost/json.hpp>
#include <variant>

#include "foundation/text_editing.h"

namespace json = boost::json;

namespace {

// A member of a record: its name and where its value lives.
template <typename Record>
struct Member {
  // Written exactly as given here, but matched without regard to ASCII case when reading.
  const char* name;
  // A pointer to member names the field without needing a record, so one constant table serves any
  // instance. A field of a new type needs an alternative here and a ReadValue overload.
  std::variant<std::string Record::*, bool Record::*, std::int32_t Record::*> field;
};

// A row makes a field both written and read. A field left out of its table is silently lost when
// settings are saved and loaded again.
const Member<TLabelSetup> kLabelMembers[] = {
    {"p", &TLabelSetup::p},         {"pd", &TLabelSetup::pd},   {"pl", &TLabelSetup::pl},
    {"d", &TLabelSetup::d},         {"dd", &TLabelSetup::dd},   {"dl", &TLabelSetup::dl},
    {"hpprefix", &TLabelSetup::hpprefix}, {"adr", &TLabelSetup::adr}, {"clp", &TLabelSetup::clp},
    {"hs", &TLabelSetup::hs},       {"vs", &TLabelSetup::vs},   {"vol", &TLabelSetup::vol},
    {"slformat", &TLabelSetup::slformat}, {"Sarze", &TLabelSetup::Sarze},
};

// LabelSetting is handled apart, between WebFile and MinimizeMain.
const Member<TAppSetting> kSettingMembers[] = {
    {"n", &TAppSetting::n},
    {"Modified", &TAppSetting::Modified},
    {"EnClass", &TAppSetting::EnClass},
    {"Motiv", &TAppSetting::Motiv},
    {"ReportPath", &TAppSetting::ReportPath},
    {"Language", &TAppSetting::Language},
    {"Guest", &TAppSetting::Guest},
    {"GHSSymbol", &TAppSetting::GHSSymbol},
    {"ADRSymbol", &TAppSetting::ADRSymbol},
    {"Mod_color", &TAppSetting::Mod_color},
    {"Http", &TAppSetting::Http},
    {"HTTPPort", &TAppSetting::HTTPPort},
    {"AutoColumn", &TAppSetting::AutoColumn},
    {"ExtendedError", &TAppSetting::ExtendedError},
    {"AouPerson", &TAppSetting::AouPerson},
    {"ItemsWeight", &TAppSetting::ItemsWeight},
    {"WebColumns", &TAppSetting::WebColumns},
    {"WebCompany", &TAppSetting::WebCompany},
    {"WebFile", &TAppSetting::WebFile},
    {"WebAccessKey", &TAppSetting::WebAccessKey},
    {"WebCorsOrigins", &TAppSetting::WebCorsOrigins},
    {"WebServerNames", &TAppSetting::WebServerNames},
};
constexpr const char* kLabelSettingName = "LabelSetting";
constexpr const char* kMinimizeMainName = "MinimizeMain";

// Scans in the object's order, so if "Guest" and "guest" both occur, the first one wins. The
// pointer refers into the object and is valid only while the parsed document lives.
const json::value* FindNoCase(const json::object& object, std::string_view name) {
  for (const auto& member : object)
    if (SameTextASCII(member.key(), name)) return &member.value();
  return nullptr;
}

// Values of another JSON kind are taken where the meaning is plain (a number
// for a boolean, a number text for an integer); anything else keeps the field.
void ReadValue(const json::value& v, std::string& out) {
  // An integer becomes its decimal text, so 80 is stored as "80".
  if (v.is_string()) out = std::string(v.get_string());
  else if (v.is_int64()) out = std::to_string(v.get_int64());
}
// Zero gives false and any other signed integer true; a text such as "true" leaves the field
// unchanged.
void ReadValue(const json::value& v, bool& out) {
  if (v.is_bool()) out = v.get_bool();
  else if (v.is_int64()) out = v.get_int64() != 0;
}
// Doubles are cut towards zero, so 2.9 gives 2, and booleans become 1 or 0. Other kinds leave the
// field unchanged.
void ReadValue(const json::value& v, std::int32_t& out) {
  if (v.is_int64()) out = static_cast<std::int32_t>(v.get_int64());
  else if (v.is_uint64()) out = static_cast<std::int32_t>(v.get_uint64());
  else if (v.is_double()) out = static_cast<std::int32_t>(v.get_double());
  else if (v.is_bool()) out = v.get_bool() ? 1 : 0;
}

template <typename Record, std::size_t N>
void ReadMembers(const json::object& object, const Member<Record> (&members)[N], Record& record) {
  for (const auto& m : members) {
    const json::value* v = FindNoCase(object, m.name);
    // A missing member keeps the record's present value, so the caller's defaults survive a text
    // written before that member existed.
    if (v == nullptr) continue;
    // The generic lambda is compiled once for each pointer type in the variant, and the type of
    // the field then selects the ReadValue overload.
    std::visit([&](auto field) { ReadValue(*v, record.*field); }, m.field);
  }
}

// Writes every row, also fields that hold defaults. New keys are appended, so the table order
// becomes the order in the text.
template <typename Record, std::size_t N>
void WriteMembers(json::object& object, const Member<Record> (&members)[N], const Record& record) {
  for (const auto& m : members)
    std::visit([&](auto field) { object[m.name] = json::value_from(record.*field); }, m.field);
}

}  // namespace

std::string AppSettingToJson(const TAppSetting& setting) {
  json::object object;
  WriteMembers(object, kSettingMembers, setting);
  json::object label;
  WriteMembers(label, kLabelMembers, setting.LabelSetting);
  // The label fields form a nested object, which keeps their short names such as "p" and "d" apart
  // from the names of the outer record. It follows the table's members, which does no harm as
  // reading goes by name.
  object[kLabelSettingName] = std::move(label);
  object[kMinimizeMainName] = setting.MinimizeMain;
  return json::serialize(object);
}

// False means the text is not a JSON object, and the setting is then untouched because parsing
// precedes the first write. Members of an unsuitable kind do not fail the call: "{}" gives true
// and changes nothing.
bool AppSettingFromJson(std::string_view text, TAppSetting& setting) {
  json::error_code ec;
  json::value doc = json::parse(text, ec);
  if (ec || !doc.is_object()) return false;
  const json::object& object = doc.get_object();
  ReadMembers(object, kSettingMembers, setting);
  // A LabelSetting that is missing or not an object leaves all label fields alone; a partial one
  // changes only the members it names.
  if (const json::value* label = FindNoCase(object, kLabelSettingName); label && label->is_object())
    ReadMembers(label->get_object(), kLabelMembers, setting.LabelSetting);
  if (const json::value* v = FindNoCase(object, kMinimizeMainName)) ReadValue(*v, setting.MinimizeMain);
  return true;
}
