#pragma once
// The pattern window's modal dialogs: one split line, one region's fill, the two default
// seam widths and the pattern preferences. Each previews on the live records and puts them
// back on Cancel.
struct PatternRegion;

// For the split line the holder carries; false when the holder has no parent.
bool RunInterfaceDialog(PatternRegion* holder);
// False when the region has no pattern record.
bool RunRegionDialog(PatternRegion* region);
bool RunSeamsDialog();
bool RunPatternPreferences();
