// Which pictograms, hazard and precautionary statements go on a label or a
// document once the legal precedence rules have run over a classification.
// Every document builder and the service's classification answer use this
// one function. Pure and Qt-free; any thread.
//
// Pictograms: GHS06 excludes GHS07; GHS05 excludes GHS07 given only for skin
// or eye irritation; GHS08 for respiratory sensitisation (H334) excludes GHS07
// given only for skin sensitisation or skin/eye irritation; GHS01 drops GHS02
// and GHS03 unless the same hazard needs both (self-reactive and organic
// peroxide type B). A pictogram comes only with a hazard that is kept.
//
// Hazard statements: each code once; evident duplicates go: H314 takes H315,
// H318 and H319; H318 takes H319; of the chronic aquatic statements only the
// most severe stays, and H410 takes H400. A dropped hazard's precautions go
// with it.
//
// Precautionary statements: each once; a single code that a kept combination
// contains goes (P302+P352 takes P352). At most six, unless the hazards need
// more: each kept hazard, in the order given (most severe first), keeps one
// main prevention and one main response statement of its own (its first, unless
// one is there already). The rest fill up to six in this order: main prevention/response statements (hazard order, then
// the hazard's own order), the general hygiene ones (P264, P270, P271, P272,
// P321, P330, P363, P362+P364, and P304+P340 for a hazard that is not an
// inhalation hazard), storage (P4xx), disposal (P5xx), general (P1xx).
#pragma once

#include <string>
#include <vector>

struct TLabelHazard {
  std::string code;                      // an H or EUH code
  std::string pictogram;                 // "GHS07", or empty
  std::vector<std::string> precautions;  // the P codes its class calls for
};

struct TLabelElements {
  std::vector<std::string> pictograms;   // ascending, GHS01 first
  std::vector<std::string> hazards;      // in the order given, duplicates dropped
  std::vector<std::string> precautions;  // ascending by code
};

// One row per hazard statement and pictogram the classification gives (a
// hazard with two pictograms comes as two rows of the same code).
TLabelElements ApplyLabelPrecedence(const std::vector<TLabelHazard>& hazards);
