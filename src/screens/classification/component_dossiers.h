// The registration dossiers a mixture's classification needs and the editor
// does not hold yet: fetched from the service before the wizard starts, within
// a time limit, with the window's events running meanwhile. Main thread.
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "records/item_info.h"

class TAllData;

// The dossiers fetched for an editor, kept for its later runs (a child of the editor).
class TComponentDossiers final : public QObject {
 public:
  explicit TComponentDossiers(QObject* editor);
  // The editor's store, made on first use.
  static TComponentDossiers& Of(QObject* editor);

  // Components with a dossier link ("D") whose dossier holds nothing, none of them fetched yet.
  std::vector<const TItemInfoRecord*> Missing(const TItemInfoRecords& components) const;
  // The fetched dossiers written into the components they belong to.
  void ApplyTo(TItemInfoRecords& components) const;

  struct TFetch {
    int asked = 0;
    int answered = 0;  // answers that came, with a dossier or without
    std::vector<std::string> late;  // names of the components whose answer did not come in time
  };
  // Asks for every missing dossier and waits until each answer came or the limit passed.
  TFetch Fetch(TAllData& registry, const TItemInfoRecords& components, std::chrono::milliseconds limit);
  bool Waiting() const { return waiting_; }

 private:
  std::map<std::int64_t, TDossierInfo> dossiers_;
  bool waiting_ = false;
};

// Whether the substance of a component has a registration dossier to ask for.
bool ComponentHasDossierLink(const TItemInfoRecord& item);
