#include "panels/dxf/DXFImport.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "core/Filing.h"
#include "core/Globals.h"
#include "core/LoopMessages.h"
#include "core/Messages.h"
#include "core/Parallel.h"
#include "panels/dxf/DXFRead.h"
#include "panels/import/ImportMemory.h"
#include "panels/import/Separate.h"
#include "platform/files/RtlFile.h"

namespace {

DXFImportDialogs dialogs;

std::string FileNameOnly(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool Visible(const Curve* c, bool& cut) {
  cut = false;
  if (!dialogs.visible) return true;
  bool selected = false;
  return dialogs.visible(c, cut, selected);
}

// Drops the hidden curves of the drawing, marks those to be cut and frees the layer lists,
// which are not needed after. Whether a curve is shown and cut depends on the curve and its
// layers only, so once the layer visibility table is built the curves are looked at on all
// threads; `order` keeps those shown (and the list is linked again when some went). False
// when none is left.
bool ApplyVisibility(Curve*& list, std::vector<Curve*>& order) {
  if (dialogs.prepare && !order.empty()) dialogs.prepare();
  // 1 shown, 0 dropped (and freed), NotLooked until its turn.
  constexpr uint8_t NotLooked = 2;
  std::vector<uint8_t> keep(order.size(), NotLooked);
  auto look = [&](size_t i) {
    Curve* c = order[i];
    bool cut = false;
    if (!Visible(c, cut)) {
      keep[i] = 0;
      KillAltCurve(c);
      KillCurvePtr(c);
      return;
    }
    if (cut) {
      c->penStyle = PenCut;
      if (c->altCurve()) c->altCurve()->penStyle = PenCut;
    }
    KillLayerIndexList(c);
    keep[i] = 1;
  };
  LoopMessages said;
  try {
    parallel::For(order.size(), 1024, [&](size_t begin, size_t end) {
      said.Keep(begin, [&] {
        for (size_t i = begin; i < end; ++i)
          look(i);
      });
    });
  } catch (const std::bad_alloc&) {
    // The list still links the curves dropped so far: it is given back by the array.
    for (size_t i = 0; i < order.size(); ++i)
      if (keep[i] != 0) KillCurvePtr(order[i]);
    list = nullptr;
    order.clear();
    throw;
  }
  said.Show();
  if (std::find(keep.begin(), keep.end(), 0) != keep.end()) {
    KeepCurves(order, keep);
    LinkCurves(list, order);
  }
  return list != nullptr;
}

// A discarded import gives the drawing's curves back as they were read, and the units as
// the user had them.
void DiscardImport(Curve*& curves, uint8_t units) {
  RestoreAltCurves(curves);
  KillCurveList(curves);
  DXFUnits.set(units);
}

} // namespace

DXFImportDialogs SetDXFImportDialogs(DXFImportDialogs d) {
  DXFImportDialogs old = std::move(dialogs);
  dialogs = std::move(d);
  return old;
}

namespace {

bool ReadCurves(std::string_view text, const std::string& path, bool batch, DXFFileText* owned,
                HeldCurves& curves, uint8_t units);

// `owned`, when given, holds the text: it is given back once the curves are read, before
// the separation lays out its tables.
bool ReadDrawing(std::string_view text, const std::string& path, bool batch, DXFFileText* owned) {
  if (ImportCancelToAll) return false;
  uint8_t units = DXFUnits.get();
  // The drawing's curves from the reading to the separation; freed if the import gives up.
  HeldCurves curves;
  try {
    return ReadCurves(text, path, batch, owned, curves, units);
  } catch (const std::bad_alloc&) {
    // Out of memory: the units as the user had them, no layers kept.
    DXFUnits.set(units);
    ClearDXFLayers();
    throw;
  }
}

bool ReadCurves(std::string_view text, const std::string& path, bool batch, DXFFileText* owned,
                HeldCurves& curves, uint8_t units) {
  // Joined when the import returns; a small drawing is read on this thread alone.
  parallel::Team workers(text.size() >= parallel::MinSharedDXFBytes);
  std::string name = FileNameOnly(path);
  ClearDXFLayers();
  DXFReadProblem = false;
  DXFRecommendedUnits = -1;
  DXFUnits.set(0);

  std::string_view first = text.substr(0, text.find_first_of("\r\n"));
  std::string head(first.substr(0, 14));
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (head == "AUTOCAD BINARY") {
    ShowMsg("Sorry - This is a \"Binary\" DXF file, it needs to be an \"ASCII\" DXF file");
    DXFUnits.set(units);
    return false;
  }

  // The curves go from step to step as the array of the list as well: each walk over a list
  // of millions costs more than the step itself.
  std::vector<Curve*> order;
  curves.list = ReadDXFCurves(text, &order);
  if (owned) {
    owned->Release();
    text = {};
  }
  CheckCurveOrder(curves.list, order, "ReadDXFCurves");
  DXFUnits.set(DXFRecommendedUnits == 0 || DXFRecommendedUnits == 1
                   ? static_cast<uint8_t>(DXFRecommendedUnits)
                   : units);
  if (!curves.list) {
    ShowMsg("no points found in " + name);
    DXFUnits.set(units);
    return false;
  }
  createAltCurveList(curves.list, &order);
  if (!ImportOkToAll && dialogs.choose && !dialogs.choose(name, batch, curves.list)) {
    DiscardImport(curves.list, units);
    return false;
  }
  CheckCurveOrder(curves.list, order, "the import's dialogs");

  if (!ApplyVisibility(curves.list, order)) {
    ShowMsg("no points left");
    return false;
  }

  ScaleCurveListIncludingAlt(curves.list, &order);
  SeparateSettings settings = ImportSeparateSettings(path);
  settings.combineLines = dxfUseSmoothAngle.get();
  SeparateResult made = SeparateCurves(curves.list, settings, &order);
  bool blue = made.bluePanelMade, redFound = made.selfOverlapFound;
  if (DXFReadProblem) ShowMsg("There was a problem reading some curves");
  if (blue && importSeparateShapes.get())
    ShowMsg("Some points were found outside panels.  Blue panel created");
  if (redFound) ShowMsg("Red panel(s) overlap themselves");
  if (dxfTextAsPanelName.get())
    for (Panel2D* p = NestList; p; p = p->next)
      TextToPanelName(p);
  return true;
}

} // namespace

bool ReadDXFDrawing(std::string_view text, const std::string& path, bool batch) {
  return RunImport([&] { return ReadDrawing(text, path, batch, nullptr); });
}

DXFFileText::~DXFFileText() {
  delete[] data_;
}

void DXFFileText::Release() {
  delete[] data_;
  data_ = nullptr;
  size_ = room_ = 0;
}

char* DXFFileText::Reserve(size_t bytes) {
  delete[] data_;
  // Left unwritten: the file's bytes are read straight into it.
  data_ = new (std::nothrow) char[bytes];
  room_ = data_ ? bytes : 0;
  size_ = 0;
  return data_;
}

int ReadDXFFileText(const std::string& path, DXFFileText& text) {
  text.SetSize(0);
  platform::RtlFile file(platform::RtlFile::Kind::Binary);
  file.Assign(path);
  file.Reset(platform::RtlFile::Access::ReadOnly);
  int code = platform::IOResult();
  if (code != 0) return code;
  int64_t size = file.FileSize();
  code = platform::IOResult();
  if (code == 0 && size > 0) {
    if (char* buffer = text.Reserve(static_cast<size_t>(size))) {
      size_t got = file.BlockRead(buffer, static_cast<size_t>(size));
      code = platform::IOResult();
      text.SetSize(got);
    } else {
      OutOfRam();
    }
  }
  file.Close();
  platform::IOResult();
  return code;
}

namespace {

bool ReadFile(const std::string& path, bool batch) {
  if (ImportCancelToAll) return false;
  DXFFileText text;
  int code = ReadDXFFileText(path, text);
  if (code != 0) {
    ShowMsg("Error " + std::to_string(code) + " : " + IOErrorText(code));
    return false;
  }
  const bool shared = text.view().size() >= parallel::MinSharedDXFBytes;
  bool read = ReadDrawing(text.view(), path, batch, &text);
  text.Release();
  // The tables of an import shared out were freed on the threads that made them: give their
  // pages back. A drawing read on the calling thread alone frees little, and trimming after
  // each of many small files cost more than their import.
  if (shared) GiveBackFreedMemory();
  return read;
}

} // namespace

bool ReadDXFFile(const std::string& path, bool batch) {
  return RunImport([&] { return ReadFile(path, batch); });
}

bool ImportDXF(const ImportRequest& request) {
  return ReadDXFFile(request.path, request.batch);
}
