#pragma once
// Panel files written as NTV records (".NTV"): each panel is a run of records closed by an
// end-of-panel line, each record a header line naming its kind, mostly followed by a data
// line. Lengths are inches and become millimetres. The file already says which curves form
// a panel and which of them are its outline, so the panels are built straight from the
// records, without the closed-shape separation of the other text imports.
#include "panels/RWPanel.h"

// Reads the open text file (TxtFile) into the head of NestList: the panels of the file end
// up in reverse order. Asks once whether the file's origin points place the panels.
void ReadNTv();
// The importer of ".NTV" for the native-file dispatch; always true.
bool ImportNTV(const ImportRequest& request);
