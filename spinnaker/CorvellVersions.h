#pragma once
// The spinnaker program's versions in its set of the variants table (sail/ProgramVariants.h).
// Its start-up fills the sail's set first (design/SailVersions.h) and puts these in their
// place, before any window exists.
struct ProgramVariants;

// The layout engine's panel construction as the spinnaker lays it (spinnaker/SpinPanels.h),
// the drawing of its half panels with their mirror images (spinnaker/SpinPanelDrawing.h), and
// its layout options and passes (spinnaker/SpinLayoutOptions.h).
void FillCorvellLayoutVersions(ProgramVariants& set);
// Its printed reports (spinnaker/SpinReports.h).
void FillCorvellReportVersions(ProgramVariants& set);
// Its patches (spinnaker/SpinPatches.h), its nest with the mirrored copies and its panel
// colours' worker (spinnaker/SpinNest.h), in place of the sail's.
void FillCorvellDesignVersions(ProgramVariants& set);
