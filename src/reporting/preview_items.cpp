// Product documents: the product card and the exposure scenario report.
#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <set>

#include <boost/json.hpp>

#include "foundation/document_format.h"
#include "foundation/files_folders.h"
#include "foundation/json_list_texts.h"
#include "foundation/log.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "foundation/units_texts.h"
#include "platform/window_messages.h"
#include "records/aou_list.h"
#include "records/hghs_info.h"
#include "records/product_label_elements.h"
#include "records/sensitiser_names.h"
#include "records/statement_markers.h"
#include "records/item_info.h"
#include "records/pel_npk.h"
#include "reporting/preview.h"
#include "reporting/record_texts.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/msds_files.h"
#include "store/result_table.h"
#include "workbook/template_data.h"

namespace reporting {
namespace json = boost::json;

namespace {

// The sheet identifier of "[123]" or "123"; 0 when none.
std::int64_t SheetID(std::string text) {
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '[' || c == ']' || c == '"' || c == ' '; }),
             text.end());
  std::int64_t id = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), id);
  return err == std::errc() && end == text.data() + text.size() ? id : 0;
}

// One line per class of the record that the hazard rows know: its name and
// the record's H codes of that class.
std::string ClassLines(TAllData* registry, const THGHSInfo& hazards, const std::vector<std::string>& classes,
                       const std::vector<std::string>& hCodes) {
  std::vector<std::string> lines;
  for (const std::string& code : classes) {
    std::int32_t classId = 0;
    const auto [end, err] = std::from_chars(code.data(), code.data() + code.size(), classId);
    if (err != std::errc() || end != code.data() + code.size()) continue;
    if (!registry || IndexOfClassID(hazards, classId) < 0) continue;
    std::vector<std::string> codes;
    for (const THGHSInfoRecord& hazard : hazards)
      if (hazard.ClassID == classId && std::find(hCodes.begin(), hCodes.end(), hazard.h) != hCodes.end() &&
          std::find(codes.begin(), codes.end(), hazard.h) == codes.end())
        codes.push_back(hazard.h);
    std::string line = HGHSClassText(*registry, hazards, classId, TClassName::Long);
    if (!codes.empty()) line += ", " + JoinTexts(codes, ", ");
    lines.push_back(std::move(line));
  }
  return JoinTexts(lines, "<br>");
}

// One line per H code: the code, its text and its class. A code the hazard
// table does not know (the EUH statements) takes its text from the statement
// rows (supplemental: their text), else is listed as it stands. The class is
// the product's own (classes) where it has one: an H code stands for several categories.
std::string HazardLines(TAllData* registry, const THGHSInfo& hazards, const THGHSInfo& classes,
                        const std::vector<std::string>& hCodes, const std::map<std::string, std::string>& supplemental) {
  std::vector<std::string> lines;
  for (const std::string& code : hCodes) {
    const int at = IndexOfHCode(hazards, code);
    if (at < 0 || !registry) {
      const auto text = supplemental.find(code);
      lines.push_back(text == supplemental.end() ? code : code + " " + text->second);
      continue;
    }
    const THGHSInfoRecord& hazard = hazards[static_cast<std::size_t>(at)];
    std::string line = code + " " + HGHSText(hazard);
    const int own = IndexOfHCode(classes, code);
    const std::int32_t classId = own < 0 ? hazard.ClassID : classes[static_cast<std::size_t>(own)].ClassID;
    const std::string className = HGHSClassText(*registry, hazards, classId, TClassName::Short);
    if (!className.empty()) line += " (" + className + ")";
    lines.push_back(std::move(line));
  }
  return JoinTexts(lines, "<br>");
}

// The record's stored P codes. The register keeps them under "p"; "P" is read first.
std::vector<std::string> PrecautionCodes(const json::object& record) {
  return record.contains("P") ? RecordListTexts(record, "P") : RecordListTexts(record, "p");
}

// The P statements the label prints (codes), each as the label completes its
// text in the language, in the register's order.
std::string PrecautionLines(const TReportServices& services, const std::string& language,
                            const std::vector<std::string>& codes) {
  std::vector<std::string> lines;
  if (!codes.empty() && services.statements) {
    const std::set<std::string> wanted(codes.begin(), codes.end());
    for (const TStatementRow& row : services.statements(language))
      if (wanted.count(row.veta)) lines.push_back(row.veta + " " + PrintedPrecautionText(row.veta, row.t));
  }
  return JoinTexts(lines, "<br>");
}

// The texts of the supplemental statements among codes, in the language; one
// that names substances gets the product's sensitisers, or no text without them.
std::map<std::string, std::string> SupplementalTexts(const TReportServices& services, const std::string& language,
                                                     const std::vector<std::string>& codes,
                                                     const TItemInfoRecords& components) {
  std::map<std::string, std::string> texts;
  if (!services.statements) return texts;
  const std::set<std::string> wanted(codes.begin(), codes.end());
  for (const TStatementRow& row : services.statements(language)) {
    if (!wanted.count(row.veta) || row.veta.rfind("EUH", 0) != 0 || row.t.empty()) continue;
    std::string text = row.t;
    if (text.find('<') != std::string::npos) {
      const std::string names = SensitiserNames(components);
      if (names.empty()) continue;
      text = FillNameMarker(text, names);
    }
    texts.emplace(row.veta, std::move(text));
  }
  return texts;
}

}  // namespace

void TPreview::CreateItemPreview(const TJSONData& data, LoadData kind, bool sdsRecord,
                                 const std::string& templateName) {
  const json::value document = data.RecordCount > 0 ? data.GetObjectL(language_).Document : json::value();
  const json::object record = document.is_object() ? document.as_object() : json::object();
  const std::string sheetName = MakeSheetName(RecordMemberText(record, "nazev_prod"), &output_);
  SheetNames = {sheetName};
  OutputFileName = ReplaceInvalidFileChars(sheetName, '_');
  SetLogoOffsetX(0);
  SetLogoScale(0.9);
  LoadTemplate(templateName);
  RegisterFunctions({"OfLDList", "OfList"});

  const std::vector<std::string> hCodes = RecordListTexts(record, "h");
  THGHSInfo hazards;
  THGHSInfo classes;  // the classification rows the precedence rules read, as on the label
  TItemInfoRecords components;
  TMSDSFiles sheets;
  TAouList workplaces;
  if (TAllData* registry = services_.registry) {
    LoadHGHSInfo(*registry, hazards, RecordMemberText(record, "h"), language_, THazardTexts::Load);
    LoadHGHSInfo(*registry, classes, RecordMemberText(record, "class"), language_, THazardTexts::Skip);
    LoadItemInfoRecords(*registry, components, RecordMemberText(record, "items"), 1, TDuplicates::Keep, language_);
    if (const std::int64_t sheetId = SheetID(RecordMemberText(record, "bl")); sheetId > 0)
      LoadMSDSFilesOfRow(*registry, sheets, TFilesTable::Skip, sheetId);
    if (!sdsRecord) workplaces = LoadAouOfRow(*registry, kind, language_, data.ID);
  }

  engine_->setText("msds", sdsRecord ? "1" : "0");
  if (sdsRecord) {
    for (const char* name : {"typ_obalu", "baleni", "jn"}) engine_->setText(name, {});
    const bool needed = services_.registry && NeedsSafetyCard(*services_.registry, hazards);
    engine_->setText("bkneed", needed ? "1" : "0");
  }
  // The pictograms after the precedence rules, as on the product's label.
  if (services_.registry)
    SetImageList("imgghs", CodesKept(HGHSPictograms(*services_.registry, hazards),
                                     ProductLabelElements(hazards, hCodes, {}).pictograms));
  engine_->setText("signalword", HGHSSignalWord(hazards));
  engine_->setText("slvalue", StrToUTF8(ItemInfosToText(components, TConcentration::Without)));
  engine_->setText("aouvalue", StrToUTF8(AouListText(workplaces)));

  engine_->setText("classvalue", ClassLines(services_.registry, hazards, RecordListTexts(record, "class"), hCodes));

  // The H and P statements after the precedence rules, as the label prints them
  // (no H318 beside H314, no H400 beside H410).
  const std::vector<std::string> pCodes = PrecautionCodes(record);
  const TLabelElements printed = ProductLabelElements(classes, hCodes, pCodes);
  const std::vector<std::string> hPrinted = CodesKept(hCodes, printed.hazards);
  engine_->setText("hvalue", HazardLines(services_.registry, hazards, classes, hPrinted,
                                         SupplementalTexts(services_, language_, hPrinted, components)));
  engine_->setText("pvalue", PrecautionLines(services_, language_, CodesKept(pCodes, printed.precautions)));

  if (sheets.empty()) {
    engine_->setText("msdsdate", {});
    engine_->setText("msdsver", {});
    engine_->setNumber("msdstyp", 3);
  } else {
    engine_->setText("msdsdate", StrToUTF8(MSDSFileDateText(sheets, 0)));
    engine_->setText("msdsver", StrToUTF8(MSDSFileRevisionText(sheets, 0)));
    engine_->setNumber("msdstyp", sheets.front().typmsds);
  }

  if (TemplateFile().empty()) return;
  TBuildEnd end(*this);
  Progress({}, 0, 100, 1);
  OpenTemplateWorkbook();
  SetSheetHeader(template_, {}, {}, true, LogoFile, logoLayout_);
  SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 0, false, 0, true, true);
  // Fields of the record win over the values above of the same name.
  for (const auto& member : record) engine_->setVariable(member.key(), workbook::TemplateValue::fromJson(member.value()));
  if (record.contains("jn")) engine_->setText("jn", UnitName(RecordMemberText(record, "jn")));
  // The package size as the document's language writes it ("0.5" in English,
  // "0,5" in Czech): set after the record's own fields, which would put it back.
  if (record.contains("baleni"))
    engine_->setText("baleni", DocumentNumberText(RecordMemberText(record, "baleni"), language_));
  const int sheet = RunReport("CreateItemPreview", &document, 0, false);
  if (RunFailed) return;
  output_.setActiveSheet(std::min(sheet, output_.sheetCount()));
  SetSheetNameSafe(MakeSheetName(sheetName, &output_), output_);
}

void TPreview::CreateExpScenario(const TSQLTolvaTableDB& table, LoadData kind, const std::string& templateName) {
  if (services_.translate) OutputFileName = ReplaceInvalidFileChars(services_.translate("btn_expscenar", language_), '_');
  SheetNames.assign(static_cast<std::size_t>(std::max(0, table.RowCount())), std::string());
  LoadTemplate(templateName);
  if (TemplateFile().empty()) return;
  TBuildEnd end(*this, [this] {
    for (int s = 1; s <= output_.sheetCount(); ++s) {
      output_.setActiveSheet(s);
      SetSheetHeader(output_, {}, {}, true, LogoFile, logoLayout_);
    }
    if (!RunFailed) CopyTemplateSheets(2, template_.sheetCount());
  });
  Progress({}, 0, 100, 1);
  TBasicData* products = services_.registry ? services_.registry->GetObject(kind) : nullptr;
  for (int r = 1; r <= table.RowCount() && !RunFailed; ++r) {
    std::unique_ptr<TJSONData> product =
        TJSONData::CreateFromTemplate(nullptr, "tolva", products, table.IDColumnHiddenValue(r), TRecordLanguages::One, {},
                                      services_.customerCode.empty() ? std::string("tolva") : services_.customerCode);
    const json::value document = product->RecordCount > 0 ? product->GetObject(0).Document : json::value();
    const json::object record = document.is_object() ? document.as_object() : json::object();
    const std::string name = RecordMemberText(record, "nazev_prod");
    SheetNames[static_cast<std::size_t>(r - 1)] = name;
    OpenTemplateWorkbook();
    RegisterFunctions({"OfLDList", "OfList"});

    TAouList workplaces;
    TItemInfoRecords components;
    TPelNPKInfo limits;
    THGHSInfo hazards;
    std::string classes;
    if (TAllData* registry = services_.registry) {
      workplaces = LoadAouOfRow(*registry, kind, language_, product->ID);
      // Level 2 reads the concentrations too: the report prints each component's.
      LoadItemInfoRecords(*registry, components, RecordMemberText(record, "items"), 2, TDuplicates::Keep, language_);
      LoadPelNPKInfo(*registry, limits, json::serialize(document), language_);
      ClearHGHSInfo(hazards);
      LoadHGHSInfo(*registry, hazards, RecordMemberText(record, "class"), language_, THazardTexts::Load);
      std::vector<std::string> names;
      for (std::int32_t id : HGHSClassIDs(*registry, hazards, 0)) names.push_back(HGHSClassText(*registry, hazards, id, TClassName::Long));
      classes = JoinTexts(names, ",");
    }
    const std::array<std::string, 4> limitTexts = PelNPKToText(limits, ", ");
    // The product's own fields first: its "oel" and "stel" hold row IDs and must
    // not replace the limit texts of the same names.
    for (const auto& member : record)
      engine_->setVariable(member.key(), workbook::TemplateValue::fromJson(member.value()));
    engine_->setText("slvalue", StrToUTF8(ItemInfosToText(components, TConcentration::With)));
    engine_->setText("aouvalue", StrToUTF8(AouListText(workplaces)));
    engine_->setText("classvalue", classes);
    engine_->setText("pel", limitTexts[0]);
    engine_->setText("npk", limitTexts[1]);
    engine_->setText("oel", limitTexts[2]);
    engine_->setText("stel", limitTexts[3]);

    for (int s = 1; s <= template_.sheetCount(); ++s) {
      template_.setActiveSheet(s);
      SetSheetPageSetup(template_, 1, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 10, false, 0, true, false);
    }
    template_.setActiveSheet(1);
    const int sheet = RunReport("CreateExpScenario", &document, 0, false);
    if (RunFailed) break;
    output_.setActiveSheet(std::min(sheet, output_.sheetCount()));
    SetSheetNameSafe(MakeSheetName(name, &output_), output_);
    Progress({}, 1, 100, std::min(5 * r, 100));  // past 20 products it stays at 100 %
  }
}

}  // namespace reporting
