// Reading what a write gives back without the model holding it: parts kept as their
// bytes with the parts they point at (charts, pivot tables and caches, queries), the
// comments of a sheet and the anchors of its drawing other than plain pictures.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "workbook/kept_parts.h"

namespace workbook::detail {

// A relationship as written: internal targets resolved to package paths.
struct RawRelationship {
  std::string id, type, target;
  bool external = false;
};
std::vector<RawRelationship> readAllRelationships(const std::string& xml, const std::string& relsPart);
// Relationship types whose targets the writer writes anew: a kept part pointing at one
// would point at something else, or at nothing, after a write.
bool isModelledRelationship(std::string_view type);

// Keeps parts with everything they point at, each once.
class KeptPartCollector {
 public:
  // read(path, bytes): a part of the package; false when there is none.
  using Reader = std::function<bool(const std::string&, std::string&)>;
  // modelled: parts the model reads and the writer writes anew; a kept part may not point at them.
  KeptPartCollector(KeptBookParts& kept, Reader read, std::string contentTypesXml, std::vector<std::string> modelled);

  // The kept part at path; none when it, or a part it needs, cannot be kept.
  std::optional<int> keep(const std::string& path);
  // A chart sheet's part: its drawing is its own, so it is kept with it.
  std::optional<int> keepChartSheet(const std::string& path);
  // The links of rels (of a part that is not kept itself), each target kept; none when one cannot be.
  std::optional<std::vector<KeptPartLink>> keepAll(const std::vector<RawRelationship>& rels);
  std::vector<RawRelationship> relationshipsOf(const std::string& path);
  // What a write of the workbook will leave out: parts read but not kept, and what
  // readers of kept XML noted (a drawing's shape that names what cannot travel).
  void noteLeftOut(std::string what);
  const std::vector<std::string>& leftOut() const { return leftOut_; }

 private:
  std::string contentType(const std::string& path) const;

  KeptBookParts& kept_;
  Reader read_;
  std::map<std::string, std::string> overrides_, defaults_;  // lower-case keys
  std::vector<std::string> modelled_;
  std::map<std::string, int> done_;  // by path; -1: cannot be kept
  bool ownDrawing_ = false;          // keeping a chart sheet: its drawing link is kept too
  std::vector<std::string> leftOut_;
};

// The comments of a comments part.
void readKeptComments(KeptSheetParts& kept, std::string& xml);
// The anchors of a drawing part that are not plain pictures, with the parts they name;
// an anchor that cannot travel is noted as left out by its drawing part and name.
void readKeptAnchors(KeptSheetParts& kept, const std::string& xml, const std::string& partName,
                     const std::vector<RawRelationship>& rels, KeptPartCollector& collector);

}  // namespace workbook::detail
