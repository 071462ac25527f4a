/*
 * Fetches the dossiers of a mixture's components and keeps them by substance identifier in a store
 * owned by the editor. Fetch requests what Missing returns, then blocks in a modal wait that a
 * local message window ends once the answers are counted; ApplyTo later copies the stored dossiers
 * into a component list. Events keep running during the wait, so waiting_ bars a second fetch, and
 * the store itself may be gone when the wait returns.
 */
#include "screens/classification/component_dossiers.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <set>

#include "platform/window_messages.h"
#include "records/substance_overview.h"
#include "ui/dialogs/modal_run.h"
#include "ui/dossier_end.h"
#include "ui/window_services.h"

namespace {

constexpr const char* kComponentDossiersName = "componentDossiers";

// Keeps the editor open while the wait runs inside its button's click: closing it then would
// pull the editor from under the wait.
class TDossierWaitGuard final : public QObject {
 public:
  explicit TDossierWaitGuard(QObject* editor) : editor_(editor) {
    if (editor_) editor_->installEventFilter(this);
    QApplication::setOverrideCursor(Qt::BusyCursor);
  }
  ~TDossierWaitGuard() override {
    QApplication::restoreOverrideCursor();
    if (editor_) editor_->removeEventFilter(this);
  }
  TDossierWaitGuard(const TDossierWaitGuard&) = delete;
  TDossierWaitGuard& operator=(const TDossierWaitGuard&) = delete;

 protected:
  // Ignoring the event and returning true keeps the close from the editor's own handler; other
  // events pass through.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == editor_ && event->type() == QEvent::Close) {
      event->ignore();
      return true;
    }
    return false;
  }

 private:
  QPointer<QObject> editor_;
};

// The first letter decides: "D" and "D2" count, an empty mark and "AD" do not.
bool DossierMarkIn(const std::vector<std::string>& marks) {
  return std::any_of(marks.begin(), marks.end(), [](const std::string& m) { return !m.empty() && m[0] == 'D'; });
}

}  // namespace

bool ComponentHasDossierLink(const TItemInfoRecord& item) {
  return item.ID > 0 && (DossierMarkIn(item.Marks) || DossierMarkIn(item.InfoMarks));
}

TComponentDossiers::TComponentDossiers(QObject* editor) : QObject(editor) {
  setObjectName(QString::fromLatin1(kComponentDossiersName));
}

TComponentDossiers& TComponentDossiers::Of(QObject* editor) {
  auto* found = editor->findChild<TComponentDossiers*>(QString::fromLatin1(kComponentDossiersName),
                                                       Qt::FindDirectChildrenOnly);
  return found ? *found : *new TComponentDossiers(editor);
}

// The pointers lead into the caller's list, so they hold only while that list is left unchanged.
std::vector<const TItemInfoRecord*> TComponentDossiers::Missing(const TItemInfoRecords& components) const {
  std::vector<const TItemInfoRecord*> missing;
  std::set<std::int64_t> seen;
  for (const TItemInfoRecord& item : components) {
    if (!ComponentHasDossierLink(item) || DossierHasClasses(item.ServiceDossier)) continue;
    // A substance listed twice is requested once: identifiers 5, 5 and 8 give two entries.
    if (dossiers_.count(item.ID) || !seen.insert(item.ID).second) continue;
    missing.push_back(&item);
  }
  return missing;
}

void TComponentDossiers::ApplyTo(TItemInfoRecords& components) const {
  for (TItemInfoRecord& item : components)
    if (const auto it = dossiers_.find(item.ID); it != dossiers_.end() && !DossierHasClasses(item.ServiceDossier))
      item.ServiceDossier = it->second;
}

TComponentDossiers::TFetch TComponentDossiers::Fetch(TAllData& registry, const TItemInfoRecords& components,
                                                     std::chrono::milliseconds limit) {
  TFetch result;
  if (waiting_) return result;
  std::vector<std::pair<std::int64_t, std::string>> asked;  // identifier, name
  std::set<std::int64_t> arrived;
  TModalWait wait;
  QPointer<TComponentDossiers> self(this);
  // Declared after the wait it ends, so it goes first: a late answer then finds no window.
  TMessageWindow inbox(
      [&](TWindowMessage& message) {
        const std::optional<TDossierEnd> end = TakeDossierEnd(message);
        if (!end) return;
        // Counted even when the answer brings no dossier, or the wait would run on to its limit.
        ++result.answered;
        if (end->Answered() && self)
          for (const auto& [id, name] : asked) {
            TDossierInfo dossier;
            // The message is tried against the identifiers still open until one accepts it.
            if (arrived.count(id) || !DossierFromAnswer(registry, dossier, *end->answer, id)) continue;
            dossiers_[id] = std::move(dossier);
            arrived.insert(id);
            break;
          }
        if (result.answered >= result.asked) wait.Quit();
      },
      nullptr);
  for (const TItemInfoRecord* item : Missing(components)) {
    const std::int64_t id = item->ID;
    const std::string name = ItemName(*item).toStdString();
    // A refused request is not counted, so nothing waits for it.
    if (!WindowServices().RequestDossier(item->URL, id, inbox.Handle(), &inbox)) continue;
    asked.emplace_back(id, name);
    ++result.asked;
  }
  if (result.asked == 0) return result;
  {
    waiting_ = true;
    TDossierWaitGuard guard(parent());
    // Skipped when the answers are already in, because no further message would end the wait
    // early.
    if (result.answered < result.asked) wait.Run(this, static_cast<int>(limit.count()));
  }
  // Uses no member, so it runs even if the store is gone, and it must precede the inbox's
  // destruction.
  WindowServices().DropRequests(&inbox);
  // From the wait up to this check, no member may be touched.
  if (!self) return result;
  waiting_ = false;
  if (result.answered < result.asked)
    for (const auto& [id, name] : asked)
      if (!arrived.count(id)) result.late.push_back(name);
  return result;
}
