// The user's own settings of this installation (TAppSetting, the local
// settings row "ls") with the label composer's options (TLabelSetup). The
// defaults here are those of a first start. JSON reading and writing:
// core/app_setting_json.h.
#pragma once

#include <cstdint>
#include <string>

struct TLabelSetup {
  std::int32_t p = 1;
  std::int32_t pd = 2000001;
  std::int32_t pl = 0;
  std::int32_t d = 1;
  std::int32_t dd = 2000001;
  std::int32_t dl = 0;
  std::int32_t hpprefix = 1;
  std::int32_t adr = 0;
  std::int32_t clp = 1;
  std::int32_t hs = 0;
  std::int32_t vs = 0;
  std::int32_t vol = 1;
  std::int32_t slformat = 0;
  std::int32_t Sarze = 0;

  bool operator==(const TLabelSetup&) const = default;
};

// The report folder value that stands for the desktop folder + "tolva/".
inline constexpr const char* kReportPathDesktop = "DESKTOP";

struct TAppSetting {
  std::string n = "ls";             // the row's name
  bool Modified = true;             // edit controls mark changed values
  bool EnClass = true;              // hazard classes by their short names
  std::int32_t Motiv = 0;           // colour theme number (0 or 1)
  std::string ReportPath = kReportPathDesktop;  // folder for saved reports
  std::string Language = "CZ";      // the current data language
  bool Guest = true;                // guest login at start when no user is given
  bool GHSSymbol = true;            // lists show hazard pictograms
  bool ADRSymbol = true;            // lists show transport labels
  std::int32_t Mod_color = 3831976; // colour of the marking of changed values
  bool Http = false;                // the desktop program starts the local web server
  std::string HTTPPort = "8080";    // its port
  std::int32_t AutoColumn = 0;      // column sizing mode of the data-file grids
  bool ExtendedError = true;        // error reports carry the extended information
  bool AouPerson = false;           // workplace names show their responsible person
  bool ItemsWeight = true;          // composition texts show concentrations
  std::string WebColumns = "[]";    // JSON array text: columns the web server adds
  std::string WebCompany = "[]";    // JSON array text: companies it publishes
  std::string WebFile;              // the data file it publishes
  // Not empty: the web server's API answers only requests that carry it.
  std::string WebAccessKey;
  std::string WebCorsOrigins;       // origins allowed to read it from a browser (blank/comma list)
  std::string WebServerNames;       // further Host names it answers to (blank/comma list)
  TLabelSetup LabelSetting;
  bool MinimizeMain = false;        // the main window resizes for the product list

  bool operator==(const TAppSetting&) const = default;
};
