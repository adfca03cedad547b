#pragma once
// The file dialogs of the nesting window and the plot outputs, one form per dialog name,
// created on first use and kept (the form file, NestFileDialogForm); with the comment
// windows beside them and the placing of the message box.
#include <functional>
#include <string>
#include <vector>

struct NestFileDialog {
  std::string name; // "OpenDialog1", "SaveDialog1", "SaveDialog2"
  std::string title;
  std::string filter;  // "Quintar (*.PLT)|*.PLT|...": a caption and a pattern each
  int filterIndex = 1; // from 1; on OK the filter chosen
  std::string defaultExt;
  std::string initialDir;         // empty: the folder of fileName
  std::string fileName;           // proposed; while open the current file; on OK the first chosen
  std::vector<std::string> files; // on OK every file chosen, in order
  bool save = false;
  bool multiSelect = false;
  bool mustExist = false;
  bool overwritePrompt = false;
  // Events while the dialog is up.
  std::function<void(NestFileDialog&)> onShow;
  std::function<void(NestFileDialog&)> onTypeChange;
  std::function<void(NestFileDialog&)> onSelectionChange;
  std::function<void(NestFileDialog&)> onClose;
};
// True on OK.
bool RunNestFileDialog(NestFileDialog& dialog);

// The comment windows beside the file dialogs (TOpenMem and TSaveMemo).
void ShowOpenComment(bool visible);
// The selected file's comment, read as a file of `kind` (the nest dialogs' ".PLT", the
// design files' own kinds); an edited one is written back first.
void OpenCommentSelect(const std::string& path, const std::string& kind = ".PLT");
// Writes a pending edit back and closes the window.
void CloseOpenComment(const std::string& kind = ".PLT");
void ShowSaveComment(const std::string& memoText);
// The memo's text (CR LF line breaks); the window closes.
std::string CloseSaveComment();

// The message box is placed afresh at the mouse by its next show.
void ResetMessagePlacement();
