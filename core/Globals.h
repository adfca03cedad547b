#pragma once
// Program-wide state that every subsystem reads and writes, and the small helpers that go
// with it: version text, rectangles, region colours, colour shading, short texts, numbers.
#include <atomic>
#include <cstdint>
#include <string>

#include "core/maths.h"

// The program's version as the about boxes and problem reports show it.
std::string GetVersionString();
std::string GetVersionDate();

// Radians per degree, set at start.
extern double DegreeFactor;
extern const Point2D ZeroPoint;

// Masks every floating-point exception, so divisions by zero give infinities; the start of
// every program runs it before anything else.
void SetFloatingPointControl();
void InitGlobals();

// The 3-D light direction set from two angles in degrees.
extern float LightDirection[3];
void CalcLightDirection(double a, double b);

// One record per kind of open document.
struct DocStatus {
  uint8_t importing = 0;
  uint8_t modified = 0;
  uint8_t untitled = 0;
  uint16_t reserved = 0; // always written as 0
};
void ClearDocStatus(DocStatus& status);

// Integer rectangles; edges belong to the rectangle.
struct IntRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
};
struct IntPoint {
  int x = 0;
  int y = 0;
};
extern const IntRect EmptyRect;

bool PointInRect(const IntPoint& p, const IntRect& r);
bool RectEquals(const IntRect& r, const IntRect& other);
void MoveRect(IntRect& r, int dx, int dy);
void ShrinkRect(IntRect& r, int d);
bool RectsOverlap(const IntRect& a, const IntRect& b);
void ExtendRectToPoint(const IntPoint& p, IntRect& r);
bool IntersectRectWith(const IntRect& a, IntRect& b);
void UnionRectWith(const IntRect& a, IntRect& b);
void RectOfPoints(const IntPoint& p, const IntPoint& q, IntRect& r);
int PointCoord(const IntPoint& p, int index);

// Memory.
template <class T> void DisposePtr(T*& p) {
  delete p;
  p = nullptr;
}
void* CopyToNewPtr(const void* block, size_t size); // frees with FreeBlock
void FreeBlock(void*& block);
void MoveBytes(const void* source, void* destination, size_t count);
// Out of memory (see core/Errors.h). On a worker it throws std::bad_alloc for the loop's
// caller; on the main thread it shows the message and ends the program, unless an operation
// that gives back what it made is running (OutOfRamRecoverable): then it throws as well.
[[noreturn]] void OutOfRam();
// While one lives on the main thread, OutOfRam throws std::bad_alloc there instead of
// ending the program; the operation that made it catches the failure, gives back what it
// made and tells the user once (ReportOutOfRam). The imports run under one.
class OutOfRamRecoverable {
public:
  OutOfRamRecoverable();
  ~OutOfRamRecoverable();
  OutOfRamRecoverable(const OutOfRamRecoverable&) = delete;
  OutOfRamRecoverable& operator=(const OutOfRamRecoverable&) = delete;
};
// The out-of-memory message: "Sorry - Out of RAM Memory".
void ReportOutOfRam();

// Hands the pages of freed memory back to the system. The heap keeps what a large
// operation freed in the arenas of the threads that allocated it; called when a large
// import or list has been released, so its memory leaves the process with it.
void GiveBackFreedMemory();
[[noreturn]] void NoMemory();

// Region colours: one colour per region (panel group) of a layout or pattern.
struct RegionColorBlock {
  int32_t count = 0;
  uint16_t blockSize = 0; // 6 + 4 count
  uint32_t* colors = nullptr;
};
constexpr uint32_t RegionDefaultColor = 0x008000;
RegionColorBlock* NewRegionColor(int32_t n);
void DisposeRegionColor(RegionColorBlock*& block);
// The block's file form. Reading replaces the block (a count of 0 or less leaves none); a
// file with more colours than a block holds is read past them.
void ReadWriteRegionColors(RegionColorBlock*& block);

// Colours are 32-bit values with red in the low byte.
uint32_t ShadeColor(uint32_t colour, bool grey, int step);
uint32_t ContrastColor(uint32_t colour, bool mono);

// Short texts of up to 255 characters.
std::string AddLineFeeds(const std::string& text);
std::string StripLineFeeds(const std::string& longText);
// Numbers always with a decimal point, whatever the locale. StrToReal takes the first 99
// characters and is true only when all of them make the number; otherwise value is kept.
bool StrToReal(const std::string& text, double& value);
// Fixed notation; small values get more decimals so that they do not show as 0.
std::string RealToStr(int decimals, double x);

// The job state word of plot and machine runs (the first error code): 0 running or idle, 1 the
// plot list ran out of memory, 2 stopped. The plot thread, the communication thread and the
// main thread all read and write it while a job runs, so it is reached only through these.
uint16_t JobStateWord();
void SetJobStateWord(uint16_t value);
// Stores the code only while the word is 0 (the first one wins, whichever thread it comes
// from); returns the code.
int SetFirstError(int code);
// Called after every change of the word, so that a thread waiting for work notices a stop at
// once (the communication thread's queue wait).
void SetJobStateListener(void (*listener)());
bool AlwaysFalse();

// Set by the plot window's Stop; read by the communication thread and the homing loops.
extern std::atomic<uint8_t> OperatorStopRequest;
