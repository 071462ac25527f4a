// Template data: variables, tables, functions and formats of one run.
#include "workbook/template_data.h"

#include <boost/json.hpp>

#include "foundation/tolva_exception.h"

namespace workbook {

namespace {
// Holds the named inputs of a template run and turns JSON into template values. Setters and
// lookups pass names through the same upper-casing key, so spellings that differ only in ASCII
// case reach one entry, and setting a name again replaces what it held. Record fields follow the
// same matching but prefer an exact spelling. A lookup reports a missing name as null or none and
// doesn't throw.
char keyChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
}  // namespace

std::string templateNameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = keyChar(c);
  return key;
}

// Only name is folded; key must already be upper-cased. "ABC" matches "abc", but a key "Abc" fails
// at its second letter.
bool isTemplateNameKey(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (keyChar(name[i]) != key[i]) return false;
  return true;
}

TemplateValue TemplateValue::fromJson(const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::string: return text(std::string(v.get_string()));
    // Numbers are kept as doubles, so integers beyond 2^53 may be rounded.
    case boost::json::kind::int64: return number(static_cast<double>(v.get_int64()));
    case boost::json::kind::uint64: return number(static_cast<double>(v.get_uint64()));
    case boost::json::kind::double_: return number(v.get_double());
    case boost::json::kind::bool_: return boolean(v.get_bool());
    case boost::json::kind::null: return {};
    default: return text(boost::json::serialize(v));
  }
}

JsonRecordSource::JsonRecordSource(std::vector<boost::json::object> records) : records_(std::move(records)) {}

std::shared_ptr<JsonRecordSource> JsonRecordSource::fromArray(const boost::json::array& records) {
  std::vector<boost::json::object> objects;
  objects.reserve(records.size());
  for (const auto& r : records) {
    // One bad row rejects the whole table; no partial source is returned.
    if (!r.is_object())
      throw ETolvaException(TError::Err_data_parse, {"A template table row is not a JSON object"});
    objects.push_back(r.get_object());
  }
  return std::make_shared<JsonRecordSource>(std::move(objects));
}

std::size_t JsonRecordSource::size() const { return records_.size(); }

std::optional<TemplateValue> JsonRecordSource::field(std::size_t index, std::string_view name) const {
  // A position past the end looks the same to the caller as a missing field. A field holding JSON
  // null differs from both: it is present, with an empty value.
  if (index >= records_.size()) return std::nullopt;
  const auto& record = records_[index];
  // The exact lookup comes first because it builds no keys and settles records that hold both
  // "name" and "Name". If asked for "NAME", the loop returns whichever of them it meets first.
  if (auto it = record.find(name); it != record.end()) return TemplateValue::fromJson(it->value());
  // Field names are matched without regard to case, like every template name.
  for (const auto& [key, value] : record)
    if (templateNameKey(key) == templateNameKey(name)) return TemplateValue::fromJson(value);
  return std::nullopt;
}

void TemplateData::setVariable(std::string_view name, TemplateValue value) {
  variables_[templateNameKey(name)] = std::move(value);
}

void TemplateData::setImage(std::string_view name, std::vector<std::uint8_t> bytes) {
  // The empty value is stored, so the variable exists and its lookup gives a pointer, not null.
  if (bytes.empty()) return setVariable(name, TemplateValue{});
  setVariable(name, TemplateValue::picture(makeImageBytes(std::move(bytes))));
}

void TemplateData::setTable(std::string_view name, std::shared_ptr<const TemplateRecordSource> table) {
  tables_[templateNameKey(name)] = std::move(table);
}

void TemplateData::registerFunction(std::string_view name, TemplateFunction function) {
  functions_[templateNameKey(name)] = std::move(function);
}

void TemplateData::registerFormat(std::string_view name, TemplateFormat format) {
  formats_[templateNameKey(name)] = std::move(format);
}

const TemplateValue* TemplateData::variable(std::string_view name) const {
  // The pointer leads into the map. Adding other names leaves it valid, but setting this name
  // again changes the value behind it.
  auto it = variables_.find(templateNameKey(name));
  return it == variables_.end() ? nullptr : &it->second;
}

std::shared_ptr<const TemplateRecordSource> TemplateData::table(std::string_view name) const {
  // The caller shares ownership, so a table in use outlives its replacement under the same name.
  auto it = tables_.find(templateNameKey(name));
  return it == tables_.end() ? nullptr : it->second;
}

const TemplateFunction* TemplateData::function(std::string_view name) const {
  auto it = functions_.find(templateNameKey(name));
  return it == functions_.end() ? nullptr : &it->second;
}

const TemplateFormat* TemplateData::format(std::string_view name) const {
  auto it = formats_.find(templateNameKey(name));
  return it == formats_.end() ? nullptr : &it->second;
}

}  // namespace workbook
