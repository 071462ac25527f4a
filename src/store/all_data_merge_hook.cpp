// TAllData::AfterMerge: follow-up work after merges into a few tables, such
// as dropping cached files that a changed row made stale.
#include <filesystem>
#include <system_error>

#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/sqlite_store.h"
#include "store/visual_data.h"

namespace fs = std::filesystem;

namespace {

// "*" matches any run of characters; everything else itself.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  // star remembers the last "*" and mark the text position where its run ends. With "a*b" and
  // "acb", the star first matches nothing, "c" fails against "b", the run grows to "c", and then
  // "b" matches.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // A mismatch after a star lets that star take one more character and tries the rest of the
      // pattern again. Without an earlier star there is nothing to retry, and the match fails.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // The text is used up here, so what is left of the pattern may only have been stars.
  return p == pattern.size();
}

// Builds the right side of an SQL "in": IDs 3 and 8 give "(3,8)". Numbers need no quoting, which
// is why the list can be joined into the statement text.
std::string IdList(const std::vector<std::int64_t>& ids) {
  std::string list = "(";
  for (std::size_t i = 0; i < ids.size(); ++i) list += (i ? "," : "") + std::to_string(ids[i]);
  return list + ")";
}

// The sheet files of a row: the ID padded with zeros to 7 digits, its last 7.
std::string SheetFilePrefix(std::int64_t id) {
  // 42 and -42 both give "0000042", and 123456789 gives "3456789". IDs that agree in their last 7
  // digits therefore share a prefix.
  std::string digits = std::to_string(id < 0 ? -id : id);
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  return digits.substr(digits.size() - 7);
}

}  // namespace

bool TAllData::FolderExists(const std::string& folderKind) const {
  std::error_code ec;
  return fs::is_directory(fs::path(state_.DataPath) / folderKind, ec);
}

void TAllData::DeleteFilesNamed(const std::string& folderKind, const std::string& pattern) const {
  // Our own patterns only. Only names inside the folder are compared; the
  // pattern never becomes a path.
  std::error_code ec;
  // With an error code passed, a folder that can't be opened gives the end iterator and the loop
  // doesn't run. The company and distributor cases of AfterMerge count on this, as they don't ask
  // FolderExists first.
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(state_.DataPath) / folderKind, ec)) {
    std::error_code typeEc;
    if (!e.is_regular_file(typeEc)) continue;
    const fs::path name = e.path().filename();
    // Trying the stem as well lets a pattern without an extension match: "12" finds "12.png".
    if (WildcardMatch(pattern, name.stem().string()) || WildcardMatch(pattern, name.string())) {
      // A file that can't be removed is passed over, and the loop goes on with the next one.
      std::error_code removeEc;
      fs::remove(e.path(), removeEc);
    }
  }
}

void TAllData::DeleteFilesWithBaseName(const std::string& folderKind, const std::string& name) const {
  // The name comes from service rows: compared as it stands, never as a pattern.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(fs::path(state_.DataPath) / folderKind, ec)) {
    std::error_code typeEc;
    if (!e.is_regular_file(typeEc)) continue;
    const fs::path file = e.path().filename();
    // The name may come with or without its extension: "form" removes both form.docx and form.pdf.
    if (file.stem().string() == name || file.string() == name) {
      std::error_code removeEc;
      fs::remove(e.path(), removeEc);
    }
  }
}

std::vector<std::string> TAllData::SelectFieldOfRows(LoadData ld, const std::string& field,
                                                     const std::string& idList) const {
  std::vector<std::string> values;
  TBasicData* table = GetObject(ld);
  if (!table) return values;
  // field and idList become part of the SQL text, so field must be a constant from the code and
  // idList the output of IdList. A null field adds an empty text, which callers have to skip, and
  // an ID without a row adds nothing.
  SqliteStatement st = table->Store().Prepare("select JsonGet(data,'" + field + "') from " + table->SqlName() +
                                              " where rowid in " + idList);
  while (st.Step()) values.emplace_back(st.IsNull(0) ? std::string_view() : st.ColumnText(0));
  return values;
}

// The ID list holds every merged row whatever its action; only the translator case sorts by
// action. Cases that return early have nothing after the switch to miss.
void TAllData::AfterMerge(LoadData ld, const TUpdateRecordArray& rows) {
  std::vector<std::int64_t> all;
  for (const TUpdateRecord& r : rows) all.push_back(r.ID);

  switch (ld) {
    case ldTableInfo: {
      // A definition added, changed or dropped changes its table's columns.
      if (!rows.empty()) RefreshColumnsInfo();
      break;
    }
    case ldTranslator: {
      // Inserted and deleted translator rows trigger nothing; the work below is for changed texts.
      std::vector<std::int64_t> updated;
      for (const TUpdateRecord& r : rows)
        if (r.Action == uaUpdated) updated.push_back(r.ID);
      if (updated.empty()) return;
      if (TBasicData* ext = GetObject(ldExtTranslator)) {
        // The language mark has to change along with the rows. If it stayed, LoadLanguageTable
        // would take the emptied table as loaded, and lookups in that language would find nothing.
        ext->SetOtherLanguage("");
        ext->EmptyTable();
      }
      TBasicData* translator = GetObject(ldTranslator);
      if (!translator) return;
      std::vector<std::string> names;
      {
        // The names are collected first, and the block ends the statement before any grid reloads
        // its columns.
        SqliteStatement st = translator->Store().Prepare("select JsonGet(data,'n'), JsonGet(data,'typ') from " +
                                                         translator->SqlName() + " where rowid in " +
                                                         IdList(updated));
        while (st.Step()) {
          // Only rows with typ "1" and a name count; that name is then used as a table name.
          if (!st.IsNull(1) && st.ColumnText(1) == "1" && !st.IsNull(0)) names.emplace_back(st.ColumnText(0));
        }
      }
      for (const std::string& name : names) {
        // A null result or a table that is no TVisualData fails the cast and is skipped.
        if (auto* grid = dynamic_cast<TVisualData*>(GetObject(std::string_view(name)))) grid->RefreshColumnsInfo();
      }
      break;
    }
    case ldMSDS: {
      if (!FolderExists("msds")) return;
      // Row 42 drops the files matching "0000042*".
      for (std::int64_t id : all) DeleteFilesNamed("msds", SheetFilePrefix(id) + "*");
      break;
    }
    case ldDocTemplate:
    case ldAddon: {
      const std::string folder = ld == ldDocTemplate ? "doctemplate" : "addon";
      if (!FolderExists(folder) || all.empty()) return;
      // The two tables keep the file name under different fields, "file" and "fname". Rows without
      // a file name are skipped.
      for (const std::string& file : SelectFieldOfRows(ld, ld == ldDocTemplate ? "file" : "fname", IdList(all)))
        if (!file.empty()) DeleteFilesWithBaseName(folder, file);
      break;
    }
    case ldCompany: {
      for (std::int64_t id : all) {
        DeleteFilesNamed("logo", std::to_string(id) + "*");
        DeleteFilesNamed("watermark", std::to_string(id) + "*");
      }
      // With the cached pictures gone, both flags go up again, so the pictures count as possibly
      // present until a document finds otherwise.
      state_.LogoAvailable = true;
      state_.WatermarkAvailable = true;
      break;
    }
    case ldDistributor: {
      for (std::int64_t id : all) DeleteFilesNamed("dlogo", std::to_string(id) + "*");
      break;
    }
    case ldInfoMail: {
      if (TBasicData* types = GetObject(ldInfoMailTyp)) types->EmptyTable();
      break;
    }
    default: break;
  }
}
