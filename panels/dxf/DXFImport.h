#pragma once
// The DXF import as the nest's Open and Add reach it: read the drawing, let the user choose
// its layers and settings, drop and mark curves by layer, convert inches and separate the
// curves into panels appended to NestList.
#include <functional>
#include <string>
#include <string_view>

#include "core/Curves.h"
#include "core/PrefImport.h"
#include "panels/RWPanel.h"

// The dialogs between reading a drawing and separating it.
struct DXFImportDialogs {
  // Shows the layer preview, then the DXF preferences (again after "View Layers"); the
  // drawing is `drawing` (line curves in drawing units, each with its layer-index list),
  // the layers in DXFLayers and the recommended units in DXFRecommendedUnits; the
  // preferences dialog sets DXFUnits. False discards the import. Not called for the later
  // files of a batch after "OK to All".
  std::function<bool(const std::string& fileName, bool batch, Curve* drawing)> choose;
  // The preview's visibility test of one curve, by its layer-index list. The curves are
  // looked at on all threads: it only reads what `prepare` built.
  std::function<bool(const Curve* curve, bool& cut, bool& selected)> visible;
  // Builds the layer visibility table `visible` reads, once, before the curves are looked at.
  std::function<void()> prepare = nullptr;
};
// Installs the dialogs and returns the ones installed before. An empty member takes the
// default: nothing is asked, every curve is shown and none is marked for cutting.
DXFImportDialogs SetDXFImportDialogs(DXFImportDialogs dialogs);

// A drawing file's bytes, read whole into memory of their own that large pages back where
// the system allows: a large drawing is tens of megabytes.
class DXFFileText {
public:
  DXFFileText() = default;
  DXFFileText(const DXFFileText&) = delete;
  DXFFileText& operator=(const DXFFileText&) = delete;
  ~DXFFileText();
  std::string_view view() const { return {data_, size_}; }
  // Room for `bytes`; what was held is dropped.
  char* Reserve(size_t bytes);
  void SetSize(size_t bytes) { size_ = bytes; }
  // Gives the room back; the text is empty after it.
  void Release();

private:
  char* data_ = nullptr;
  size_t size_ = 0;
  size_t room_ = 0;
};
// Reads the whole file; 0, or the I/O result code of the failure.
int ReadDXFFileText(const std::string& path, DXFFileText& text);

// Imports the drawing; false when nothing was imported (refused, empty, cancelled, the file
// could not be read, or out of memory: panels/import/ImportMemory.h).
bool ReadDXFFile(const std::string& path, bool batch);
// The same over a drawing already in memory; `path` names the file in messages and panels.
bool ReadDXFDrawing(std::string_view text, const std::string& path, bool batch);
// The entry point of the import dispatch.
bool ImportDXF(const ImportRequest& request);
