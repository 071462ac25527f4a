// Report services over the service client, its register and the program state.
#include "reporting/report_services.h"

#include <QCoreApplication>
#include <QThread>

#include "foundation/json_list_texts.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "records/hazard_texts.h"
#include "reporting/label_template_data.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/query_builder.h"
#include "store/result_table.h"
#include "store/service_client.h"
#include "store/service_files.h"
#include "store/table_catalogue.h"
#include "store/table_data.h"

namespace reporting {
namespace {

// The company's name ("n"); empty for none or an unknown one.
std::string CompanyName(TAllData& registry, std::int64_t companyId) {
  TBasicData* companies = registry.GetObject(ldCompany);
  // Company numbers start above 0, so 0 or less means that none is chosen and no query is made.
  if (!companies || companyId <= 0) return {};
  const auto row = companies->SelectByID({"n"}, 0, companyId);
  return row && row->RowCount() > 0 ? std::string(row->GetU(1, 0)) : std::string();
}

// Translator texts of any language.
void AddTranslations(TReportServices& s, TAllData& registry) {
  // The functions set here hold the register by reference, so the services must not be used after
  // the register is gone.
  s.translate = [&registry](const std::string& key, const std::string& language) {
    auto rows = registry.SelectTranslation({key}, 0, language);
    return rows ? rows->LookupUTF8(key, "n", "t") : std::string();
  };
  s.translationRow = [&registry](const std::string& key, const std::string& language) {
    std::map<std::string, std::string> texts;
    auto rows = registry.SelectTranslation({key}, 0, language);
    // No row gives an empty map, so a caller can tell a missing key from one whose texts are
    // empty.
    if (rows && rows->HasData()) {
      // These names are matched to the result's columns by position alone. They must keep the
      // order in which SelectTranslation gives its columns, and the 5 in the loop must follow the
      // length of this list. A result with fewer columns simply fills fewer names.
      static const char* const kColumns[] = {"n", "t", "h", "t2", "h2"};
      for (int c = 0; c < 5 && c < rows->FieldCount(); ++c) texts[kColumns[c]] = std::string(rows->GetU(1, c));
    }
    return texts;
  };
}

// Templates and logos, fetched from the data service when needed.
void AddServiceFiles(TReportServices& s, TServiceClient& client, const QObject* owner) {
  // The client is held by reference and the owner as a plain pointer, so both must outlive the
  // services.
  s.templateFile = [&client, owner](const std::string& name, const std::string& language, const std::string& set) {
    // An empty set name means the main schema.
    const std::string account = set.empty() ? std::string(kMainSchema) : set;
    return GetTemplateFile(client, owner, name, language, TWait::Wait, {}, account);
  };
  // One function serves both pictures: the flag chooses the watermark or the logo of the same
  // company. The call waits for the file.
  s.logoFile = [&client, owner](std::int64_t companyId, bool watermark) {
    return GetLogoFile(client, owner, watermark ? TServiceFileKind::Watermark : TServiceFileKind::Logo, TWait::Wait,
                       companyId);
  };
}

// What the error workbook tells about the program and its data.
void AddErrorInfo(TReportServices& s, TAllData& registry, tState& state) {
  // The state is read when the function is called, not when the services are made. The error sheet
  // therefore tells which file and company are current at the time of the error.
  s.errorInfo = [&registry, &state] {
    TErrorReportInfo info;
    info.customerCode = state.CustomerCode;
    info.os = state.OSText;
    info.version = state.Version;
    info.user = state.User.UserName;
    // Number and name are joined by a blank, as in "5 Name". When the name is not found the number
    // still stands there.
    info.company = std::to_string(state.CurrentCompany) + " " + CompanyName(registry, state.CurrentCompany);
    // Without an open data file the flag and the file names keep their defaults.
    if (state.CurrentFile) {
      info.hasDataFile = true;
      info.fileName = state.CurrentFile->FileName();
      // Its name at the data service, and its own in the local store.
      info.tableName = state.CurrentFile->ServiceName();
      info.localTableName = state.CurrentFile->TableName();
    }
    return info;
  };
}

// Rows of the register's tables for template functions and statement lists.
void AddRegisterRows(TReportServices& s, TAllData& registry) {
  s.ldList = [&registry](const TLDListQuery& q) {
    std::vector<std::vector<std::string>> result;
    // The query carries the table as a plain number, which must be a value of LoadData. A table
    // that the register does not give yields no rows.
    TBasicData* table = registry.GetObject(static_cast<LoadData>(q.table));
    if (!table) return result;
    // keyIsNumber asks for a typed comparison of the key; otherwise no option is set.
    auto rows = table->SelectLang({q.keyField}, {q.keyValue}, q.fields,
                                  q.keyIsNumber ? SelectOption::Typed : TSelectOptions{0}, q.condition, q.language,
                                  q.schema);
    for (int r = 1; rows && r <= rows->RowCount(); ++r) {
      std::vector<std::string> values;
      // The values keep the order of q.fields, so the caller finds them by position.
      for (int c = 0; c < rows->FieldCount(); ++c) values.emplace_back(rows->GetU(r, c));
      result.push_back(std::move(values));
    }
    return result;
  };
  s.statements = [&registry](const std::string& language) {
    std::vector<TStatementRow> result;
    TBasicData* table = registry.GetObject(ldGHSHP);
    if (!table) return result;
    // The empty key lists mean no filter: every statement of the language is read. The column
    // order here is the order in which the row below is filled.
    auto rows = table->SelectLang({}, {}, {"veta", "t", "typ", "o"}, 0, std::string(), language);
    for (int r = 1; rows && r <= rows->RowCount(); ++r) {
      // The last column is read as a floating-point number and cut to a whole one, so 2.7 would
      // become 2.
      TStatementRow row{std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 2)),
                        static_cast<int>(rows->GetFloat(r, 3))};
      result.push_back(std::move(row));
    }
    return result;
  };
}

}  // namespace

// Language, company, customer code, report folder and data file name are copied now and stay fixed
// for these services. The lookups set by the helpers read the store at each call. Make new
// services after the user changes company, language or data file.
TReportServices MakeReportServices(TServiceClient& client, const QObject* owner,
                                   const TWindowHandle& progressWindow) {
  TAllData& registry = client.Registry();
  tState& state = client.AppState();
  TReportServices s;
  s.currentLanguage = state.GetLanguage();
  s.companyId = state.CurrentCompany;
  s.customerCode = state.CustomerCode;
  s.registry = &registry;
  s.reportFolder = state.GetReportPath();
  // Paths are made by appending a file name, so the folder must end in a slash. An empty folder
  // stays empty, because a lone "/" would mean the root.
  if (!s.reportFolder.empty() && s.reportFolder.back() != '/') s.reportFolder += '/';
  s.companyName = CompanyName(registry, state.CurrentCompany);
  if (state.CurrentFile) s.dataFileName = state.CurrentFile->FileName();
  // Without a window no progress function is set at all.
  if (!progressWindow.IsNull())
    s.progress = [progressWindow](const std::string& caption, int state, int percent) {
      // Percent is reported out of 100. The state is narrowed to eight bits, so it must lie
      // between 0 and 255. The window handle is held by value, and the state here is the
      // function's own parameter, not the program state above.
      SendProgress(caption, 0, percent, static_cast<std::uint8_t>(state), WM_TASK_PROGRESS, progressWindow, 100);
    };
  // Shown on the main thread; request threads have logged it already.
  s.showError = [](ETolvaException& error) {
    // Error windows belong to the main thread. On another thread, or with no application object to
    // compare with, nothing is shown.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) error.ShowError();
  };
  // Asked for 10 kg, above every amount threshold of the mark.
  s.adrFish = [&registry](const std::string& unit, const std::string& adrClass, const std::string& hCodes,
                          const std::string& un) { return ADRFishMark(registry, unit, adrClass, hCodes, un, 10); };
  // Each helper sets its own members only, so their order does not matter.
  AddTranslations(s, registry);
  AddServiceFiles(s, client, owner);
  AddErrorInfo(s, registry, state);
  AddRegisterRows(s, registry);
  return s;
}

// The batch setting is copied now, while a logo is fetched when it is asked for. The client and
// the owner must therefore live as long as the context.
TLabelBuildContext MakeLabelBuildContext(TServiceClient& client, const QObject* owner) {
  TLabelBuildContext context;
  context.programSarze = client.AppState().AppSetting.LabelSetting.Sarze;
  context.documentLogo = [&client, owner](std::int64_t companyId) {
    return GetLogoFile(client, owner, TServiceFileKind::DLogo, TWait::Wait, companyId);
  };
  context.showError = [](ETolvaException& error) {
    // The same rule as in MakeReportServices: only the main thread shows the error.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) error.ShowError();
  };
  return context;
}

}  // namespace reporting
