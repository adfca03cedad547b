// The Patches window's controls as the spinnaker has them: the window is the shared form
// (design/patches/PatchForms.h); these are the spinnaker's versions of its routines.
#include "core/UnitEditsForms.h"
#include "design/GL.h"
#include "design/patches/PatchForms.h"
#include "design/patches/PatchWindow.h"
#include "layout/DesignPanel.h"
#include "sail/ProgramVariants.h"
#include "spinnaker/SpinPatches.h"

bool SpinRunPatchDia() {
  PatchWindow.bothHalves = true;
  // The sail's white lines show on the design window's own background, as in the window.
  PatchWindow.background = GetBackgroundColor();
  const bool ok = RunPatchWindow([] {
    // Only the clew and the head are offered.
    PatchRec* rec = PatchWindow.current;
    if (rec && (rec->corner == ClewCorner || rec->corner == HeadCorner)) return;
    PatchWindow.current = Patches.Clew();
    SetCurrentPatch();
  });
  // Whatever the records hold now (restored on Cancel) is tied and marked again.
  DeletePanelMarks(11);
  DeletePanelMarks(10);
  ConstrainPatches();
  MarkAllPatchPlies();
  return ok;
}

void SpinShowPatchValues() {
  TPatchDia& f = PatchDiaForm();
  PatchRec* rec = PatchWindow.current;
  if (!rec) return;
  f.ShowPatchValues();
  f.SetOrientationItems({"leech", "other"});
  f.Orientate->setCurrentIndex(rec->orientation == OrientLeech ? 0 : 1);
  if (rec->corner == HeadCorner) f.LabelFoot->setText("radius");
}

void SpinShowPatchControls() {
  TPatchDia& f = PatchDiaForm();
  f.ShowPatchControls();
  const PatchRec* rec = PatchWindow.current;
  if (!rec || rec->corner != HeadCorner) return;
  // The head's second length, shape and cloth direction follow from its first length.
  for (QWidget* w :
       std::initializer_list<QWidget*>{f.LabelLeech, f.EditLeech, f.CheckCurved, f.LabelOrientate,
                                       f.Orientate, f.LabelControl, f.Control})
    w->setVisible(false);
}

void SpinSyncPatchFootEdit(bool show, bool& untouched, bool& valid) {
  TPatchDia& f = PatchDiaForm();
  PatchRec* rec = PatchWindow.current;
  if (!rec) return;
  if (rec->corner != ClewCorner) return f.SyncFootEdit(show, untouched, valid);
  // The clew's first length against the whole foot over both halves: the length shown is
  // the same, a percentage is of the whole foot.
  const double foot = 2 * PatchWindow.firstLength;
  double half = rec->firstSize / 2;
  SyncFractionEdit(&f, f.EditFoot, show, untouched, valid, half, foot, foot, 1);
  rec->firstSize = 2 * half;
}

void SpinPatchDiaOrientateChange(int32_t item) {
  PatchDiaForm().OrientationChosen(item == 0 ? OrientLeech : OrientOther);
}
