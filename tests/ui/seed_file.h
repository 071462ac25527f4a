// The rows of one of the stand-in's seed files, as a pull would bring them.
#pragma once

#include <boost/json.hpp>
#include <fstream>
#include <sstream>
#include <string>

// With a language, only the rows of it and of every language ("A").
inline boost::json::array SeedFile(const std::string& file, const std::string& language = {}) {
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/tolva/" + file);
  std::stringstream text;
  text << in.rdbuf();
  boost::json::array rows;
  const boost::json::value parsed = boost::json::parse(text.str());
  for (const auto& row : parsed.as_array()) {
    const boost::json::object& o = row.as_object();
    const auto* lang = o.if_contains("lang");
    if (!language.empty() && lang && lang->as_string() != language && lang->as_string() != "A") continue;
    rows.push_back(boost::json::object{{"id", o.at("id")}, {"data", o.at("data")}});
  }
  return rows;
}
