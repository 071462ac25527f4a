/*
 * Builds the overview, study and value pages as complete HTML by joining strings, and turns a
 * service answer into the dossier they show. DossierFromAnswer fills a TDossierInfo; the page
 * functions take it by const reference and keep no state between calls. Each page starts with
 * OverviewPageHead, whose style classes its markup relies on, and closes body and html itself.
 * Texts are escaped once, where they enter the markup, so OverviewRow expects finished HTML.
 */
#include "records/substance_overview.h"

#include <QString>
#include <algorithm>
#include <boost/json.hpp>

#include "foundation/html_text.h"
#include "foundation/text_conversion.h"
#include "records/substance_classification.h"

namespace json = boost::json;

namespace {

// Passes the length along, so the view need not end in a zero byte. The result is markup: escaping
// it again would show its entities as text.
std::string OverviewEscaped(std::string_view text) {
  return HTMLEscape(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

// Both texts go in as HTML, so callers escape them first. The outer cells are 49% wide by the
// page's style, which leaves the empty middle cell about 2% as a gap. The page head has no rule
// for "dummy", so that side keeps the normal colour.
std::string OverviewRow(const std::string& left, const std::string& right, bool annexLeft, const char* tag = "td") {
  const std::string leftClass = annexLeft ? "dummy" : "fgh";
  // The second letter tells td from th. Only td rows carry the inline 12px style, which the note
  // table later looks for.
  std::string row = std::string("<tr") + (tag[1] == 'd' ? " style=\"font-size:12px\"" : "") + "><" + tag +
                    " class=\"trow " + leftClass + "\" >" + (left.empty() ? "&nbsp;" : left) + "</" + tag + "><" +
                    tag + "></" + tag + "><" + tag + " class=\"trow fgh\">" + (right.empty() ? "&nbsp;" : right) +
                    "</" + tag + "></tr>";
  return row;
}

const char* const kOverviewTable = "<table cellspacing=\"0\" cellpadding=\"0\" border=\"0\" style=\"width:100%;\">";

}  // namespace

std::string OverviewPageHead() {
  return "<!DOCTYPE html><html><head> <meta charset=\"UTF-8\"><style>.tr{margin-left:170px;display:inline;} "
         "caption,th {text-align: left;} .trow{width:49%;vertical-align:top} .fgh{color:#758480} "
         ".fsmall{font-size:11px}.t30{width:29%;vertical-align:top}.t20{width:20%;vertical-align:top}</style>"
         "</head><body style=\"font-family:calibri;\">";
}

// Trims the address and compares the scheme without regard to case. Another scheme, a relative
// address or an empty one gives an empty string, on which the callers show plain text. The result
// is not escaped yet; callers do that inside the href.
std::string SafeLink(std::string_view url) {
  const QString text = QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())).trimmed();
  if (!text.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
      !text.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
    return {};
  return text.toStdString();
}

std::string ClassificationOverviewHTML(TAllData& registry, const TAnnexInfo& annex, bool hasAnnex,
                                       const TDossierInfo& dossier, bool hasDossier, const TOverviewTexts& texts,
                                       std::string_view indexNumber, std::string_view link) {
  std::string html = OverviewPageHead();
  // Annex on the left; without it the dossier moves there, grey.
  const auto row = [&](const std::string& annexText, const std::string& dossierText, const char* tag = "td") {
    // Callers name the sides the same way in both cases: texts A and D give the columns A, D with
    // an annex, and D, A without one.
    return hasAnnex ? OverviewRow(annexText, dossierText, true, tag) : OverviewRow(dossierText, annexText, false, tag);
  };
  const bool dossierClasses = hasDossier && DossierHasClasses(dossier);
  if (dossierClasses) {
    std::string a = dossier.Color.empty() ? "" : OverviewEscaped(texts.ColorCaption + ": " + dossier.Color);
    std::string b = dossier.ph.empty() ? "" : OverviewEscaped("pH: " + dossier.ph);
    if (!a.empty() || !b.empty()) {
      html += "<div><b>" + OverviewEscaped(texts.PhysicalTitle) + "</b></div>" + kOverviewTable;
      html += OverviewRow(a, b, true) + "</table>";
      html += "<div style=\"height:10px;font-size:1px;\">&nbsp;</div>";
    }
  }
  html += "<div><b>" + OverviewEscaped(texts.ClassTitle) + "</b></div>" + kOverviewTable;
  std::string dossierHead;
  if (hasDossier) {
    const std::string safe = SafeLink(link);
    const std::string heading = OverviewEscaped(texts.DossierHeading);
    dossierHead = safe.empty() ? heading : "<a href = \"" + OverviewEscaped(safe) + "\">" + heading + "</a>";
    if (!dossier.Date.empty()) dossierHead += "&nbsp;<span class = \"fgh fsmall\">(" + OverviewEscaped(dossier.Date) + ")</span>";
  }
  html += row(hasAnnex ? OverviewEscaped(texts.AnnexHeading) : "", dossierHead, "th");
  html += row(hasAnnex ? OverviewEscaped(texts.IndexCaption + ": " + std::string(indexNumber)) : "",
              hasDossier ? OverviewEscaped(texts.RegCaption + ": " + dossier.RegNo) : "");
  // Set by side() for either column and read after the table, so the footnote explains only the
  // abbreviations the page shows.
  bool anyM = false, anyLimit = false;
  // Fills one cell for row i, which must be below the size of that side's class list. The lists of
  // H statements, annex notes, M factors and limit flags may be shorter: a missing entry counts as
  // empty, 0 or no limit.
  const auto side = [&](bool isAnnex, std::size_t i, std::string& text, std::string& extra) {
    const std::string cls = isAnnex ? annex.classno[i] : dossier.Classes[i];
    const std::string h = isAnnex ? (i < annex.h.size() ? annex.h[i] : "") : (i < dossier.H.size() ? dossier.H[i] : "");
    // Dossier note codes are not shown beside the classes; they only feed the note table below.
    const std::string notes = isAnnex ? (i < annex.note.size() ? annex.note[i] : "") : "";
    // Class text C with H302 and note code 1 gives "C, H302 (1)"; an empty part drops its
    // separator too.
    text = OverviewEscaped(EnglishClassText(registry, cls) + (h.empty() ? "" : ", " + h) +
                           (notes.empty() ? "" : " (" + notes + ")"));
    const int m = isAnnex ? (i < annex.m.size() ? annex.m[i] : 0) : (i < dossier.MFactors.size() ? dossier.MFactors[i] : 0);
    if (m > 0) {
      extra += "<b>M:</b> " + std::to_string(m);
      anyM = true;
    }
    const bool limits = isAnnex ? (i < annex.scl.size() && annex.scl[i]) : (i < dossier.Scl.size() && dossier.Scl[i]);
    if (limits) {
      const std::string range =
          isAnnex ? AnnexLimitsText(annex, static_cast<int>(i))
                  : ShortNumber(dossier.SclLow[i]) + " - " + ShortNumber(dossier.SclHigh[i]);
      extra += std::string(extra.empty() ? "" : ", ") + "<b>SCL: </b>" + OverviewEscaped(range);
      anyLimit = true;
    }
  };
  const std::size_t annexRows = hasAnnex ? annex.classno.size() : 0;
  const std::size_t dossierRows = hasDossier ? dossier.Classes.size() : 0;
  // Rows pair by position, not by class. With three annex classes and one dossier class, the
  // dossier cells of rows 2 and 3 stay blank.
  for (std::size_t i = 0; i < std::max(annexRows, dossierRows); ++i) {
    std::string at, ax, dt, dx;
    if (i < annexRows) side(true, i, at, ax);
    if (i < dossierRows) side(false, i, dt, dx);
    // The extras are markup already, so they join the text after it was escaped.
    if (!ax.empty()) at += "<br>" + ax;
    if (!dx.empty()) dt += "<br>" + dx;
    html += row(at, dt);
  }
  html += "</table>";
  // Notes of each side, in order of first appearance; codes without a note row are left out.
  const auto annexNotes = hasAnnex ? ClassNotes(registry, annex.note) : decltype(ClassNotes(registry, {})){};
  const auto dossierNotes = hasDossier ? ClassNotes(registry, dossier.Notes) : decltype(ClassNotes(registry, {})){};
  if (!annexNotes.empty() || !dossierNotes.empty()) {
    html += "<div class=\"fsmall\"><b>" + OverviewEscaped(texts.NoteCaption) + "</b></div>" + kOverviewTable;
    const auto noteText = [](const std::vector<std::pair<std::string, std::string>>& notes, std::size_t i) {
      return i < notes.size() ? "<i><b>" + OverviewEscaped(notes[i].first) + "</b> - " +
                                    OverviewEscaped(notes[i].second) + "</i>"
                              : std::string();
    };
    for (std::size_t i = 0; i < std::max(annexNotes.size(), dossierNotes.size()); ++i) {
      std::string line = row(noteText(annexNotes, i), noteText(dossierNotes, i));
      // The row's own style stands before its texts, so the first match is that style even if a
      // note contains the same words. Note rows must stay td rows: a th row has no such style, and
      // replace would throw on the failed search.
      line.replace(line.find("font-size:12px"), 14, "font-size:11px");
      html += line;
    }
    html += "</table>";
  }
  if (hasDossier) {
    const std::vector<std::string> groups = DossierPGroups(dossier);
    if (!groups.empty()) {
      // The empty annex text puts the groups in the right column beside an annex, and in the left
      // one without it.
      html += kOverviewTable + row("", OverviewEscaped(texts.PHeading), "th");
      for (const std::string& g : groups) html += row("", OverviewEscaped(g));
      html += "</table>";
    }
  }
  std::string footnote;
  if (anyM) footnote = "M = " + OverviewEscaped(texts.MNote);
  if (anyLimit) footnote += (footnote.empty() ? "" : ", ") + ("SCL = " + OverviewEscaped(texts.SCLNote));
  if (!footnote.empty()) html += "<div class=\"fsmall\">* " + footnote + "</div><br>";
  return html + "</body></html>";
}

// Lists the studies whose type equals the kStudyKinds entry at kind. An index outside that list
// selects nothing and ends in the NoData page; DossierValuesHTML passes -1 for just that.
std::string DossierStudiesHTML(const TDossierInfo& dossier, int kind, const TOverviewTexts& texts) {
  std::string html = OverviewPageHead();
  std::string body;
  if (kind >= 0 && kind < static_cast<int>(kStudyKinds.size())) {
    for (const TDossierStudy& study : dossier.Studies) {
      if (study.typ != kStudyKinds[static_cast<std::size_t>(kind)]) continue;
      const std::string link = SafeLink(study.url);
      const std::string name = OverviewEscaped(study.name.empty() ? study.typ : study.name);
      body += "<div style=\"font-size:12px\"><b>" +
              (link.empty() ? name : "<a href=\"" + OverviewEscaped(link) + "\">" + name + "</a>") + "</b>";
      std::string facts;
      for (const std::string& fact : {study.organism, study.route, study.purposeflag})
        if (!fact.empty()) facts += (facts.empty() ? "" : ", ") + OverviewEscaped(fact);
      if (study.reference_year > 0) facts += (facts.empty() ? "" : ", ") + std::to_string(study.reference_year);
      if (!facts.empty()) body += "<br>" + facts;
      for (const TDossierResult& r : study.Results)
        body += "<br>" + OverviewEscaped(r.name) + ": " + OverviewEscaped(r.value);
      body += "</div><div style=\"height:10px;font-size:1px;\">&nbsp;</div>";
    }
    const std::size_t route = static_cast<std::size_t>(kind);
    // The first three kinds share their index with dossier.Pref. The estimate only follows at
    // least one listed study, so alone it does not replace the NoData text.
    if (!body.empty() && route < 3 && !dossier.Pref[route].empty())
      body += "<div style=\"font-size:12px\"><b>ATE</b>&nbsp;&nbsp;" + OverviewEscaped(dossier.Pref[route]) + "</div>";
  }
  if (body.empty()) body = "<div style=\"font-size:14px\"><b>" + OverviewEscaped(texts.NoData) + "</b></div>";
  return html + body + "</body></html>";
}

std::string DossierValuesHTML(const TDossierInfo& dossier, int view, const std::vector<std::string>& captions,
                              const TOverviewTexts& texts) {
  std::string rows;
  const auto add = [&](const char* key, const std::string& value, std::size_t i) {
    if (value.empty()) return;
    // i is the position in the key list, so skipped empty values do not shift the captions. A
    // missing or empty caption falls back to the key.
    const std::string caption = i < captions.size() && !captions[i].empty() ? captions[i] : key;
    rows += "<tr style=\"font-size:12px\"><td style=\"padding:2px 12px 2px 0px\">" + OverviewEscaped(caption) +
            "</td><td style=\"padding:2px 0px\">" + OverviewEscaped(value) + "</td></tr>";
  };
  // View 100 lists the DNEL values, any other number the PNEC values.
  if (view == 100)
    for (std::size_t i = 0; i < kDnelKeys.size(); ++i) add(kDnelKeys[i], dossier.Dnel[i], i);
  else
    for (std::size_t i = 0; i < kPnecKeys.size(); ++i) add(kPnecKeys[i], dossier.Pnec[i], i);
  if (rows.empty()) return DossierStudiesHTML(dossier, -1, texts);
  return OverviewPageHead() + "<table cellspacing=\"0\" cellpadding=\"2\" border=\"0\">" + rows + "</table></body></html>";
}

// Form and id are checked before dossier is touched, so on false the caller keeps the old content.
// True does not mean that the dossier holds any studies or classes.
bool DossierFromAnswer(TAllData& registry, TDossierInfo& dossier, std::string_view answer, std::int64_t substanceId) {
  std::string_view text = answer;
  // Strips one pair of brackets, so "[{...}]" and "{...}" read alike. "[]" leaves an empty text,
  // and a list of two objects leaves text after the first; both fail to parse and give false.
  if (text.size() >= 2 && text.front() == '[' && text.back() == ']') text = text.substr(1, text.size() - 2);
  boost::system::error_code ec;
  const json::value v = json::parse(text, ec);
  if (ec || !v.is_object()) return false;
  const json::object& o = v.as_object();
  const json::value* eccs = o.if_contains("eccsid");
  std::int64_t id = 0;
  if (!eccs) return false;
  if (eccs->is_int64()) id = eccs->as_int64();
  else if (eccs->is_string() && !TryTextToInt64(std::string(eccs->as_string()), id)) return false;
  if (id != substanceId) return false;
  const auto member = [&](const char* name) {
    // A string member passes its content, any other value its serialised JSON, and a missing
    // member an empty text, so the reader gets text in each case.
    const json::value* m = o.if_contains(name);
    return m ? (m->is_string() ? std::string(m->as_string()) : json::serialize(*m)) : std::string();
  };
  // Starts from an empty dossier, so that values of the previous one do not remain.
  dossier = TDossierInfo{};
  DossierInfoFromJSON(registry, dossier, member("Dossier"), member("Study"), substanceId);
  return true;
}

// Without an annex its list stays empty, so every dossier pictogram passes the comparison. The
// flags come from the dossier alone.
TOverviewPictures OverviewPictures(TAllData& registry, const TAnnexInfo& annex, bool hasAnnex,
                                   const TDossierInfo& dossier, bool hasDossier) {
  TOverviewPictures pictures;
  if (hasAnnex) pictures.Annex = AnnexPictograms(registry, annex);
  if (!hasDossier) return pictures;
  // A pictogram the annex shows already is drawn once, in the annex row.
  for (const std::string& code : DossierPictograms(registry, dossier))
    if (std::find(pictures.Annex.begin(), pictures.Annex.end(), code) == pictures.Annex.end())
      pictures.Dossier.push_back(code);
  pictures.Flags = DossierCMRFlags(dossier);
  return pictures;
}

std::string PictogramHint(std::string_view code) {
  std::string hint(code);
  // Inserts the blank only where characters follow the prefix without one: "GHS 07", a bare "GHS"
  // and codes with another start come back unchanged.
  if (hint.rfind("GHS", 0) == 0 && hint.size() > 3 && hint[3] != ' ') hint.insert(3, " ");
  return hint;
}

// study indexes the whole dossier.Studies, not the list of one kind. Outside it the page is empty,
// without the NoData text.
std::string StudyDetailsHTML(const TDossierInfo& dossier, int study, const TOverviewTexts& texts) {
  if (study < 0 || study >= static_cast<int>(dossier.Studies.size())) return OverviewPageHead() + "</body></html>";
  const TDossierStudy& s = dossier.Studies[static_cast<std::size_t>(study)];
  std::string facts;
  for (const std::string& fact : {s.organism, s.sex, s.route, s.purposeflag, s.studyresulttype})
    if (!fact.empty()) facts += (facts.empty() ? "" : ", ") + OverviewEscaped(fact);
  std::string html = OverviewPageHead() + "<div style=\"font-size:12px\"><b>" + OverviewEscaped(texts.Remarks) +
                     "</b></div><div style=\"font-size:12px\">" + OverviewEscaped(s.name) +
                     (facts.empty() ? "" : "<br>" + facts) + "</div>";
  // The preferred estimate of the route goes with the acute studies.
  for (std::size_t route = 0; route < 3; ++route)
    if (s.typ == kStudyKinds[route] && !dossier.Pref[route].empty())
      html += "<div style=\"height:10px;font-size:1px;\">&nbsp;</div><div style=\"font-size:12px\"><b>ATE</b>&nbsp;&nbsp;" +
              OverviewEscaped(dossier.Pref[route]) + "</div>";
  return html + "</body></html>";
}
