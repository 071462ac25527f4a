// The notification package ("chlap" answer) completed with the downloaded
// documentation files: each "nel" element's "dokumentace" names a file by
// record number; a downloaded file goes in as Base64, any other reference is
// dropped. Main thread.
#pragma once

#include <string>

class TFileDownload;

// The XML with its documentation filled in (unchanged for an empty list or
// XML that cannot be read); true when a file's content went in.
bool FillDocumentationXml(const std::string& xml, const TFileDownload& files, std::string& out);
