#pragma once
// The preference record's document kinds (default extension and last path of each), the further
// paths, and the stamps of version, platform and time.
#include <cstdint>

#include "core/PrefRecord.h"

// Stamped by the nesting and design windows when they close.
inline constexpr prefs::DoubleField LastSavedTime{9875};
inline constexpr prefs::LongField PlatformAtLoad{10384};
inline constexpr prefs::StringField<20> VersionText{10388};
inline constexpr prefs::DoubleField CreatedTime{10606};
inline constexpr prefs::LongField PlatformAtSave{10614};
inline constexpr prefs::StringField<255> NestExportPath{13145};
inline constexpr prefs::LongField VersionSeen{15046};
inline constexpr prefs::LongField VersionWarnings{15050};
inline constexpr prefs::StringField<255> FibreLayoutPath{15067};
inline constexpr prefs::StringField<255> BoatCoverPath{15365};
inline constexpr prefs::StringField<20> VersionDate{15641};

// ---- Document kinds: the default extension and the last path (the current document) of
// each of the 20 kinds. Kinds 18 and 19 hold 67 and 74 characters: longer texts would run
// over the fields that follow them.
// The extension slots take 261..740, 779..1578, 1705..1784, 1840..1919, 1930..1997 and
// 2011..2085, the path slots 4681..9800.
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

// ---- The program's version, as the record stores it after each load.
constexpr int32_t ProgramVersion = 1153;
extern const char* const ProgramVersionText; // "1153"
extern const char* const ProgramVersionDate; // "22nd May 2018"
// What the platform fields (10384, 10614) record on this system; the Windows builds wrote
// their platform ids 0 to 3 there.
constexpr int32_t LinuxPlatformId = 4;
