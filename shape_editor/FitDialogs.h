#pragma once
// The small dialogs of the shaping window: what each shows on opening and does with the
// answer lives here; the forms (FitDialogForms.cpp) hold the controls. Each run routine shows its
// form modally and is true on OK.
#include <cstdint>
#include <string>

#include "core/Curves.h"

// ---- Curve type: the type and the new point count (0 = unchanged).
bool AskCurveType(Curve* curve, uint8_t& type, int32_t& newCount);
// The count the dialog gives for the field's value against the one it opened with.
int32_t CurveTypeNewCount(int32_t opened, int32_t field);

// ---- Seam options: 1 all seams equal, 2 increase by the outer seam, 3 reduce by the inner.
bool AskSeamOption(int& option);

// ---- Text on a curve.
struct TextDialogValues {
  std::string text;
  TextStyle style;
};
TextDialogValues OpenTextValues(const Curve* curve);
void ApplyTextValues(Curve* curve, const TextDialogValues& values);
// EditCurveText (FitAdd.h) runs the form on these.

// ---- Nicks of a side.
NickBlock OpenNickValues(const Curve* curve);
void ApplyNickValues(Curve* curve, const NickBlock& values);
int NickScrollPosition(double mix);
double NickMixOfPosition(int position);
bool EditNicks(Curve* curve, Curve* drawCopy, double exaggeration, double outerWidth);

// ---- Scale and rotate.
bool AskScale(double& factor);
bool AskRotation(const std::string& prompt, const std::string& help, double& angle,
                 double verticalAngle, double horizontalAngle, double max, double min);
// The form's width for a prompt of that many pixels.
int RotateFormWidth(int baseWidth, int promptPixels);

// ---- Preferences of the window.
bool ShowShapePreferences();
