/*
 * Names the places in the preference record that hold the display settings. Each constant carries
 * just a byte offset, and its type decides how many bytes are copied and how they are read. A get
 * or set goes straight to the live record, or to a copy passed in, so nothing is cached here and a
 * set shows in the next get. The offsets are also file positions, so changing an offset or a width
 * would misread existing preference files.
 */
#pragma once
// The display settings of the preference record: units and decimals, the drawing colours, the
// dialog font, window placement and the 3-D view.
#include "core/PrefRecord.h"

inline constexpr prefs::ByteField DisplayFlag{0};
inline constexpr prefs::ByteField PercentDisplay{2};
// Signed 16-bit at an odd offset; the accessor copies bytes, so alignment does not matter, but a
// cast pointer would be misaligned.
inline constexpr prefs::SmallIntField LengthUnit{3};
inline constexpr prefs::SmallIntField Decimals{5};
// 9801..9872: the 18 drawing colours
inline constexpr prefs::ColourField Pref9801{9801};
inline constexpr prefs::ColourField Pref9805{9805};
inline constexpr prefs::ColourField Pref9809{9809};
inline constexpr prefs::ColourField Pref9813{9813};
inline constexpr prefs::ColourField Pref9817{9817};
inline constexpr prefs::ColourField Pref9821{9821};
inline constexpr prefs::ColourField Pref9825{9825};
// Eighth of the four-byte colour slots: 9801 + 4 * 7 = 9829.
inline constexpr prefs::ColourField LineColour{9829};
inline constexpr prefs::ColourField LuffColour{9833};
inline constexpr prefs::ColourField LeechColour{9837};
inline constexpr prefs::ColourField Pref9841{9841};
inline constexpr prefs::ColourField Pref9845{9845};
inline constexpr prefs::ColourField Pref9849{9849};
inline constexpr prefs::ColourField Pref9853{9853};
inline constexpr prefs::ColourField Pref9857{9857};
inline constexpr prefs::ColourField WindowColour{9861};
inline constexpr prefs::ColourField Pref9865{9865};
inline constexpr prefs::ColourField Pref9869{9869};
// The last colour chosen in the colour dialogs.
inline constexpr prefs::LongField LastChosenColour{10093};
inline constexpr prefs::ByteField LargeWindowText{10098};
inline constexpr prefs::ByteField DegreeChar{10427};
inline constexpr prefs::ColourField ShapeEditorLineColour{10429};
inline constexpr prefs::ByteField FullScreenStart{10637};
inline constexpr prefs::ByteField ScrollBars360{10638};
inline constexpr prefs::ColourField ModelColour{10792};
// A six-byte real, converted on each access; it fills 10796 to 10801, right up to AmbientLight.
inline constexpr prefs::RealField Transparency{10796};
inline constexpr prefs::RealField AmbientLight{10802};
// The 3-D settings window: open now (10808), shown at start (10810).
inline constexpr prefs::ByteField ViewPrefOpen{10808};
inline constexpr prefs::ByteField ScrollBarsHidden{10809};
inline constexpr prefs::ByteField ViewPrefAtStart{10810};
// The design window starts with the grid view.
inline constexpr prefs::ByteField GridViewAtStart{10811};
// Each item takes nine bytes, a length and eight characters, so item(15) starts at 12812 + 135 =
// 12947. Longer text is cut to eight.
inline constexpr prefs::StringArrayField<8, 16> CustomColours1{12812};
// The construction view is shown after a layout.
inline constexpr prefs::ByteField ConstructionViewAfterLayout{12965};
inline constexpr prefs::ColourField BackColour{12966};
inline constexpr prefs::StringArrayField<8, 16> CustomColours2{12970};
// An eight-byte double, unlike the six-byte reals above, ending at 13130 just before ViewPrefTop.
inline constexpr prefs::DoubleField ViewPrefLeft{13123};
inline constexpr prefs::DoubleField ViewPrefTop{13131};
inline constexpr prefs::ByteField SailRotationAxis{13139};
inline constexpr prefs::ByteField SpinnakerRotationAxis{13140};
inline constexpr prefs::ByteField DoravaRotationAxis{13141};
inline constexpr prefs::ByteField TentDragAxis{13142};
inline constexpr prefs::ColourField ShapeEditorGroupColour{13405};
inline constexpr prefs::ByteField ShowHints{15849};
inline constexpr prefs::ByteField DialogFontCharset{15850};
inline constexpr prefs::ByteField DialogFontSize{15851};
inline constexpr prefs::ByteField DialogFontBold{15852};
// Length byte plus 50 characters fill 15853 to 15903, so a larger capacity would overwrite
// CentreAllWindows.
inline constexpr prefs::StringField<50> DialogFontName{15853};
inline constexpr prefs::ByteField CentreAllWindows{15904};
inline constexpr prefs::ByteField ColoursResetDone{15906};
