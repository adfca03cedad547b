#pragma once
// The pattern file (".PTN"): the user's part of a pattern (the region tree with its interface
// ends, divide seams and seam sides, the fill of each region, the region colours, the two
// seam widths and the comment) on the open binary file. Everything derived is rebuilt from
// the cross-cut panels after a read.
#include <string>

constexpr int PatternFileVersion = 1;
constexpr int PatternFileSections = 4;
// The highest sequence a file may give a record; higher ones are read as this.
constexpr int32_t MaxPatternSequence = 100;

// Writes the pattern to BinFile; false when a write failed.
bool WritePattern();
// Reads a pattern from BinFile in place of the old regions. A file that breaks off, holds a
// marker other than 0 or 1, a fabric width that would not advance, or child references that
// do not make a tree (each region the child of at most one region that comes before it) is
// refused with "Unable to read pattern" and leaves no regions.
bool ReadPattern();
// The same in the direction of FileReading, for a file that holds a pattern among other
// sections; and whether there is a pattern to write.
bool ReadWritePattern();
bool PatternExists();
