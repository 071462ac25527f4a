// Safety cards, ADR forms and consignment notes.
#include <algorithm>
#include <cctype>

#include <boost/json.hpp>
#include <QByteArray>

#include "foundation/document_format.h"
#include "foundation/files_folders.h"
#include "foundation/format_settings.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "reporting/adr_form.h"
#include "reporting/preview.h"
#include "reporting/record_texts.h"
#include "records/adr_info.h"
#include "records/hazard_texts.h"
#include "workbook/template_data.h"

namespace reporting {
namespace json = boost::json;

namespace {

// The points table keeps a decimal point in its data; the printed note shows
// the separator of its language, like the items beside it. Names and codes stay as they are.
json::value PointsRowForPrint(json::value row, const std::string& language) {
  // The row is a copy, so the caller's table keeps its decimal points.
  if (!row.is_object()) return row;
  const char separator = DocumentDecimalSeparator(language);
  for (auto& cell : row.as_object()) {
    // Numbers and other cells that are not text are passed over too, so only decimals stored as
    // strings change.
    if (!cell.value().is_string() || cell.key() == "prod_id" || cell.key() == "nazev_prod" || cell.key() == "un")
      continue;
    std::string text(cell.value().as_string());
    // Only a point between two digits is replaced: "1.5" becomes "1,5" with a comma separator,
    // while "5." and ".5" stay. The bounds keep both neighbours inside the text, and writing i + 1
    // < size() avoids wrapping below zero on an empty string. The cast is needed because isdigit
    // must not get the negative values that UTF-8 bytes can have as char.
    for (std::size_t i = 1; i + 1 < text.size(); ++i)
      if (text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i - 1])) &&
          std::isdigit(static_cast<unsigned char>(text[i + 1])))
        text[i] = separator;
    cell.value() = text;
  }
  return row;
}

std::string Text(const json::value& v) { return RecordValueText(v); }

// A missing field or one that is not an array gives an empty list. The order is kept, so callers
// can pair two lists by index.
std::vector<std::string> Texts(const json::object& o, std::string_view name) {
  std::vector<std::string> texts;
  const json::value* v = o.if_contains(name);
  if (v && v->is_array())
    for (const json::value& item : v->as_array()) texts.push_back(Text(item));
  return texts;
}

// The form's own texts from the translator rows of its language.
TADRFormTexts ADRFormTextsOf(const TReportServices& services, const std::string& language) {
  // The translator callback is optional. Without it each row is an empty map, and every text of
  // the form ends up empty instead of the call failing.
  auto row = [&](const char* key) {
    return services.translationRow ? services.translationRow(key, language) : std::map<std::string, std::string>{};
  };
  auto field = [](const std::map<std::string, std::string>& r, const char* name) {
    const auto it = r.find(name);
    return it == r.end() ? std::string() : it->second;
  };
  TADRFormTexts texts;
  // Each row is fetched once because several of its columns are used. Mind the similar names: the
  // text lq2b is column "t2" of row "adrlq2", while the row "adrlq2b" supplies the two notes.
  const auto title = row("adrformtitle"), lq1 = row("adrlq1"), podlimit = row("adrpodlimit"), lq2 = row("adrlq2"),
             lq2b = row("adrlq2b");
  texts.title = field(title, "t");
  texts.lq1 = field(lq1, "t");
  texts.lq1b = field(lq1, "t2");
  texts.podlimit = field(podlimit, "t");
  texts.podlimit2 = field(podlimit, "t2");
  texts.podlimitAerosol = field(podlimit, "h");
  texts.lq2 = field(lq2, "t");
  texts.lq2b = field(lq2, "t2");
  texts.lq2NA = field(lq2, "h");
  texts.note = field(lq2b, "t");
  texts.note2 = field(lq2b, "t2");
  return texts;
}

// The transport objects parsed; one that does not parse stays as null, so the
// indexes keep matching the texts.
json::array ParseTransportObjects(const std::vector<std::string>& transport) {
  json::array all;
  // With three texts of which the second is broken, the result is object, null, object, so index 2
  // means the same entry in both lists. The error code overload of parse is used so that a broken
  // text does not throw.
  for (const std::string& object : transport) {
    json::error_code ec;
    json::value v = json::parse(object, ec);
    all.push_back(ec ? json::value() : std::move(v));
  }
  return all;
}

// The index of the transport object with that identifier; the count when none has it.
std::size_t IndexOfTransport(const json::array& all, const std::string& adr) {
  // Null entries left by ParseTransportObjects fail the is_object test and never match. When an
  // identifier occurs twice, the first one is used.
  for (std::size_t k = 0; k < all.size(); ++k)
    if (all[k].is_object() && all[k].as_object().contains("id") && Text(all[k].as_object().at("id")) == adr) return k;
  return all.size();
}

}  // namespace

// Builds one report for each card object, on the template sheet of its kind, and stops at the
// first report that fails.
void TPreview::CreateSafetyCardPreview(const json::array& cards, const std::string& templateName,
                                       const std::string& title) {
  TBuildEnd end(*this);
  Progress({}, 0, 100, 1);
  // The card carries the company logo in its cells, not in the page header.
  LogoFile.clear();
  HasLogo = false;
  Title = TrimUTF8(title);
  // Sized for all cards, including entries that are skipped, so SheetNames[i] belongs to cards[i];
  // a skipped entry keeps an empty name.
  SheetNames.assign(cards.size(), std::string());
  LoadTemplate(templateName);
  if (TemplateFile().empty()) {
    BuildErrorReport("Nelze nahrát šablonu " + templateName, "CreateSafetyCardPreview", TAfterReport::Raise);
    return;
  }
  // Each report gets the whole array together with the index of its card, so skipping an entry
  // must not renumber the others.
  const json::value all(cards);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (!cards[i].is_object()) continue;
    const json::object& card = cards[i].as_object();
    const std::string name = card.contains("nazev_prod") ? Text(card.at("nazev_prod")) : std::string();
    Progress(name, 1, static_cast<int>(cards.size()), static_cast<int>(i + 1));
    OpenTemplateWorkbook();
    RegisterFunctions({"OfList", "OfSimpleList", "UpperCase", "JV", "OfLDList"});
    // Each card is filled on the sheet of its own kind: general or special.
    const int kind = card.contains("template") && Text(card.at("template")) == "1" ? 1 : 0;
    // Kind 0 uses sheet 1 and kind 1 uses sheet 2. If the template has a single sheet, both kinds
    // fall back to it.
    const int sheet = std::min(kind + 1, template_.sheetCount());
    template_.setActiveSheet(sheet);
    SetSheetHeader(template_, {}, {}, false, {}, logoLayout_);
    SetSheetPageSetup(template_, kind == 0 ? 1 : 0, ExportOptions.pageWord, ExportOptions.ofWord,
                      {0.13, 0, 0.13, 0.12, 0, 0}, kind == 0 ? 1 : -1, false, 0, false, true);
    for (const auto& member : card) {
      // The prefix decides first: a key beginning with "img" is an image even if its value is an
      // array. Other arrays are passed as JSON text, and the rest is converted by
      // TemplateValue::fromJson.
      const std::string key(member.key());
      if (key.rfind("img", 0) == 0)
        SetImageValue(key, Text(member.value()));
      else if (member.value().is_array())
        engine_->setText(key, json::serialize(member.value()));
      else
        engine_->setVariable(key, workbook::TemplateValue::fromJson(member.value()));
    }
    // Rows is a member shared by the methods of the preview, so the lines of the previous card
    // must go before this one adds its own.
    Rows.clear();
    const std::vector<std::string> h = Texts(card, "h"), htext = Texts(card, "htext");
    const std::vector<std::string> p = Texts(card, "p"), ptext = Texts(card, "ptext");
    // Codes from "h" get filter 1 and codes from "p" filter 2. The code list sets the number of
    // rows: with three codes and two texts the third row has an empty text, and surplus texts are
    // ignored.
    for (std::size_t k = 0; k < h.size(); ++k)
      AddColumnRecord(1, {h[k], EscapeReportText(k < htext.size() ? htext[k] : std::string())});
    for (std::size_t k = 0; k < p.size(); ++k)
      AddColumnRecord(2, {p[k], EscapeReportText(k < ptext.size() ? ptext[k] : std::string())});
    AddColumnRecordTable(*engine_, "record", Rows);
    // The logo is handed over as the third argument, not as the value used for the other images,
    // and an empty one sets nothing.
    if (const std::string logo = card.contains("logo") ? Text(card.at("logo")) : std::string(); !logo.empty())
      SetImageValue("imglogo", {}, logo);
    const std::vector<int> sheets = {sheet};
    const int produced = RunReport("CreateSafetyCardPreview", &all, static_cast<int>(i), true, &sheets);
    // Cleared before the failure test, so a failed run leaves no card rows behind either.
    Rows.clear();
    if (RunFailed) return;
    output_.setActiveSheet(std::min(produced, output_.sheetCount()));
    SheetNames[i] = MakeSheetName(name, &output_);
    SetSheetNameSafe(SheetNames[i], output_);
  }
  // The exported file is titled as a safety card.
  std::string documentTitle = Title;
  // The title given by the caller wins. Only when it is empty after trimming does the first card's
  // "cardtitle" stand in; the other cards are not searched.
  if (documentTitle.empty() && !cards.empty() && cards[0].is_object() && cards[0].as_object().contains("cardtitle"))
    documentTitle = Text(cards[0].as_object().at("cardtitle"));
  output_.properties().title = documentTitle;
}

// Makes one form for each product whose identifier is found among the transport objects. Several
// products may share one transport object.
void TPreview::CreateADRPreview(const std::vector<std::string>& transport, const std::vector<TADRProductRow>& products,
                                const std::string& templateName) {
  TBuildEnd end(*this);
  Progress({}, 0, 100, 1);
  const TADRFormTexts texts = ADRFormTextsOf(services_, language_);
  Title = texts.title;
  SheetNames.assign(products.size(), std::string());
  LoadTemplate(templateName);
  if (TemplateFile().empty()) {
    BuildErrorReport("Nelze nahrát šablonu " + templateName, "CreateADRPreview", TAfterReport::Raise);
    return;
  }
  SetLogoOffsetX(0);
  SetLogoScale(0.9);
  // Parsed once for all products. The indexes match those of the transport texts, and the loop
  // relies on this when it reads transport[index] and all[index] together.
  const json::array all = ParseTransportObjects(transport);
  const json::value data(all);
  for (std::size_t i = 0; i < products.size() && !RunFailed; ++i) {
    const TADRProductRow& product = products[i];
    Progress(product.name, 1, static_cast<int>(products.size()), static_cast<int>(i + 1));
    const std::string adr = TrimUTF8(product.adr);
    // An empty identifier or "0" means no form for this product. Its entry in SheetNames stays
    // empty, as it does when the identifier is not found below.
    if (adr.empty() || adr == "0") continue;
    const std::size_t index = IndexOfTransport(all, adr);
    if (index == all.size()) continue;
    OpenTemplateWorkbook();
    RegisterFunctions({"JV", "OfList"});
    TADRInfo info;
    ADRInfoFromJSON(info, transport[index]);
    // A copy, because "lq1" and "lq2" are overwritten below. Another product with the same
    // transport object has to start from the stored values again.
    json::object values = all[index].as_object();
    SetSheetHeader(template_, Title, Subtitle, false, LogoFile, logoLayout_);
    SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, Margins, -1, false, 0, false, true);
    engine_->setText("skupenstvi", product.state);
    const std::string lq1Text = ADRLimitedQuantityText(StrToUTF8(info.lq1), texts);
    if (!lq1Text.empty()) {
      SetImageValue("imgom0", "ADR_NV");
      SetImageValue("imgom1", "ADR_NV_AIR");
    }
    values["lq1"] = lq1Text;
    const std::string cbz = TrimUTF8(StrToUTF8(info.cbz));
    // With an empty lq2 the value from the transport object stays in place, whereas "lq1" is
    // replaced in every case, even by an empty text.
    if (!info.lq2.isEmpty()) {
      const TExceptedQuantity excepted = ADRExceptedQuantityText(StrToUTF8(info.lq2), !cbz.empty(), texts);
      if (excepted.mark) SetImageValue("imgvm", "ADR_VM");
      values["lq2"] = excepted.text;
    }
    if (!info.PLimitKat.isEmpty()) engine_->setText("plimit", ADRBelowLimitText(info, product.jn, texts));
    engine_->setText("nazev_prod", product.name);
    // Runs after the two quantities were replaced in the copy, so the form receives their worded
    // texts instead of the stored codes.
    for (const auto& member : values) engine_->setText(member.key(), Text(member.value()));
    std::vector<std::string> labels = ADRLabelNames(cbz);
    // The check is an optional callback; without it "fish" is 0. The extra label must join the
    // list before SetImageList is called.
    if (services_.adrFish && services_.adrFish("kg", StrToUTF8(info.ADRClass), product.h, StrToUTF8(info.UN))) {
      engine_->setNumber("fish", 1);
      labels.emplace_back("ADR_ZP");
    } else {
      engine_->setNumber("fish", 0);
    }
    SetImageList("imgbz", labels);
    // The index is that of the transport object, not of the product. If the third product uses the
    // first object, 0 is passed here while its sheet name still goes to SheetNames[2].
    const int produced = RunReport("CreateADRPreview", &data, static_cast<int>(index), false);
    if (RunFailed) break;
    output_.setActiveSheet(std::min(produced, output_.sheetCount()));
    SheetNames[i] = MakeSheetName(product.name, &output_);
    SetSheetNameSafe(SheetNames[i], output_);
  }
  if (!RunFailed) output_.properties().title = Title;
}

// Fills a single note from one document: its plain fields go in as text variables, and its three
// lists become the tables "adr", "item" and "plimit". One report then covers one or two sheets.
void TPreview::CreateCMRPreview(const json::object& document, const std::string& templateName,
                                const std::string& title) {
  TBuildEnd end(*this);
  Progress({}, 0, 100, 1);
  Title = title;
  LoadTemplate(templateName);
  if (TemplateFile().empty()) {
    BuildErrorReport("Nelze nahrát šablonu " + templateName, "CreateCMRPreview", TAfterReport::Raise);
    return;
  }
  SetLogoOffsetX(0);
  SetLogoScale(0.9);
  RegisterFunctions({"JV", "OfList", "Numeric"});
  OpenTemplateWorkbook();
  // Changed on a copy so that the margins of other previews stay as set. The resize guarantees
  // that positions 1 and 3 exist, and positions it adds are 0.
  TMarginList margins = Margins;
  if (margins.size() < 6) margins.resize(6, 0);
  margins[1] = 0.34;
  margins[3] = 0.34;
  // The note's own document says "doklad" (true: the transport document goes with it).
  const json::value* doklad = document.if_contains("doklad");
  // Two spellings are accepted, each with its own type: "Doklad" must read as "1", and "doklad"
  // must be a real boolean true. A text in "doklad" does not count.
  const bool twoSheets = (document.contains("Doklad") && Text(document.at("Doklad")) == "1") ||
                         (doklad && doklad->is_bool() && doklad->as_bool());
  std::vector<int> sheets = {1};
  // The second sheet is asked for only if the template has it; otherwise the note is made on the
  // first sheet alone.
  if (twoSheets && template_.sheetCount() >= 2) sheets.push_back(2);
  SheetNames.clear();
  for (int s : sheets) {
    SheetNames.push_back(template_.sheet(s).name());
    template_.setActiveSheet(s);
    SetSheetHeader(template_, {}, {}, false, {}, logoLayout_);
    SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, margins, -1, false, 0, true, true);
  }
  // The loop leaves the last prepared sheet active, so the first is selected again before filling.
  template_.setActiveSheet(1);
  for (const auto& member : document) engine_->setText(member.key(), Text(member.value()));
  Progress({}, 1, 100, 20);
  // The arrays come as arrays or as the JSON texts of arrays.
  auto rowsOf = [&](const char* name) {
    // A missing field, a text that does not parse and a value that is not an array all give an
    // empty array, so the table simply has no rows. The result is a copy, and callers may change
    // its rows.
    const json::value* v = document.if_contains(name);
    if (v && v->is_string()) {
      json::error_code ec;
      json::value parsed = json::parse(v->as_string(), ec);
      return !ec && parsed.is_array() ? parsed.as_array() : json::array();
    }
    return v && v->is_array() ? v->as_array() : json::array();
  };
  // An item's packaging travels as the Base64 of ["packaging", "count x packaging"]: the note prints the second.
  auto packagingOf = [](const json::value& cell) -> json::value {
    // The cell comes back unchanged whenever a step fails, so plain text is printed as it is.
    // Strict decoding turns text that is not Base64 into nothing, and nothing does not parse as
    // JSON. The decoded pair ["drum", "4 x drum"] gives "4 x drum".
    if (!cell.is_string()) return cell;
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(std::string(cell.as_string())),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    json::error_code ec;
    const json::value pair = json::parse(decoded.toStdString(), ec);
    if (ec || !pair.is_array() || pair.as_array().size() != 2 || !pair.as_array()[1].is_string()) return cell;
    return pair.as_array()[1];
  };
  // Takes both row shapes: the cells of an array, or the values of an object in their stored order
  // without the keys. Any other row gives an empty record, so templates have to address columns by
  // position.
  auto escaped = [](const json::value& row) {
    std::vector<std::string> values;
    if (row.is_array())
      for (const json::value& cell : row.as_array()) values.push_back(EscapeReportText(Text(cell)));
    else if (row.is_object())
      for (const auto& cell : row.as_object()) values.push_back(EscapeReportText(Text(cell.value())));
    return values;
  };
  TColumnRecords adr, items, plimit;
  int position = 0;
  // Each row gets its own filter number, counted from 0, so the template can pick out a single
  // row. The items below all share filter 0.
  for (const json::value& r : rowsOf("Adr")) AddColumnRecord(position++, escaped(r), &adr);
  Progress({}, 1, 100, 35);
  for (json::value r : rowsOf("Items")) {
    // Only rows of exactly eight cells carry the encoded packaging, in the fifth cell. It must be
    // decoded before escaping, which could alter the encoded text.
    if (r.is_array() && r.as_array().size() == 8) r.as_array()[4] = packagingOf(r.as_array()[4]);
    AddColumnRecord(0, escaped(r), &items);
  }
  Progress({}, 1, 100, 45);
  if (const json::value* info = document.if_contains("pInfo"); info && info->is_string()) {
    // Decoded without the strict option used for the packaging, so characters outside the Base64
    // alphabet, such as line breaks, are skipped.
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(std::string(info->as_string())));
    json::error_code ec;
    const json::value table = json::parse(decoded.toStdString(), ec);
    // A broken table is left out; the note still lists its goods.
    if (!ec && table.is_array())
      for (const json::value& r : table.as_array()) {
        // Rows with status "3" go under filter 1. Other rows, including those without a status, go
        // under filter 0.
        const json::value* status = r.is_object() ? r.as_object().if_contains("status") : nullptr;
        AddColumnRecord(status && Text(*status) == "3" ? 1 : 0, escaped(PointsRowForPrint(r, language_)), &plimit);
      }
  }
  // All three tables are registered even when they have no rows, so the template finds each name.
  // They are local records and leave the shared Rows alone.
  AddColumnRecordTable(*engine_, "adr", adr);
  AddColumnRecordTable(*engine_, "item", items);
  AddColumnRecordTable(*engine_, "plimit", plimit);
  const json::value data(document);
  RunReport("CreateCMRPreview", &data, 0, true, &sheets);
  // Sheet 2 becomes the active one if the output has it, otherwise sheet 1. After a failed run the
  // active sheet is not touched.
  if (!RunFailed) output_.setActiveSheet(std::min(2, output_.sheetCount()));
}

}  // namespace reporting
