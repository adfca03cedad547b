#pragma once
// Panel files exported as text by the SailMaker design program (".DAT"): panels with their
// plotted and cut shapes, eyelets, battens and edges (leech, head, luff, foot) with their
// seam lines. Everything is drawn as line curves through the run accumulator, eyelets and
// battens as small symbols, and the curves are separated into panels once per panel of the
// file, or once for the whole file.
#include <string>

#include "core/maths.h"
#include "panels/RWPanel.h"

// Runs the ASCII import dialog, then reads the open text file (TxtFile). False when the
// dialog was not confirmed or the file is not a SailMaker ASCII file (nothing is read).
bool ReadSailMakerASCIIFile();
// The importer of ".DAT" for the native-file dispatch.
bool ImportSailMakerASCII(const ImportRequest& request);

// A point line: x up to the first blank or tab, then y from the blanks, digits, '-' and '.'
// that follow, and the rest of the line as the code. y is negated. False when x or y does
// not read.
bool ParseASCIIPoint(const std::string& line, Point2D& point, std::string& code);
