// "chlap": the notification package of chosen items of a register file as
// the notification XML; with "addfile" each item names its documentation
// file by number for the client to fill in.
#include <boost/json.hpp>
#include <charconv>

#include "operation_data.h"
#include "register_files.h"
#include "service_call.h"

namespace json = boost::json;

namespace {
std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}
// The item's sheet ("bl": a number, a text or a one-member array); 0 when none.
std::int64_t ChlapSheetNumber(const json::object& item) {
  const json::value* bl = item.if_contains("bl");
  if (bl && bl->is_array() && !bl->as_array().empty()) bl = &bl->as_array()[0];
  if (!bl) return 0;
  if (bl->is_int64()) return bl->as_int64();
  if (bl->is_string()) {
    std::int64_t n = 0;
    const std::string text(bl->as_string());
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() ? n : 0;
  }
  return 0;
}
}  // namespace

// data: {"lic", "company": n, "addfile": 0/1, "file": register file, "ids": [texts]}.
TServiceResponse FnChlap(const TServiceCall& call) {
  const auto& body = PayloadObject(call);
  const std::string lic = TextOf(body, "lic");
  RequireOwnSchema(call, lic);
  const std::string file = TextOf(body, "file");
  auto& db = call.service.Database();
  bool known = false;
  for (const auto& f : RegisterFilesOf(db, lic)) known = known || f.fileName == file;
  if (!known) throw TRefusal(404, "chlap: no register file \"" + file + "\"");
  const bool addFiles = IntegerOf(body, "addfile", 0) == 1;
  const auto* ids = body.if_contains("ids");
  if (!ids || !ids->is_array()) throw TRefusal(400, "chlap: \"ids\" must list the items");
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<oznameni company=\"" +
                    std::to_string(IntegerOf(body, "company", 0)) + "\">\n";
  for (const auto& idValue : ids->as_array()) {
    if (!idValue.is_string()) throw TRefusal(400, "chlap: identifiers are texts");
    std::int64_t id = 0;
    try {
      id = std::stoll(std::string(idValue.as_string()));
    } catch (const std::exception&) {
      throw TRefusal(400, "chlap: identifier is not a number");
    }
    const auto row = db.Row(lic, file, id);
    if (!row) continue;
    const json::value data = json::parse(row->data);
    const auto* name = data.as_object().if_contains("nazev_prod");
    xml += "  <nel>\n    <id>" + std::to_string(id) + "</id>\n    <nazev>" +
           XmlText(name && name->is_string() ? std::string(name->as_string()) : std::string()) + "</nazev>\n";
    // The documentation names the item's safety data sheet by its record number,
    // the number under which the client downloads the sheet's file.
    const std::int64_t sheet = addFiles ? ChlapSheetNumber(data.as_object()) : 0;
    if (sheet > 0)
      xml += "    <dokumentace>\n      <soubornazev>" + std::to_string(sheet) +
             "</soubornazev>\n      <souborobsah></souborobsah>\n    </dokumentace>\n";
    xml += "  </nel>\n";
  }
  xml += "</oznameni>\n";
  return OkAnswer(InnerAnswer(json::string(xml)));
}
