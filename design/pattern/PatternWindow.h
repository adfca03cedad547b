#pragma once
// The pattern designer's window: opened from the design window over the design's cross-cut
// panels, its pattern document and its save question.

// Takes the design's cross-cut panels (asking first when the window holds some) and shows
// the window, not modally.
void ShowPatternDia();
// False on Cancel; a Yes whose save failed keeps the pattern modified and gives false.
bool AskSavePattern();
// Frees the window's cross-cut panels.
void FreePatternNest();
