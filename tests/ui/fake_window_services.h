// Window services for tests: each member a function a test sets; an unset
// one answers as the defaults do ("not available"). Installed for the
// object's lifetime.
#pragma once

#include <QWidget>
#include <functional>

#include "store/filter_rules.h"
#include "store/record_saver.h"
#include "store/service_files.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/window_services.h"

// A test's list window (a QWidget that is its own pool side) as MakeListForm hands it out.
template <class TList>
TOwnedListForm OwnedList(std::unique_ptr<TList> list) {
  TOwnedListForm made;
  // The plain pointer is taken first, while list still holds the window. After the release()
  // below, list.get() would return null.
  made.form = list.get();
  // window becomes the owner here. form and window refer to one and the same object, so form must
  // not be used once window has freed it.
  made.window.reset(list.release());
  return made;
}

// The overrides test their std::function before calling it, because calling an empty one throws
// std::bad_function_call. A member can be set, replaced or cleared between calls, and the next
// call sees the change. An exception from a test's function passes straight through to the caller
// of the override.
class TFakeWindowServices : public IWindowServices {
 public:
  TFakeWindowServices() : scope_(*this) {}

  std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)> translate;
  std::function<void(QObject*)> infoMailTypes;
  std::function<std::optional<std::string>(const std::string&)> lookupCompany;
  std::function<void(bool)> pullActive;
  std::function<bool(const TRecordEditorCall&)> editRecord;
  std::function<void(TBasicData*, std::int64_t, QWidget*)> copyRecord;
  std::function<bool(const std::string&, const std::string&, std::int64_t, const TWindowHandle&, const QObject*)>
      findInFiles;
  std::function<bool(const std::string&, std::int64_t, const TWindowHandle&, const QObject*)> requestDossier;
  std::function<std::optional<std::string>(std::int32_t)> takeAnswer;
  std::function<void(const QObject*)> dropRequests;
  std::function<std::unique_ptr<IRecordSaver>()> legislationSaver;
  std::function<void(TBasicData*, const TFilterRecords&)> applyFilters;
  std::function<TOwnedListForm(TBasicData*, std::uint32_t, std::uint16_t, const TSQLTolvaTableDB*)> makeListForm;
  std::function<std::string(TServiceFileKind, const TServiceFileRef&, const std::string&, const std::string&)>
      cachedFile;
  std::function<void(const std::string&)> openFile;
  std::function<bool(const ETolvaException&)> sendErrorReport;
  // Set: the program has help, and this shows it.
  std::function<void(QWidget*, int)> showHelp;
  std::function<bool(const std::string&, std::uint8_t, const TWindowHandle&)> upload;

  std::optional<std::string> Translate(const std::string& text, const std::string& source,
                                       const std::string& target) override {
    // Unset, this goes to the base class and not to std::nullopt, so the caller gets the real
    // default. SendErrorReport does the same; the other overrides build their neutral answer here.
    return translate ? translate(text, source, target) : IWindowServices::Translate(text, source, target);
  }
  std::optional<std::string> LookupCompany(const std::string& number) override {
    return lookupCompany ? lookupCompany(number) : std::nullopt;
  }
  bool Upload(const std::string& path, std::uint8_t uploadTag, const TWindowHandle& window) override {
    // The && skips the call when nothing is set and answers false, so an unset member reads like a
    // request that was not carried out.
    return upload && upload(path, uploadTag, window);
  }
  void InfoMailTypes(QObject* control) override {
    if (infoMailTypes) infoMailTypes(control);
  }
  void SetPullActive(bool active) override {
    if (pullActive) pullActive(active);
  }
  bool EditRecord(const TRecordEditorCall& call) override { return editRecord && editRecord(call); }
  void CopyRecord(TBasicData* table, std::int64_t id, QWidget* owner) override {
    if (copyRecord) copyRecord(table, id, owner);
  }
  bool FindInFiles(const std::string& kindWord, const std::string& schema, std::int64_t id,
                   const TWindowHandle& window, const QObject* owner) override {
    return findInFiles && findInFiles(kindWord, schema, id, window, owner);
  }
  std::optional<std::string> TakeAnswer(std::int32_t threadId) override {
    return takeAnswer ? takeAnswer(threadId) : std::nullopt;
  }
  bool RequestDossier(const std::string& url, std::int64_t substanceId, const TWindowHandle& window,
                      const QObject* owner) override {
    return requestDossier && requestDossier(url, substanceId, window, owner);
  }
  void DropRequests(const QObject* owner) override {
    if (dropRequests) dropRequests(owner);
  }
  std::unique_ptr<IRecordSaver> LegislationSaver() override {
    // The saver comes back as a std::unique_ptr, so the caller owns it. Unset gives a null
    // pointer, which the caller has to expect.
    return legislationSaver ? legislationSaver() : nullptr;
  }
  void ApplyFilters(TBasicData* table, const TFilterRecords& rules) override {
    if (applyFilters) applyFilters(table, rules);
  }
  TOwnedListForm MakeListForm(TBasicData* table, std::uint32_t options, std::uint16_t editorFlags,
                              const TSQLTolvaTableDB* result) override {
    return makeListForm ? makeListForm(table, options, editorFlags, result) : TOwnedListForm{};
  }
  std::string CachedFile(TServiceFileKind kind, const TServiceFileRef& ref, const std::string& fileName,
                         const std::string& folder) override {
    return cachedFile ? cachedFile(kind, ref, fileName, folder) : std::string();
  }
  void OpenFile(const std::string& path) override {
    if (openFile) openFile(path);
  }
  bool SendErrorReport(const ETolvaException& error) override {
    return sendErrorReport ? sendErrorReport(error) : IWindowServices::SendErrorReport(error);
  }

  // The answer follows showHelp itself, so a test turns help on by setting that one member and
  // cannot announce help without a way to show it.
  bool HelpAvailable() const override { return static_cast<bool>(showHelp); }
  void ShowHelp(QWidget* window, int helpContext) override {
    if (showHelp) showHelp(window, helpContext);
  }

 private:
  // Must stay the last member. Members are built in the order of their declaration, so the
  // functions above exist before the scope gets this object, and they are destroyed only after the
  // scope has ended. Placed first, it would let a call reach functions not yet built or already
  // gone.
  TWindowServicesScope scope_;
};
