// What a template run is given: variables, tables of records, pictures, the
// user functions and formats of this run, the events before and after the
// workbook and each sheet, and the options. Names are matched without regard
// to case ("record" and "Record" are the same table).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/json/fwd.hpp>
#include <boost/json/object.hpp>  // a vector of objects needs the whole type

#include "workbook/formula_value.h"
#include "workbook/picture.h"
#include "workbook/style.h"

namespace workbook {

class Workbook;

// One value of a variable or record field.
struct TemplateValue {
  FormulaValue value;
  bool isDate = false;   // a number that is a day serial
  ImageBytes image;      // set for a picture; value is then empty

  static TemplateValue text(std::string s) { return {FormulaValue::text(std::move(s)), false, {}}; }
  static TemplateValue number(double d) { return {FormulaValue::number(d), false, {}}; }
  static TemplateValue boolean(bool b) { return {FormulaValue::boolean(b), false, {}}; }
  static TemplateValue date(double serial) { return {FormulaValue::number(serial), true, {}}; }
  static TemplateValue picture(ImageBytes bytes) { return {FormulaValue(), false, std::move(bytes)}; }
  // A JSON value: strings as text, numbers, booleans, null as empty; objects and arrays as their JSON text.
  static TemplateValue fromJson(const boost::json::value& v);
};

// The records of one table, read by position and field name.
class TemplateRecordSource {
 public:
  virtual ~TemplateRecordSource() = default;
  virtual std::size_t size() const = 0;
  // The field of record index; none when the record has no such field.
  virtual std::optional<TemplateValue> field(std::size_t index, std::string_view name) const = 0;
};

// A table over a JSON array of objects (each object one record).
class JsonRecordSource : public TemplateRecordSource {
 public:
  explicit JsonRecordSource(std::vector<boost::json::object> records);
  // Throws ETolvaException(Err_data_parse) when an element is not an object.
  static std::shared_ptr<JsonRecordSource> fromArray(const boost::json::array& records);
  std::size_t size() const override;
  std::optional<TemplateValue> field(std::size_t index, std::string_view name) const override;

 private:
  std::vector<boost::json::object> records_;
};

// A user function: arguments as evaluated; the result a value. Throw ETolvaException to stop the run.
using TemplateFunction = std::function<FormulaValue(const std::vector<FormulaValue>& args)>;
// A user format: changes the cell's format (given as the cell shows it) from the arguments.
// Throw ETolvaException to stop the run.
using TemplateFormat = std::function<void(const std::vector<FormulaValue>& args, Style& cellStyle)>;

using TemplateWorkbookEvent = std::function<void(Workbook& workbook)>;
using TemplateSheetEvent = std::function<void(Workbook& workbook, int sheetIndex)>;

struct TemplateOptions {
  // Texts that look like Czech numbers or dates become numbers and dates
  // (text_to_value.h); off by default.
  bool convertTextToValues = false;
  // Values with <b>, <i>, <br> and &amp;-style entities become formatted text.
  bool htmlText = true;
  // Decimal separator when a number becomes part of a text.
  char decimalSeparator = ',';
};

class TemplateData {
 public:
  void setVariable(std::string_view name, TemplateValue value);
  void setText(std::string_view name, std::string text) { setVariable(name, TemplateValue::text(std::move(text))); }
  void setNumber(std::string_view name, double number) { setVariable(name, TemplateValue::number(number)); }
  // Picture bytes (PNG or JPEG); empty bytes make the variable an empty value.
  void setImage(std::string_view name, std::vector<std::uint8_t> bytes);
  void setTable(std::string_view name, std::shared_ptr<const TemplateRecordSource> table);
  void registerFunction(std::string_view name, TemplateFunction function);
  void registerFormat(std::string_view name, TemplateFormat format);

  const TemplateValue* variable(std::string_view name) const;
  std::shared_ptr<const TemplateRecordSource> table(std::string_view name) const;
  const TemplateFunction* function(std::string_view name) const;
  const TemplateFormat* format(std::string_view name) const;

  TemplateOptions options;
  TemplateWorkbookEvent beforeWorkbook, afterWorkbook;
  TemplateSheetEvent beforeSheet, afterSheet;

 private:
  std::unordered_map<std::string, TemplateValue> variables_;
  std::unordered_map<std::string, std::shared_ptr<const TemplateRecordSource>> tables_;
  std::unordered_map<std::string, TemplateFunction> functions_;
  std::unordered_map<std::string, TemplateFormat> formats_;
};

// Upper-cases ASCII letters; the key under which template names are kept.
std::string templateNameKey(std::string_view name);
// Whether key is templateNameKey(name), without building that key.
bool isTemplateNameKey(std::string_view key, std::string_view name);

}  // namespace workbook
