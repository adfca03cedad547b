#pragma once
// The eyelet and mark lines of the sail placed on the design panels: each line is cut
// against the panels into placed points, and the placed points and the batten lines become
// the panels' marks, from which they reach the nest, the plot and the reports.
#include "core/maths.h"
#include "sail/EyeletLines.h"

struct Panel3D;

// The lines a list may hold: its count, held to 0..200 with "<count> in EyeletLines" shown
// when the count was outside, so that no routine indexes past the table.
int EyeletLineCount(EyeletLineList& list);

void BuildEyeletLine(EyeletLine& line);
// Every line without placed points.
void BuildEyeletLines(EyeletLineList& list);
void FreeEyeletPoints(EyeletLine& line);
void FreeAllEyeletPoints(EyeletLineList& list);
void AddEyeletMarks(EyeletLineList& list);
// The batten lines of the sail as marks of kinds 1, 2 and 3.
void AddBattenMarks();
void EyeletNoOp();
// Copies a list with fresh, unbuilt placed points.
void CopyEyeletLines(const EyeletLineList& from, EyeletLineList& to);
