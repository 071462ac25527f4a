// Writing back what the model does not hold: the kept parts with their relationships,
// and the comments of a sheet (their part and the drawing that shows them).
#pragma once

#include <string>
#include <vector>

#include "workbook/kept_parts.h"
#include "workbook/xml_text.h"

namespace workbook {
class Workbook;
}

namespace workbook::detail {

class ZipWriter;

// The name each kept part is written under (by index; empty: nothing written refers
// to it). A part keeps its name where the writer does not name parts of its own.
std::vector<std::string> keptPartNames(const Workbook& book);

// The target of a relationship from one part to another, relative to the first's folder.
std::string relativeTarget(const std::string& from, const std::string& to);

struct RelationshipEntry {
  std::string id, type, target;
  bool external = false;
};
std::string relationshipsXml(const std::vector<RelationshipEntry>& rels);
// Relationships of from (a part being written) to what links name.
void addKeptLinks(std::vector<RelationshipEntry>& into, const std::vector<KeptPartLink>& links, const std::string& from,
                  const std::vector<std::string>& names);
// The rels part of a part ("xl/x/_rels/y.xml.rels").
std::string relationshipsPartOf(const std::string& part);

void writeKeptContentTypes(XmlText& x, const KeptBookParts& kept, const std::vector<std::string>& names);
void addKeptParts(ZipWriter& zip, const KeptBookParts& kept, const std::vector<std::string>& names);

std::string commentsXml(const std::vector<KeptComment>& comments);
// The drawing that shows the comments; shape ids from firstBlock * 1024 on, in blocks of
// 1024 (blocks: how many it takes).
std::string commentsVmlXml(const std::vector<KeptComment>& comments, int firstBlock, int& blocks);

}  // namespace workbook::detail
