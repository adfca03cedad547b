#pragma once
// The preference record's routines: its defaults, the preferences file with its backup,
// the validation after loading, the skew correction, the record inside another file, and
// the data folder the file lives in. The record and its fields: core/PrefRecord.h.
#include <functional>
#include <string>
#include <vector>

#include "core/PrefRecord.h"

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
// A settings dialog whose OK is written to its file: `run` shows the dialog and stores what
// was entered (false on Cancel), `save` writes the file (the preferences unless told). A save
// that failed has said why, and the dialog comes back with what was entered until the save
// succeeds or the dialog is cancelled. True once saved.
bool RunUntilSaved(const std::function<bool()>& run, bool (*save)(bool) = ReadWritePrefsFile);
void CheckPrefs();
// Run right after CheckPrefs by the start-up: once per new version, the display colours.
void NewVersionColourReset();
void SkewAdjustTableLength(bool subtract);
uint32_t AvoidMidGrey(uint32_t colour);
void ReadWritePrefsBlock();
// The paths of this installation's files that the preference record holds: the last path of
// every document kind (the fabric file's among them) and the further paths, in a fixed order.
std::vector<std::string> InstallationPaths();
// Puts back what InstallationPaths gave. A problem report carries another installation's
// record and fabric block: their paths name that installation's files, and a save made after
// reading a report (the fabric settings' above all, which no dialog asks about) must never
// write to a file the report chose.
void RestoreInstallationPaths(const std::vector<std::string>& paths);
// The 16 "ColorA=" .. "ColorP=" entries of a colour dialog's custom colours.
void SetCustomColors(std::vector<std::string>& list);
// The start-up after DefaultPrefs and the program-wide state: the preferences file, the
// joins and fabric files, the checks, the colour reset and the skew correction.
void ReadStartupSettings();
