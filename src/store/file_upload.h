// The file queue of an editor: the files that go with a save, delete or copy
// of a row whose table keeps files in the data service's file store, written
// as the JSON list that accompanies an "updatedata" request.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/load_data.h"

class TAllData;

// Commands of an entry; fcNone entries are not sent.
enum TFileCommand : std::uint8_t { fcAdd = 0, fcDelete = 1, fcCopy = 2, fcRename = 3, fcNone = 4 };

struct TUPloadFileRecord {
  std::int64_t ID = 0;  // the kind's number for a row's single file, the file's position for sheet files
  std::uint8_t Kind = 0;
  std::uint8_t Cmd = fcAdd;
  std::string uf;  // the file, or a JSON array text
  std::string nf;  // new name, or a JSON array text
  std::string log;
  std::string lic;   // schema of the row
  std::string olic;  // the other schema of a copy
  std::int32_t comp = 0;
  bool Pending = false;
};
using TFileUpload = std::vector<TUPloadFileRecord>;

// The file-store folder of a kind ("msds", "template" ...); empty for kinds without files.
std::string UploadFolderOfKind(int kind);
// Finds the entry of id (-1: the kind's number) or appends one, then resets it as a pending add.
int AddFileUpload(TFileUpload& queue, std::uint8_t kind, std::int64_t id);
bool HasPendingUpload(const TFileUpload& queue, std::uint8_t kind);
int IndexOfUploadKind(const TFileUpload& queue, std::uint8_t kind);
int IndexOfUploadID(const TFileUpload& queue, std::int64_t id);
// Adds the files of one row for a delete (fcDelete) or copy (fcCopy).
void BuildFileUploads(TAllData& registry, TFileUpload& queue, std::int64_t id, std::uint8_t kind, std::uint8_t cmd);
// The JSON list of the entries to send; the empty text when there is none.
std::string FileUploadsToJSON(const TFileUpload& queue);
// Completes the entry an upload's progress message names; its position, or -1.
int UpdateUploadProgress(TFileUpload& queue, std::string_view message);
