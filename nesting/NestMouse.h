#pragma once
// Mouse work on the nest in the nesting window: picking and toggling panels, the rubber
// band, dragging the selection (freely, or one panel that stops where it touches another),
// rotating one panel with the mouse, picking the place to zoom into and the cursor position
// in the status bar. While the mouse moves everything is drawn as XOR outlines, so the nest
// changes only when the button is released; dragging stays on the fabric strip.
//
// Events of Shape1 come relative to Shape1, those of the window in client coordinates and
// those of the ruler relative to the ruler. The window's own and the ruler's events are
// routed on to Shape1 near the drawing area, so that panels can be dragged a little beyond
// it. The mouse state is the window's (Korvid in korvidScreen.h).
#include "core/Globals.h"
#include "nesting/korvidScreen.h"

// Buttons held during a move, in the shift state the window passes.
constexpr int KorvidLeftHeld = 8;
constexpr int KorvidRightHeld = 16;
constexpr int KorvidMiddleHeld = 32;

// The drawing-area and window handlers; `button` and `shift` as korvidScreen.h has them.
void Shape1MouseDown(int button, int shift, int x, int y);
void Shape1MouseMove(int shift, int x, int y);
void Shape1MouseUp(int button, int shift, int x, int y);
void FormMouseDown(int button, int shift, int x, int y);
void FormMouseMove(int shift, int x, int y);
void formMouseUp(int button, int shift, int x, int y);
void rulerMouseDown(int button, int shift, int x, int y);
void rulerMouseMove(int shift, int x, int y);
void rulerMouseUp(int button, int shift, int x, int y);

// Arms the rotation of the one selected panel; (x, y) in client coordinates is where the
// rotate line ends until the mouse moves. "more than one panel selected" with several.
void ArmMouseRotation(int x, int y);
void StartMouseRotation();
void MouseRotationStep();
// Ends a rotation: the changed area is redrawn and an undo snapshot taken.
void EndMouseRotation();

void DragStep(bool snap, int x, int y);
void DragSnapStep(int x, int y);
void UpdateBandSelection();
// Each draws its figure in XOR; drawn a second time at the same place it is gone.
void DrawRubberBand(const IntPoint& point);
void DrawRotateLine(const IntPoint& point);

// Gives the window these handlers (the start-up runs it once).
void InstallNestMouse();
