// The web API's documents through the report builder.
#include "webapi/report_document_maker.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/aou_list.h"
#include "reporting/preview.h"
#include "reporting/safety_card_source.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/service_client.h"

namespace {

// Gives an empty string when the table is unavailable, the row isn't found or it holds no data, so
// callers need only one test for "nothing there".
std::string RowText(TAllData& registry, LoadData ld, std::int64_t id, const char* column) {
  TBasicData* table = registry.GetObject(ld);
  const auto row = table ? table->SelectByID({column}, 0, id) : nullptr;
  return row && row->HasData() ? TrimUTF8(row->GetU(1, 0)) : std::string();
}

// Whose address and telephones the card shows: the register file's company.
std::int64_t FileCompany(TAllData& registry, std::int64_t fileId) {
  // The text must parse as a number above zero. "17" gives 17, while an empty column, "abc" or
  // "-3" gives 0, which stands for no company.
  std::int64_t id = 0;
  return TryTextToInt64(RowText(registry, ldFiles, fileId, "company"), id) && id > 0 ? id : 0;
}

// The equipment the web's cards show, in the toggles' order: on, off, on, on, off, on, on, off.
constexpr reporting::TEquipment kWebCardEquipment = {true, false, true, true, false, true, true, false};

// The date is the machine's local day, not UTC. localtime_r fills a tm of its own, as requests
// running at once would share localtime's buffer. tm_year counts from 1900 and tm_mon from 0, so
// 124 and 0 become 2024 and 1.
std::string Today(const std::string& language) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return reporting::SafetyCardDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, language);
}

}  // namespace

namespace {

// Templates the data service did not have, by name, language and set: a
// flood of documents must not ask (and log) again for every one.
class TMissingTemplates {
 public:
  using TFetch = std::function<std::string(const std::string&, const std::string&, const std::string&)>;
  // The returned function holds self, so the record of misses lives as long as any wrapped fetch
  // does.
  TFetch Wrap(TFetch fetch, std::shared_ptr<TMissingTemplates> self) {
    return [fetch = std::move(fetch), self = std::move(self)](const std::string& name, const std::string& language,
                                                               const std::string& set) {
      // The line breaks keep the parts apart: without them "ab" with "c" and "a" with "bc" would
      // share one key.
      const std::string key = name + '\n' + language + '\n' + set;
      if (self->Missing(key)) return std::string();
      // Runs without the lock, so a slow fetch doesn't hold up other documents; two requests may
      // therefore both ask for the same template before either miss is noted.
      std::string path = fetch(name, language, set);
      if (path.empty()) self->Remember(key);
      return path;
    };
  }

 private:
  // An entry older than the pause stays in the map but no longer counts, so the next request asks
  // again; another miss then overwrites its time.
  bool Missing(const std::string& key) {
    std::lock_guard guard(lock_);
    const auto it = since_.find(key);
    return it != since_.end() && std::chrono::steady_clock::now() - it->second < kMissingTemplatePause;
  }
  void Remember(const std::string& key) {
    std::lock_guard guard(lock_);
    since_[key] = std::chrono::steady_clock::now();
  }
  std::mutex lock_;
  std::map<std::string, std::chrono::steady_clock::time_point> since_;
};

}  // namespace

// The record of misses is created once here and shared by every call and copy of the returned
// maker; one made per request would forget each miss at once.
TWebDocumentMaker MakeReportDocumentMaker(std::function<reporting::TReportServices()> services,
                                          TWebDocumentBuilders builders) {
  auto missing = std::make_shared<TMissingTemplates>();
  return [services = std::move(services), builders = std::move(builders), missing](const TWebDocumentRequest& request) {
    const TWebDocumentFill& fill =
        request.kind == TWebDocumentKind::SafetyCard ? builders.safetyCard : builders.adrForm;
    // Tested before services() is called, so a kind without a builder costs nothing.
    if (!fill) return TWebDocumentResult::Unavailable;
    const char* folder = request.kind == TWebDocumentKind::SafetyCard ? "karta" : "adr";
    reporting::TReportServices s = services();
    // An empty function must stay empty: once wrapped it would look callable and throw
    // std::bad_function_call when used.
    if (s.templateFile) s.templateFile = missing->Wrap(std::move(s.templateFile), missing);
    reporting::TPreview preview(std::move(s), request.language, folder, nullptr, request.title);
    if (!fill(preview, request)) return TWebDocumentResult::NoData;
    // A reported success is not enough: Made also requires the PDF to exist at the requested path.
    if (!preview.ExportToFile(request.pdfPath, TPreviewOutput::pfPdf) || !std::filesystem::exists(request.pdfPath))
      return TWebDocumentResult::NoData;
    return TWebDocumentResult::Made;
  };
}

// Both builders keep a reference to client, so it must outlive them and any maker they are moved
// into.
TWebDocumentBuilders MakeRegisterDocumentBuilders(TServiceClient& client) {
  TWebDocumentBuilders builders;
  builders.safetyCard = [&client](reporting::TPreview& preview, const TWebDocumentRequest& request) {
    TAllData& registry = client.Registry();
    reporting::TSafetyCardRequest card;
    card.products = {{request.productId, RowText(registry, request.table, request.productId, "nazev_prod")}};
    card.language = request.language.empty() ? "CZ" : request.language;
    // Follows the language default above, so a request without a language gets its date in "CZ" as
    // well.
    card.date = Today(card.language);
    // The product's workplaces and their first-aid notes, as the desktop card shows them.
    const TAouList places = LoadAouOfRow(registry, request.table, card.language, request.productId);
    card.workplace = StrToUTF8(AouListText(places));
    card.firstAid = StrToUTF8(AouFaText(places));
    card.equipment = kWebCardEquipment;
    card.presetCategory = 0;
    card.variant = true;
    const reporting::TSafetyCardSource source = reporting::MakeSafetyCardSource(
        client, nullptr, {request.table, FileCompany(registry, request.fileId), true});
    const auto cards = reporting::BuildSafetyCardData(card, source);
    // False here becomes NoData in the maker, and nothing is exported.
    if (!cards || cards->empty()) return false;
    preview.CreateSafetyCardPreview(*cards, "safetycard.xlsx", request.title);
    return !preview.RunFailed;
  };
  builders.adrForm = [&client](reporting::TPreview& preview, const TWebDocumentRequest& request) {
    // Without transport data the form is given up before the product's row is read.
    const std::vector<std::string> transport =
        reporting::ItemADRData(client, nullptr, request.language, request.table, request.productId);
    if (transport.empty()) return false;
    const std::string name = RowText(client.Registry(), request.table, request.productId, "nazev_prod");
    preview.CreateADRPreview(transport,
                             {reporting::ReadADRProductRow(client.Registry(), request.table, request.productId,
                                                           name, request.language)},
                             "adrform.xlsx");
    return !preview.RunFailed;
  };
  return builders;
}
