#pragma once
// The spinnaker design window's design document (.SPN): reading a chosen file into the
// window, writing the spinnaker under its path, the new spinnaker and what the window shows
// after each. The file dialogs and the save question are the design window's, written once
// for every document; these are the spinnaker's own steps in them.
#include <string>

struct DesignDocument;

extern const char* const SpinOpenFilter; // "spinnakers (*.SPN)|*.SPN"
extern const char* const SpinSaveFilter; // "spinnaker (*.SPN)|*.SPN"
// The preference record's last-path slot of the spinnaker's file.
constexpr int SpinPathKind = 1;

// The document as the window's File commands take it; its path is the model's file name,
// kept in the last-path slot as each file is opened or saved.
DesignDocument SpinDesignDocument();
// The path's file read into the spinnaker with the window's drawing held meanwhile and the
// panels erased. A read that fails leaves a new default spinnaker captioned "untitled".
bool ReadSpinFile(const std::string& path);
// The window after a spinnaker was read: the rotation bars from its view rotation, the
// patches kept or not, the view rebuilt, the caption and the picture.
void SpinOpened(const std::string& path);
// The spinnaker written whole under the path; false when the file could not be created or
// any field failed, so that the spinnaker stays modified and its save question unanswered.
bool WriteSpinFile(const std::string& path);
// A new default spinnaker, fitted and shown: the first design at show when nothing was
// opened, with the caption `caption` (the window's prefix before it).
void ShowDefaultSpinnaker();
// The panel layout (.SCN) as the window's Panel commands take it: a layout read whole is
// built again with the code it holds.
constexpr int SpinLayoutPathKind = 15;
DesignDocument SpinLayoutDocument();
// File > New after its save question: the default spinnaker fitted, the caption "untitled"
// set without the window's prefix; Rescale stays offered.
void NewSpinDesign();
