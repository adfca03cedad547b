#pragma once
// The nest written whole for other firms' cutting software: the NTV text file and the DXF
// file in the block layout of the AAMA pattern format. Lengths are written in inches with
// six decimals.
#include <string>
#include <vector>

#include "core/maths.h"

struct Panel2D;
struct Curve;

// The name the export's save dialog proposes for the nest file (its folder and extension
// dropped; "untitled" for an untitled nest), and the name kept from the one chosen, without
// the extension the dialog added.
std::string ExportProposedName(const std::string& nestFile, bool untitled);
std::string ExportChosenName(const std::string& chosen, const std::string& defaultExt);

// Writes the whole nest (NestList) to the file; false when it could not be created.
bool ExportNtvTo(const std::string& path);
bool ExportAamaDxfTo(const std::string& path, bool plotSelectedOnly);

// The record writers of the NTV file (the text file must be open for writing). Points are
// sheet millimetres; `r` is the panel's reference point.
void WriteNtvPanel(const Panel2D* panel);
void WriteNtvPoints(const std::vector<Point2D>& points, const Point2D& r);
void WriteNtvCircle(const Point2D& centre, bool cut, const Point2D& r, double radius);
void WriteNtvCross(const Point2D& centre, const Point2D& r);
// A label whose anchor point and direction (degrees) the label layout found.
void WriteNtvText(const std::string& text, const Point2D& r, const Point2D& anchor,
                  double angleDeg);

// The DXF of the AAMA export: one group as its code text and value on two lines.
void WriteDxfPair(const std::string& code, const std::string& value);
void WriteDxfPolylineHead(const std::string& layer, const std::string& colour);
void WriteDxfPanel(const Panel2D* panel);
// An arc from `start` to `end` whose middle point lies on the left of the chord when
// `middleLeft` (a clockwise arc, unless the panel is mirrored once).
void WriteDxfArc(const Point2D& centre, const Point2D& start, const Point2D& end, bool clockwise,
                 const std::string& layer, const std::string& colour);

// The save dialog of the file outputs ("no overwrite prompt", the folder must exist): the
// filter and default extension; it starts in the folder of the kept export name with the
// nest's name proposed. On OK the name chosen, without the extension the dialog added,
// becomes the kept export name; false on Cancel.
bool PlotToFile(const std::string& filter, const std::string& defaultExt);
// The kept export name (without extension).
std::string ExportName();
// Ask for the file and write the export of the whole nest; Cancel writes nothing.
void ExportNtv();
void ExportAamaDxf();
// The nesting window's "Plot Other : NTV" and the plot start's NTV output.
void InstallNestExports();
