#pragma once
// The nesting window's "Digitise" menu: panels traced on the digitiser are appended to the
// nest and compacted up to the panels already there.
struct Panel2D;

// Every panel behind `previousLast` (the whole list when it was nil) is new: the new panels
// start far along the fabric and are compacted from the first of them; the view, the
// document state and the preferences file follow.
void AppendCapturedPanels(Panel2D* previousLast, bool fromDigitiser);
// "Digitiser": the digitiser window on the digitiser's own port, the machine settings put
// back afterwards.
void Digitise2Click();
// "Triangulate": the boat-cover window at the mouse; its panel is appended as the traced ones.
void ImportBoatCoverPanels();
void TriangulateMenuClick();
// Gives the menu its routines, and the window's close the triangulation's save question.
void InstallDigitiseMenu();
