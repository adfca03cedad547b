#pragma once
// The native panel file (".PLT"): the whole nest, a short header with the nest comment,
// the panel records with their curves, curve texts and nicks, and an index of the panels'
// file positions at the end. Also the dispatch of foreign files to their importers, and the
// small routines that number contours and renumber the drawing order.
//
// The routines work on BinFile, which the caller has opened (ResetFileChecked) or created
// (RewriteFileChecked) and closes afterwards; one routine per record serves both
// directions, steered by FileReading.
#include <cstdint>
#include <string>

#include "core/Curves.h"
#include "core/Globals.h"
#include "core/Panel2D.h"

// The nest document: its status (import, modified, untitled, reserved word) and the comment
// written into the header (at most 253 characters are kept by the comment windows).
extern DocStatus NestDocStatus;
extern std::string NestComment;
// Set by the "Ok to All" and "Cancel All" buttons of the import dialogs while several files
// are opened in one command.
extern bool ImportOkToAll;
extern bool ImportCancelToAll;

constexpr uint8_t PanelFileVersion = 3;
constexpr uint8_t PanelFileSubVersion = 4;
// The first layout: panel records one after another, no index.
constexpr uint8_t PanelFileFirstVersion = 1;
constexpr int32_t PanelFieldsSize = 81;
constexpr int32_t TextPanelFieldsSize = 131;
constexpr uint32_t DefaultPanelColour = 32768; // green

// The colour of an old colour index (green outside 0..15), and the index of a colour
// (-1 when the colour is not in the table).
int32_t PanelColourOfIndex(int32_t index);
int32_t PanelIndexOfColour(int32_t colour);

// Reads the opened file named NestFileName into NestList, or hands it to the importer of
// its extension. True when the nest now holds what the file gave. On false (a refused
// version, a damaged or unreadable file, an extension without an importer) the previous
// nest, comment and status are kept as they were, so that no later save can overwrite the
// file that could not be read.
bool ReadNestingFile(bool batch);
// Writes NestList to the created file; the caller closes it and tests FileError.
void WriteNestingFile();
// The same for any list of panels, with `comment` as the nest comment of the header.
void WriteNestingFile(Panel2D* list, const std::string& comment);
// Writes the selected panels to the created file, closes it, and only when the whole file
// was written and closed deletes them from the nest. False when nothing was stored.
bool StoreSelectedPanels();

// Opens `path` (as a text file for an import), makes it NestFileName, reads it and closes
// it. On failure NestFileName and the nest are those of before.
bool OpenNestingFile(const std::string& path, bool batch);

// The records, through the field primitives.
void readWriteCurve(Curve*& curve, bool reading);
void ReadCurveList(Curve*& head);
void WriteCurveList(Curve* first);
void ReadWritePanelFields(Panel2D* panel);
void ReadWriteCurveTexts(Curve* first, bool reading);
void ReadWriteNicks(Curve* first, bool reading);
// Reads one panel record from the current position (the marker word already consumed) and
// appends it after `last` (as the head of NestList when `last` is nil).
void ReadPanelRecord(int version, int subVersion, Panel2D*& last);

void NumberContoursByJoins(Panel2D* panel, double tolerance);
void ShiftZeroContours();
void RenumberDrawingOrder();
void RenumberDrawingOrder(Panel2D* list);

// Foreign files. An importer reads the file (opened by the caller as TxtFile, the path
// given too), appends its panels to NestList and reports its own problems; it returns false
// when it imported nothing the user wanted (a cancelled settings dialog, an unreadable
// file).
struct ImportRequest {
  std::string path;
  std::string ext; // upper-cased, with its point, at most four characters
  bool batch = false;
};
using ImportRoutine = bool (*)(const ImportRequest& request);
// ".IGL", ".EIN", ".NTV", ".DXF", ".TXT", ".UC" and ".DAT" are imported; every other
// extension (".PLT" among them, or none) is read as a native panel file.
bool IsImportExtension(const std::string& ext);
// The importer of an import extension; nil while its reader is not part of the program.
ImportRoutine FindImporter(const std::string& ext);
// The extension of a path as the dispatch compares it: with its point, upper-cased, at
// most four characters; empty when there is none.
std::string NestFileExt(const std::string& path);
