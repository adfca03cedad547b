#pragma once
// The preference record: one fixed region of bytes whose layout is the preferences file.
// Fields are reached through typed accessors at fixed offsets; a 6-byte real is converted
// on every access and nothing is laid out by the compiler. Every offset is both the offset
// in memory and in the file, so none of them may ever move.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/Filing.h"

constexpr int PrefRecSize = 46511;
// The part of the record that every save holds at least; the flaw table ends there.
constexpr int PrefDefaultSize = 16511;
// The plot job's copy of the settings: the record up to the two values at its end.
constexpr int PrefJobCopySize = 46508;

extern uint8_t PrefRec[PrefRecSize];
// Bytes saved: 16,511, or the size of the file last read (at most the record's).
extern uint16_t PrefSize;
// What the start-up took off `TableLength` for the skew of the table's arm; every save
// adds it back, so the stored length stays the measured one.
extern uint16_t SkewCorrection;

namespace prefs {

using RecordBase = uint8_t* (*)();
inline uint8_t* PrefBase() {
  return PrefRec;
}

inline uint8_t* At(int offset) {
  return PrefRec + offset;
}

// Each accessor reaches the live record, or with `rec` a copy of it that a dialog edits.
template <class T, RecordBase Base = PrefBase> struct Field {
  int offset;
  T get() const { return get(Base()); }
  T get(const uint8_t* rec) const {
    T v;
    std::memcpy(&v, rec + offset, sizeof(T));
    return v;
  }
  void set(T v) const { set(Base(), v); }
  void set(uint8_t* rec, T v) const { std::memcpy(rec + offset, &v, sizeof(T)); }
  uint8_t* ptr() const { return Base() + offset; }
  static constexpr int size = sizeof(T);
};

// A 6-byte real seen as a double.
template <RecordBase Base = PrefBase> struct RealFieldOf {
  int offset;
  double get() const { return get(Base()); }
  double get(const uint8_t* rec) const { return Real48ToDouble(rec + offset); }
  void set(double v) const { set(Base(), v); }
  void set(uint8_t* rec, double v) const { DoubleToReal48(v, rec + offset); }
  uint8_t* ptr() const { return Base() + offset; }
  static constexpr int size = 6;
};
using RealField = RealFieldOf<>;

// A length-prefixed string of at most N characters (N + 1 bytes).
template <int N, RecordBase Base = PrefBase> struct StringField {
  int offset;
  std::string get() const { return get(Base()); }
  std::string get(const uint8_t* rec) const {
    int len = rec[offset];
    if (len > N) len = N;
    return std::string(reinterpret_cast<const char*>(rec + offset + 1), len);
  }
  void set(const std::string& s) const { set(Base(), s); }
  void set(uint8_t* rec, const std::string& s) const {
    int len = static_cast<int>(s.size() > N ? N : s.size());
    rec[offset] = static_cast<uint8_t>(len);
    std::memcpy(rec + offset + 1, s.data(), len);
    std::memset(rec + offset + 1 + len, 0, N - len);
  }
  uint8_t* ptr() const { return Base() + offset; }
  static constexpr int size = N + 1;
};

// A group of N bytes that its owner reads and writes itself.
template <int N, RecordBase Base = PrefBase> struct BytesField {
  int offset;
  uint8_t* ptr() const { return Base() + offset; }
  static constexpr int size = N;
};

// Count strings of at most N characters each, one after the other.
template <int N, int Count> struct StringArrayField {
  int offset;
  StringField<N> item(int i) const { return StringField<N>{offset + (N + 1) * i}; }
  static constexpr int count = Count;
  static constexpr int size = (N + 1) * Count;
};

// A string slot whose capacity is known only at run time (the document kinds).
struct StringSlot {
  int offset;
  int capacity;
  std::string get() const;
  void set(const std::string& s) const;
};

using ByteField = Field<uint8_t>;
using WordField = Field<uint16_t>;
using SmallIntField = Field<int16_t>;
using LongField = Field<int32_t>;
using ColourField = Field<uint32_t>;
using DoubleField = Field<double>;

// One entry of the table of every field of a record, with the value DefaultPrefs gives it.
enum class Kind : uint8_t { Byte, Word, Long, Real, Double, String, Bytes };
struct FieldInfo {
  const char* name;
  int offset;
  int size;
  Kind kind;
  bool hasDefault = false;
  double value = 0;           // numbers; the fill byte of a group
  const char* text = nullptr; // strings
};

template <class T, RecordBase B>
constexpr FieldInfo Entry(const char* name, Field<T, B> f, bool def = false, double v = 0) {
  Kind k = sizeof(T) == 1   ? Kind::Byte
           : sizeof(T) == 2 ? Kind::Word
           : sizeof(T) == 4 ? Kind::Long
                            : Kind::Double;
  return {name, f.offset, f.size, k, def, v, nullptr};
}
template <RecordBase B>
constexpr FieldInfo Entry(const char* name, RealFieldOf<B> f, bool def = false, double v = 0) {
  return {name, f.offset, f.size, Kind::Real, def, v, nullptr};
}
template <int N, RecordBase B>
constexpr FieldInfo Entry(const char* name, StringField<N, B> f, bool def = false,
                          const char* text = "") {
  return {name, f.offset, f.size, Kind::String, def, 0, text};
}
template <int N, RecordBase B>
constexpr FieldInfo Entry(const char* name, BytesField<N, B> f, bool def = false, double fill = 0) {
  return {name, f.offset, f.size, Kind::Bytes, def, fill, nullptr};
}
template <int N, int C> constexpr FieldInfo Entry(const char* name, StringArrayField<N, C> f) {
  return {name, f.offset, f.size, Kind::Bytes, false, 0, nullptr};
}

// Gives every field of the table that has a default its default value, in `rec`.
void ApplyDefaults(std::span<const FieldInfo> table, uint8_t* rec);

} // namespace prefs

// Every field of the record, in offset order, named as its users name it.
std::span<const prefs::FieldInfo> PrefFieldTable();

// ---- Fields (offset; default after DefaultPrefs in the table of PrefData.cpp). Fields
// whose meaning belongs to another subsystem are named by their offset until that
// subsystem names them.
inline constexpr prefs::ByteField DisplayFlag{0};
inline constexpr prefs::ByteField Pref1{1};
inline constexpr prefs::ByteField PercentDisplay{2};
inline constexpr prefs::SmallIntField LengthUnit{3};
inline constexpr prefs::SmallIntField Decimals{5};
inline constexpr prefs::SmallIntField Pref7{7};
inline constexpr prefs::SmallIntField Pref9{9};
inline constexpr prefs::SmallIntField Pref11{11};
inline constexpr prefs::SmallIntField Pref13{13};
inline constexpr prefs::SmallIntField Pref15{15};
inline constexpr prefs::SmallIntField Pref17{17};
inline constexpr prefs::ByteField Pref19{19};
inline constexpr prefs::ByteField Pref20{20};
inline constexpr prefs::SmallIntField Pref21{21};
inline constexpr prefs::ByteField Pref23{23};
inline constexpr prefs::ByteField Pref24{24};
inline constexpr prefs::ByteField Pref25{25};
inline constexpr prefs::SmallIntField Pref26{26};
inline constexpr prefs::ByteField Pref28{28};
inline constexpr prefs::SmallIntField Pref29{29};
inline constexpr prefs::RealField Pref31{31};
inline constexpr prefs::ByteField Pref37{37};
inline constexpr prefs::ByteField Pref38{38};
inline constexpr prefs::ByteField Pref39{39};
inline constexpr prefs::SmallIntField Pref40{40};
inline constexpr prefs::SmallIntField Pref42{42};
inline constexpr prefs::SmallIntField Pref44{44};
inline constexpr prefs::SmallIntField Pref46{46};
inline constexpr prefs::ByteField Pref48{48};
inline constexpr prefs::ByteField Pref49{49};
inline constexpr prefs::ByteField Pref50{50};
inline constexpr prefs::ByteField Pref51{51};
inline constexpr prefs::ByteField Pref52{52};
inline constexpr prefs::ByteField Pref53{53};
inline constexpr prefs::WordField TableLength{54};
inline constexpr prefs::WordField TableWidth{56};
inline constexpr prefs::ByteField FabricWidthMirror{58}; // the writers put y := fabric width - y
inline constexpr prefs::SmallIntField Pref59{59};
inline constexpr prefs::ByteField DrawInternalCurves{61};
inline constexpr prefs::ByteField OptimisePlotting{62};
inline constexpr prefs::ByteField SmoothCurves{63};
// The writers write comment lines; the legacy UART is not programmed while it is set.
inline constexpr prefs::ByteField WriteComments{64};
inline constexpr prefs::ByteField PlotInternalLines{65};
inline constexpr prefs::ByteField NumberSeamedPanels{66};
inline constexpr prefs::ByteField NumberUnseamedPanels{67};
inline constexpr prefs::RealField Pref68{68};
inline constexpr prefs::SmallIntField Pref74{74};
inline constexpr prefs::SmallIntField Pref76{76}; // reserved
inline constexpr prefs::WordField MachineOptions{78};
inline constexpr prefs::StringField<100> Pref80{80};
// The pen-knife offset in use, added to the points of the cut list.
inline constexpr prefs::RealField PenOffsetX{181};
inline constexpr prefs::RealField PenOffsetY{187};
inline constexpr prefs::RealField CentreOffset{193};
inline constexpr prefs::RealField ZOffset{205};
inline constexpr prefs::RealField LMarkDistance{211};
inline constexpr prefs::SmallIntField Pref217{217};
inline constexpr prefs::ByteField FramingOption{219};
inline constexpr prefs::ByteField VacuumOption{220};
// Cut lines are chosen and the cut tool is not the pen: the boards turn the blade along the path.
inline constexpr prefs::ByteField KnifeActiveFlag{221};
inline constexpr prefs::ByteField Pref222{222};
inline constexpr prefs::ByteField LMarkOption{223};
inline constexpr prefs::BytesField<37> Pref224{224}; // byte 224 is cleared by DefaultColors
// 261..740: document-kind extensions 0..5 (DocExtensionSlot)
inline constexpr prefs::ByteField NegativeHomeOption{741};
inline constexpr prefs::RealField XScale{742};
inline constexpr prefs::RealField YScale{748};
inline constexpr prefs::ByteField RenameAfterDuplicate{754};
inline constexpr prefs::RealField Pref755{755};
inline constexpr prefs::RealField Pref761{761};
inline constexpr prefs::SmallIntField Pref767{767};
inline constexpr prefs::LongField Pref769{769};
inline constexpr prefs::SmallIntField Pref773{773};
inline constexpr prefs::SmallIntField Pref775{775};
inline constexpr prefs::SmallIntField Pref777{777};
// 779..1578: document-kind extensions 6..15
inline constexpr prefs::ByteField MoveNumbersInside{1579};
inline constexpr prefs::ByteField Pref1580{1580};
inline constexpr prefs::BytesField<90> Pref1581{1581}; // 15 reals
inline constexpr prefs::RealField SkewAngle{1671};
inline constexpr prefs::BytesField<8> Pref1677{1677};
inline constexpr prefs::ByteField CompletePanelsOnly{1685};
// Steps of the blade axis per degree; the service report divides the third error by it.
inline constexpr prefs::RealField BladeStepsPerDegree{1690};
inline constexpr prefs::ByteField Pref1696{1696};
inline constexpr prefs::ByteField Pref1697{1697};
// Running length of everything plotted or cut, mm.
inline constexpr prefs::RealField DistancePlotted{1698};
inline constexpr prefs::ByteField NumberSize{1704};
// 1705..1784: document-kind extension 16
inline constexpr prefs::SmallIntField FabricStartMode{1785};
inline constexpr prefs::RealField FabricStartAcross{1787};
inline constexpr prefs::RealField FabricStartUp{1793};
inline constexpr prefs::ByteField Pref1799{1799};
inline constexpr prefs::RealField Pref1800{1800};
inline constexpr prefs::ByteField StartAtTableEnd{1806};
inline constexpr prefs::ByteField CurrentReduce{1807};
inline constexpr prefs::ByteField Pref1808{1808};
inline constexpr prefs::ByteField CheckMarks{1809};
inline constexpr prefs::RealField Pref1810{1810};
inline constexpr prefs::SmallIntField Pref1816{1816};
inline constexpr prefs::SmallIntField CheckMarkCount{1818};
inline constexpr prefs::RealField CheckMarkMinSide{1820};
inline constexpr prefs::ByteField Pref1826{1826};
inline constexpr prefs::RealField ParkX{1827};
inline constexpr prefs::RealField ParkY{1833};
inline constexpr prefs::ByteField Pref1839{1839};
// 1840..1919: document-kind extension 17
// Zoom mode's y scale is this many times fit mode's; set by the digit keys of zoom picking.
inline constexpr prefs::SmallIntField NestZoomNumber{1920};
inline constexpr prefs::ByteField OutwardPlotting{1922};
inline constexpr prefs::ByteField Pref1923{1923};
inline constexpr prefs::RealField OutwardDistance{1924};
// 1930..1997: document-kind extension 18
inline constexpr prefs::ByteField PlotIndividually{1998};
inline constexpr prefs::ByteField Pref1999{1999};
inline constexpr prefs::RealField Pref2000{2000};
inline constexpr prefs::SmallIntField Pref2006{2006};
inline constexpr prefs::ByteField Pref2008{2008};
inline constexpr prefs::ByteField Pref2009{2009};
inline constexpr prefs::ByteField PlotSeamLines{2010};
// 2011..2085: document-kind extension 19
inline constexpr prefs::BytesField<5> Pref2086{2086};
inline constexpr prefs::RealField Pref2091{2091};
inline constexpr prefs::SmallIntField Pref2097{2097};
inline constexpr prefs::SmallIntField Pref2099{2099};
inline constexpr prefs::SmallIntField Pref2101{2101};
inline constexpr prefs::ByteField Pref2103{2103};
inline constexpr prefs::ByteField NoEndOfJobHoming{2104}; // no homing check at the end of a job
inline constexpr prefs::ByteField Pref2105{2105};
inline constexpr prefs::BytesField<11> Pref2106{2106};
inline constexpr prefs::RealField Pref2117{2117};
inline constexpr prefs::SmallIntField Pref2123{2123};
// The difference in length of the two belts of the x axis, mm.
inline constexpr prefs::RealField XDiff{2125};
inline constexpr prefs::ByteField Pref2131{2131};
inline constexpr prefs::ByteField Pref2132{2132};
inline constexpr prefs::RealField Pref2133{2133};
inline constexpr prefs::RealField Pref2139{2139};
inline constexpr prefs::ByteField PlotTextFlag{2145};
inline constexpr prefs::LongField Pref2146{2146};
inline constexpr prefs::SmallIntField Pref2150{2150};
inline constexpr prefs::LongField Pref2152{2152};
inline constexpr prefs::SmallIntField Pref2156{2156};
inline constexpr prefs::ByteField HomeOffFabric{2158};
// Scales and table length of the file outputs (the plotter info dialog).
inline constexpr prefs::RealField OutputXScale{2159};
inline constexpr prefs::RealField OutputYScale{2165};
inline constexpr prefs::RealField OutputTableLength{2171};
inline constexpr prefs::ByteField Pref2177{2177};
inline constexpr prefs::ByteField Pref2178{2178};
inline constexpr prefs::ByteField Pref2179{2179};
inline constexpr prefs::ByteField Pref2180{2180};
inline constexpr prefs::ByteField Pref2181{2181};
inline constexpr prefs::SmallIntField Pref2182{2182};
inline constexpr prefs::ByteField Pref2184{2184};
inline constexpr prefs::ByteField Pref2185{2185};
inline constexpr prefs::ByteField Pref2186{2186};
inline constexpr prefs::ByteField Pref2187{2187}; // reserved
inline constexpr prefs::ByteField Pref2188{2188};
inline constexpr prefs::SmallIntField Pref2189{2189};
inline constexpr prefs::ByteField Pref2191{2191};
inline constexpr prefs::ByteField Pref2192{2192};
inline constexpr prefs::ByteField Pref2193{2193};
inline constexpr prefs::SmallIntField Pref2194{2194};
inline constexpr prefs::LongField ComPortIndex{2196};
inline constexpr prefs::ByteField NegativeXOption{2200};
inline constexpr prefs::LongField CurrentPen{2201};
inline constexpr prefs::LongField PenCount{2205};
inline constexpr prefs::BytesField<20 * 123> PenRecords{2209};
// 16-bit: a 32-bit value here would run into the one at 4671.
inline constexpr prefs::SmallIntField Pref4669{4669}; // reserved
inline constexpr prefs::LongField Pref4671{4671};
// Choices of the plot dialog.
inline constexpr prefs::ByteField ScreenPlotOnly{4675};
inline constexpr prefs::ByteField PlotCutLines{4676};
inline constexpr prefs::ByteField PlotPlotLines{4677};
inline constexpr prefs::ByteField UsePenForKnife{4678};
inline constexpr prefs::ByteField BackupPlot{4679};
inline constexpr prefs::ByteField KnifeUpSensorOption{4680};
// 4681..9800: document-kind paths 0..19 (DocPathSlot)
// 9801..9872: the 18 drawing colours
inline constexpr prefs::ColourField Pref9801{9801};
inline constexpr prefs::ColourField Pref9805{9805};
inline constexpr prefs::ColourField Pref9809{9809};
inline constexpr prefs::ColourField Pref9813{9813};
inline constexpr prefs::ColourField Pref9817{9817};
inline constexpr prefs::ColourField Pref9821{9821};
inline constexpr prefs::ColourField Pref9825{9825};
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
inline constexpr prefs::SmallIntField Pref9873{9873}; // reserved, cleared at every start
// Stamped by the nesting and design windows when they close.
inline constexpr prefs::DoubleField LastSavedTime{9875};
inline constexpr prefs::BytesField<204> Pref9883{9883}; // reserved, kept as found
inline constexpr prefs::LongField ShapeEditorMode{10087};
inline constexpr prefs::ByteField Pref10091{10091};
inline constexpr prefs::ByteField Pref10092{10092};
inline constexpr prefs::LongField Pref10093{10093};
inline constexpr prefs::ByteField MachineType{10097};
inline constexpr prefs::ByteField LargeWindowText{10098};
inline constexpr prefs::LongField Pref10099{10099};
inline constexpr prefs::ByteField Pref10103{10103}; // reserved
inline constexpr prefs::ByteField Pref10104{10104};
inline constexpr prefs::ByteField Pref10105{10105};
inline constexpr prefs::ByteField Pref10106{10106};
inline constexpr prefs::ByteField Pref10107{10107};
// "don't home" of the plot dialog: no limit checks, no homing, no blade re-zero.
inline constexpr prefs::ByteField DontHome{10108};
inline constexpr prefs::StringField<255> Pref10109{10109};
inline constexpr prefs::ByteField Pref10365{10365};
inline constexpr prefs::LongField Pref10366{10366};
inline constexpr prefs::ByteField Pref10370{10370};
inline constexpr prefs::ByteField Pref10371{10371};
inline constexpr prefs::ByteField Pref10372{10372};
inline constexpr prefs::ByteField Pref10373{10373};
inline constexpr prefs::ByteField Pref10374{10374};
inline constexpr prefs::ByteField Pref10375{10375};
inline constexpr prefs::RealField Pref10376{10376};
inline constexpr prefs::ByteField Pref10382{10382};
inline constexpr prefs::ByteField Pref10383{10383};
inline constexpr prefs::LongField PlatformAtLoad{10384};
inline constexpr prefs::StringField<20> VersionText{10388};
inline constexpr prefs::BytesField<18> Pref10409{10409};
inline constexpr prefs::ByteField DegreeChar{10427};
inline constexpr prefs::ByteField Pref10428{10428};
inline constexpr prefs::ColourField ShapeEditorLineColour{10429};
inline constexpr prefs::ByteField PanelsInPanels{10433};
inline constexpr prefs::ByteField EliminateDoubleCut{10434};
inline constexpr prefs::ByteField Pref10435{10435};
inline constexpr prefs::RealField Pref10436{10436};
inline constexpr prefs::RealField Pref10442{10442};
inline constexpr prefs::LongField Pref10448{10448};
inline constexpr prefs::SmallIntField Pref10452{10452};
inline constexpr prefs::ByteField Pref10454{10454};
inline constexpr prefs::BytesField<28> Pref10455{10455};
// Machine options of the file outputs and the other firms' plotters (all off by default):
// the whole nest as one frame for the ZKT and DXF cutter files, ZKT coordinates scaled like
// the other scaled writers, byte-timed ANC output, the ANC table origin moved 250 mm, and
// the two colours of the DXF cutter's layers.
inline constexpr prefs::ByteField SingleFrameFileOutput{10483};
inline constexpr prefs::ByteField ScaleZktOutput{10484};
inline constexpr prefs::ByteField AncTimedOutput{10485};
inline constexpr prefs::ByteField AncXOffset250{10486};
inline constexpr prefs::ByteField DxfCutColour{10487};
inline constexpr prefs::ByteField DxfInkColour{10488};
inline constexpr prefs::BytesField<94> Pref10489{10489}; // reserved
inline constexpr prefs::SmallIntField Pref10583{10583};  // reserved
inline constexpr prefs::ByteField Pref10585{10585};      // reserved
inline constexpr prefs::ByteField Pref10586{10586};
inline constexpr prefs::RealField OscillatorSpeed{10587};
inline constexpr prefs::ByteField ZHomeAcrossTable{10593};
inline constexpr prefs::WordField Pref10594{10594};
inline constexpr prefs::WordField Pref10596{10596};
inline constexpr prefs::WordField ResendSuccessfulCount{10598};
inline constexpr prefs::WordField OscillatorChangeCount{10600};
inline constexpr prefs::WordField BurnOldVersionCount{10602};
inline constexpr prefs::WordField LeftOnOverNightCount{10604};
inline constexpr prefs::DoubleField CreatedTime{10606};
inline constexpr prefs::LongField PlatformAtSave{10614};
inline constexpr prefs::LongField MaxTemperature{10618};
inline constexpr prefs::DoubleField MaxTemperatureTime{10622};
inline constexpr prefs::RealField Pref10630{10630};
inline constexpr prefs::ByteField CutInternalFirst{10636};
inline constexpr prefs::ByteField FullScreenStart{10637};
inline constexpr prefs::ByteField ScrollBars360{10638};
inline constexpr prefs::StringArrayField<8, 17> Pref10639{10639};
inline constexpr prefs::ColourField ModelColour{10792};
inline constexpr prefs::RealField Transparency{10796};
inline constexpr prefs::RealField AmbientLight{10802};
// The 3-D settings window: open now (10808), shown at start (10810).
inline constexpr prefs::ByteField ViewPrefOpen{10808};
inline constexpr prefs::ByteField Pref10809{10809};
inline constexpr prefs::ByteField ViewPrefAtStart{10810};
inline constexpr prefs::ByteField Pref10811{10811};
inline constexpr prefs::BytesField<1996> Pref10816{10816}; // reserved, kept as found
inline constexpr prefs::StringArrayField<8, 16> CustomColours1{12812};
inline constexpr prefs::ByteField Pref12965{12965};
inline constexpr prefs::ColourField BackColour{12966};
inline constexpr prefs::StringArrayField<8, 16> CustomColours2{12970};
inline constexpr prefs::DoubleField ViewPrefLeft{13123};
inline constexpr prefs::DoubleField ViewPrefTop{13131};
inline constexpr prefs::ByteField Pref13139{13139};
inline constexpr prefs::ByteField Pref13140{13140};
inline constexpr prefs::ByteField Pref13141{13141};
inline constexpr prefs::ByteField Pref13142{13142};
inline constexpr prefs::ByteField Pref13143{13143};
inline constexpr prefs::ByteField Pref13144{13144};
inline constexpr prefs::StringField<255> NestExportPath{13145};
inline constexpr prefs::LongField ControllerBoardID{13401};
inline constexpr prefs::ColourField ShapeEditorGroupColour{13405};
inline constexpr prefs::ByteField Pref13409{13409};
inline constexpr prefs::LongField Pref13410{13410};
inline constexpr prefs::LongField Pref13414{13414};
inline constexpr prefs::ByteField Pref13418{13418};
inline constexpr prefs::RealField Pref13419{13419};
inline constexpr prefs::LongField Pref13425{13425};
inline constexpr prefs::ByteField Pref13429{13429};
inline constexpr prefs::ByteField Pref13430{13430};
// The accuracy log of the controller driver: a header, then the entries.
inline constexpr prefs::ByteField Pref13431{13431};
inline constexpr prefs::ByteField Pref13432{13432};
inline constexpr prefs::BytesField<2> Pref13433{13433};
inline constexpr prefs::LongField AccuracyCheckCount{13435};
inline constexpr prefs::LongField AccuracyLogCount{13439};
inline constexpr prefs::BytesField<32> Pref13443{13443};
inline constexpr prefs::BytesField<49 * 32> AccuracyLog{13475};
inline constexpr prefs::WordField ResendCount{15043};
inline constexpr prefs::ByteField SeamsOnBothSidesOption{15045}; // "Seams on both sides"
inline constexpr prefs::LongField VersionSeen{15046};
inline constexpr prefs::LongField VersionWarnings{15050};
inline constexpr prefs::LongField Pref15054{15054};
inline constexpr prefs::ByteField QuintarUSB{15058};
inline constexpr prefs::ByteField PneumaticPen{15059};
inline constexpr prefs::ByteField FabricToRailSide{15060};
inline constexpr prefs::RealField Pref15061{15061};
inline constexpr prefs::StringField<255> FibreLayoutPath{15067};
inline constexpr prefs::ByteField DontHomeX{15323}; // "don't home X"
inline constexpr prefs::ByteField Pref15324{15324};
inline constexpr prefs::LongField Pref15325{15325};
inline constexpr prefs::LongField Pref15329{15329};
inline constexpr prefs::ByteField Pref15333{15333};
inline constexpr prefs::RealField Pref15334{15334};
inline constexpr prefs::RealField Pref15340{15340};
inline constexpr prefs::LongField Pref15346{15346};
inline constexpr prefs::SmallIntField Pref15350{15350};
inline constexpr prefs::LongField Pref15352{15352};
inline constexpr prefs::LongField USBCANComPort{15356};
inline constexpr prefs::LongField Pref15360{15360}; // reserved
inline constexpr prefs::ByteField Pref15364{15364}; // reserved
inline constexpr prefs::StringField<255> BoatCoverPath{15365};
inline constexpr prefs::ByteField Pref15621{15621};
inline constexpr prefs::ByteField Pref15622{15622};
inline constexpr prefs::RealField Pref15623{15623};
inline constexpr prefs::RealField Pref15629{15629};
inline constexpr prefs::RealField Pref15635{15635};
inline constexpr prefs::StringField<20> VersionDate{15641};
inline constexpr prefs::LongField Pref15662{15662};
inline constexpr prefs::LongField Pref15666{15666};
inline constexpr prefs::LongField Pref15670{15670};
inline constexpr prefs::LongField Pref15674{15674};
inline constexpr prefs::ByteField CutLineTool{15678}; // 0 pen, 1 rotary blade, 2 straight blade
inline constexpr prefs::ByteField Pref15679{15679};
inline constexpr prefs::ByteField Pref15680{15680};
inline constexpr prefs::RealField Pref15681{15681};
inline constexpr prefs::ByteField Pref15687{15687};
inline constexpr prefs::ByteField Pref15688{15688};
inline constexpr prefs::RealField Pref15689{15689};
inline constexpr prefs::RealField Pref15695{15695};
inline constexpr prefs::ByteField Pref15701{15701};
inline constexpr prefs::ByteField Pref15702{15702};
inline constexpr prefs::LongField Pref15703{15703};
inline constexpr prefs::ByteField Pref15707{15707};
inline constexpr prefs::ByteField NumberInCorner{15708};
inline constexpr prefs::ByteField Pref15709{15709};
inline constexpr prefs::ByteField Pref15710{15710};
inline constexpr prefs::RealField Pref15711{15711};
inline constexpr prefs::ByteField Pref15717{15717};
inline constexpr prefs::RealField Pref15718{15718};
inline constexpr prefs::RealField Pref15724{15724};
inline constexpr prefs::RealField Pref15730{15730};
inline constexpr prefs::RealField Pref15736{15736};
inline constexpr prefs::RealField Pref15742{15742};
inline constexpr prefs::LongField Pref15748{15748};
inline constexpr prefs::SmallIntField Pref15752{15752};
inline constexpr prefs::SmallIntField Pref15754{15754};
inline constexpr prefs::SmallIntField Pref15756{15756};
inline constexpr prefs::LongField Pref15758{15758};
inline constexpr prefs::LongField Pref15762{15762};
inline constexpr prefs::LongField Pref15766{15766};
inline constexpr prefs::LongField Pref15770{15770};
inline constexpr prefs::LongField Pref15774{15774};
inline constexpr prefs::LongField Pref15778{15778};
inline constexpr prefs::ByteField Pref15782{15782};
inline constexpr prefs::RealField Pref15783{15783};
inline constexpr prefs::RealField Pref15789{15789};
inline constexpr prefs::ByteField Pref15795{15795};
inline constexpr prefs::ByteField Pref15796{15796};
inline constexpr prefs::LongField Pref15797{15797};
inline constexpr prefs::LongField Pref15801{15801};
inline constexpr prefs::SmallIntField Pref15805{15805};
inline constexpr prefs::LongField Pref15807{15807};
inline constexpr prefs::RealField Pref15811{15811};
inline constexpr prefs::RealField Pref15817{15817};
inline constexpr prefs::RealField Pref15823{15823};
inline constexpr prefs::RealField Pref15829{15829};
inline constexpr prefs::LongField Pref15835{15835};
inline constexpr prefs::LongField Pref15839{15839};
inline constexpr prefs::RealField Pref15843{15843};
inline constexpr prefs::ByteField ShowHints{15849};
inline constexpr prefs::ByteField DialogFontCharset{15850};
inline constexpr prefs::ByteField DialogFontSize{15851};
inline constexpr prefs::ByteField DialogFontBold{15852};
inline constexpr prefs::StringField<50> DialogFontName{15853};
inline constexpr prefs::ByteField CentreAllWindows{15904};
inline constexpr prefs::ByteField StraightBlade{15905};
inline constexpr prefs::ByteField ColoursResetDone{15906};
inline constexpr prefs::ByteField Pref15907{15907};
inline constexpr prefs::StringField<60> Pref15908{15908};
inline constexpr prefs::StringField<60> Pref15969{15969};
inline constexpr prefs::StringField<60> Pref16030{16030};
inline constexpr prefs::ByteField Pref16091{16091};
inline constexpr prefs::ByteField Pref16092{16092};
inline constexpr prefs::RealField Pref16093{16093};
inline constexpr prefs::ByteField Pref16099{16099};
inline constexpr prefs::ByteField Pref16100{16100};
inline constexpr prefs::RealField CheckMarkMinimum{16101};
inline constexpr prefs::SmallIntField FabricDialogPage{16107};
inline constexpr prefs::SmallIntField FlawCount{16109};
inline constexpr prefs::BytesField<PrefDefaultSize - 16111> FlawTable{16111};
// 16511..46507 free for growth
inline constexpr prefs::SmallIntField Pref46508{46508};
inline constexpr prefs::ByteField Pref46510{46510};

// ---- Document kinds: the default extension and the last path (the current document) of
// each of the 20 kinds. Kinds 18 and 19 hold 67 and 74 characters: longer texts would run
// over the fields that follow them.
constexpr int DocKindCount = 20;
constexpr prefs::StringSlot DocExtensionSlot(int k) {
  if (k <= 5) return {261 + 80 * k, 79};
  if (k <= 15) return {779 + 80 * (k - 6), 79};
  if (k == 16) return {1705, 79};
  if (k == 17) return {1840, 79};
  if (k == 18) return {1930, 67};
  return {2011, 74};
}
constexpr prefs::StringSlot DocPathSlot(int k) {
  return {4681 + 256 * k, 255};
}
inline constexpr prefs::StringField<255> NestFileName{4681 + 256 * 2};
inline constexpr prefs::StringField<255> FabricFileName{4681 + 256 * 4};

// ---- Pens 1..20: offsets between pen and blade (mm) and a name.
constexpr int MaxPens = 20;
constexpr prefs::RealField PenXOffset(int i) {
  return {2209 + 123 * (i - 1)};
}
constexpr prefs::RealField PenYOffset(int i) {
  return {2209 + 123 * (i - 1) + 6};
}
constexpr prefs::StringField<50> PenName(int i) {
  return {2209 + 123 * (i - 1) + 12};
}

// ---- The accuracy log. 49 entries fit before the fields at 15043; the controller keeps
// no more than that.
constexpr int MaxAccuracyEntries = 49;
struct AccuracyEntry {
  int32_t xError = 0;
  int32_t yError = 0;
  int32_t bladeError = 0;
  double time = 0;
  double runningLength = 0;
  int32_t checkCount = 0;
};
AccuracyEntry GetAccuracyEntry(int i);
void SetAccuracyEntry(int i, const AccuracyEntry& e);

// ---- The program's version, as the record stores it after each load.
constexpr int32_t ProgramVersion = 1153;
extern const char* const ProgramVersionText; // "1153"
extern const char* const ProgramVersionDate; // "22nd May 2018"
// What the platform fields (10384, 10614) record on this system; the Windows builds wrote
// their platform ids 0 to 3 there.
constexpr int32_t LinuxPlatformId = 4;

// ---- The data folder: the folder current at start, or the fixed folder "quintarw" in the
// user's home when the option "always use preferences in c:\quintarw" is on and the folder
// exists. The option lives in a small file of its own (FixedFolderOptionFile), since it
// decides where the record is read from: "0" switches it off, anything else or no file
// leaves it on.
const std::string& DataFolder();
// At start: the current folder becomes the data folder, or the fixed one (above).
void InitDataFolder();
// Before each read and write of the preferences: the fixed folder takes over when the
// option is on and the folder exists.
void SelectDataFolder();
std::string FixedDataFolder();
std::string FixedFolderOptionFile();
bool UseFixedDataFolder();
// Writes the option file; false when it could not be written.
bool SetUseFixedDataFolder(bool on);
// Tests: `folder` becomes the data folder and `home` stands for the user's home (the fixed
// folder and the option file lie under it). Empty strings put the real ones back.
void SetDataFolderForTest(const std::string& folder, const std::string& home);

// ---- The record's routines.
void DefaultColors();
void DefaultPrefs();
bool ReadWritePrefsFile(bool read);
void CheckPrefs();
// Run right after CheckPrefs by the start-up: once per new version, the display colours.
void NewVersionColourReset();
void SkewAdjustTableLength(bool subtract);
void PackOptions();
void UnpackOptions();
uint32_t AvoidMidGrey(uint32_t colour);
bool IsCutter();
bool IsHotKnife();
void ReadWritePrefsBlock();
// The 16 "ColorA=" .. "ColorP=" entries of a colour dialog's custom colours.
void SetCustomColors(std::vector<std::string>& list);
// The start-up after DefaultPrefs and the program-wide state: the preferences file, the
// joins and fabric files, the checks, the colour reset and the skew correction.
void ReadStartupSettings();
