// Plugs the data service into the record editor (translations, company
// register, connection test, uploads), the editable lists (editor, usage
// check, filters, their files), the edit-form pool's list maker and the counted
// pause of the update pull; removes them again at the end (freeing the pooled
// lists). Main thread.
#pragma once

class TServiceClient;

void InstallRecordEditorServices(TServiceClient& client);
void RemoveRecordEditorServices();
