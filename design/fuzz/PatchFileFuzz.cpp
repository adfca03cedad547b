// Any bytes as a patch file, through the read and, when it reads, the ply lines of every
// corner on a plain model and a write of the set again. Every message box is answered at once.

#include <cstdint>
#include <string>

#include "core/Filing.h"
#include "core/Panel2D.h"
#include "design/SailVersions.h"
#include "design/patches/PatchGeometry.h"
#include "design/patches/PatchOutline.h"
#include "design/patches/Patches.h"
#include "panels/Envelopes.h"
#include "platform/ui/Form.h"
#include "sail/DesignModel.h"
#include "sail/LayoutState.h"
#include "sail/ProgramVariants.h"
#include "sail/SailModel.h"
#include "testing/FuzzTarget.h"

namespace {
std::string path;
std::string outPath;

// The edges of the plain model, developed once: every input starts its corners from them
// as they were made, whatever the input before did to them.
struct PlainEdgeLines {
  DataPointList luff, leech, foot;
} plain;

void PlainEdges() {
  Layout.luffCurve.points = plain.luff;
  Layout.leechCurve.points = plain.leech;
  Layout.footCurve.points = plain.foot;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzztarget::Start(argc, argv, fuzztarget::Answer(platform::mrCancel));
  // The sail's versions of the shared routines, as the sail program's start-up installs them.
  ProgramVariants versions;
  FillSailVersions(versions);
  InstallProgramVariants(versions);
  NewDefaultSail();
  PrepareSailModel();
  GetSurfaceLine(20, 1, true, 0, 0, 0, 1, plain.luff);
  GetSurfaceLine(20, 1, true, 1, 0, 1, 1, plain.leech);
  GetSurfaceLine(20, 1, true, 0, 0, 1, 0, plain.foot);
  path = fuzztarget::ScratchFile("patchfuzz", ".PTC");
  outPath = fuzztarget::ScratchFile("patchfuzz-out", ".PTC");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztarget::WriteInput(path, data, size);
  FreePatches();
  if (OpenPatchFile(path)) {
    PlainEdges();
    // The sail stays as it is over the input, so its strips, head line and seam lines are
    // developed once for all the plies; each corner's ply lines and then its outlines, so
    // that the basis table of the corner's order is made once for both.
    PlyOutlineSession session;
    for (const auto& rec : Patches.records) {
      if (GetPatch12(rec.get(), true)) {
        PlyLine line;
        SetPlyBasis(rec.get(), 50);
        for (int k = 1; k <= rec->plyCount; ++k) {
          GetPlyLine(rec.get(), line, rec->plyScale[k]);
          Point2D p;
          for (int i = 0; i <= 50; ++i)
            GetPlyEnds(rec.get(), i, 50, p, line);
        }
      }
      // The outlines and fan pieces of every ply, as the nest step builds them.
      PlyOutline base;
      for (int k = 1; k <= rec->plyCount; ++k) {
        Panel2D* panel = NewPanel2D();
        PlyOutline made;
        double c = 0, s = 0;
        MakePatchPly(rec.get(), panel, k - 1, k > 1 ? &base : nullptr, nullptr, made, c, s,
                     rec->plyScale[k]);
        if (k == 1) base = made;
        KillPanelPtr(panel);
      }
    }
    SavePatchFile(outPath);
  }
  FileError = 0;
  // The patches read and the basis table kept for the next ply's order would otherwise
  // outlive the input.
  FreePatches();
  FreeBSplineBasis();
  fuzztarget::Settle();
  return 0;
}
