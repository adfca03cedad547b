#pragma once
// The sail surface and the design panels as plain text for other programs: File > Aero
// writes the surface as rows of 3-D points (".AER", for aerodynamic analysis) and the
// developer's panel export writes the surface and every panel's outline and marks in 3-D
// (".PAN"). Lines go through the text primitive on a file made by RewriteFileChecked.
//
// The steps that belong to the main window reach it through ExportLink; unset entries are
// passed over.
#include <functional>
#include <string>

#include "core/maths.h"

struct PointExportLink {
  // The main window's RecalculateDesign, run while the sail's recalculation flag is set.
  std::function<void()> recalculateDesign;
};
extern PointExportLink ExportLink;

// File > Aero (the "SaveAero" dialog, then WriteAeroFile).
void RunAeroExport();
// The panel export (the "SavePanel3D" dialog, then WritePanelPointsFile).
void RunPanelPointsExport();

// The whole files; false when the file could not be created or written.
bool WriteAeroFile(const std::string& path);
bool WritePanelPointsFile(const std::string& path);

// The lower routines, on the text file open for writing.
// The surface part of the ".PAN" file; asks the chord and point counts.
void WriteMouldPoints();
// The diagnostics block of the ".AER" file: each panel's top row, also drawn in red in the
// main view.
void WritePanelSeamLines();
// One mark: its label line and its point line.
void WriteMarkLine(const std::string& label, const Point3D& point);
