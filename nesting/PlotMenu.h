#pragma once
// The nesting window's plot items and the preference items that belong to plotting: " Plot "
// > "Plot", "Move to", "Plot Other" (NTV, DXF, Verarov), "Print", "Offsets" and
// "Preferences", "Fabric" > "Plot Options" and " Nest " > "Preferences". The routines are
// plotting's; the two that need the window itself are here.

// "Move to": the carriage goes to the corner chosen over the nest view (own machines only).
void Moveto1Click();
// "Plot Options", while the window shows.
void Speed1Click();
// Installs plotting's plot window form and stroke texts and wires the items.
void InstallPlotMenu();
