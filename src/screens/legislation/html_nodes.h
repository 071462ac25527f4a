// A tolerant HTML element tree over a text, for the few selector queries the
// legislation browser makes: elements keep their offsets into the text, so
// inner and outer HTML are substrings of the unchanged input. Selectors:
// comma-separated groups of "tag", ".class", "#id" compounds joined by
// descendant spaces or ">". Any thread.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

struct THtmlNode {
  std::string tag;  // lower case
  std::map<std::string, std::string> attributes;  // names in lower case, values as written
  std::size_t outerBegin = 0, innerBegin = 0, innerEnd = 0, outerEnd = 0;
  int parent = -1;
  std::vector<int> children;
};

class THtmlNodes {
 public:
  explicit THtmlNodes(std::string_view text);

  // Indexes of the elements matching the selector, in document order.
  std::vector<int> Select(std::string_view selector) const;
  // The first match, or -1.
  int First(std::string_view selector) const;
  const THtmlNode& Node(int index) const { return nodes_[static_cast<std::size_t>(index)]; }
  std::string_view OuterHtml(int index) const;
  std::string_view InnerHtml(int index) const;
  // The inner HTML without tags, entities of the common five read.
  std::string InnerText(int index) const;
  std::string Attribute(int index, const std::string& name) const;
  bool HasClass(int index, std::string_view cls) const;

 private:
  struct TCompound {
    std::string tag, id;
    std::vector<std::string> classes;
    bool childOfPrevious = false;  // joined to the one before by ">"
  };
  using TSelector = std::vector<TCompound>;
  static std::vector<TSelector> ParseSelector(std::string_view text);
  bool MatchesCompound(int index, const TCompound& c) const;
  bool Matches(int index, const TSelector& s, int at) const;

  std::string_view text_;
  std::vector<THtmlNode> nodes_;
};
