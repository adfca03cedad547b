// The shared routines that a design program other than the sail program replaces by a
// version of its own, with the group of the variants table each belongs to, its signature
// and the programs that have a version. Included only by ProgramVariants.h and
// ProgramVariants.cpp, with the four group macros defined.
//
// LOFT_ENGINE, LOFT_DRAWING, LOFT_REPORTS, LOFT_NEST (name, signature, programs)

// Panel construction: fitting, rows, finishing, seam lines. The fit state of the layout run
// is handed to every routine that reads or sets it.
LOFT_ENGINE(OrientByRightEnd, void(const FitState&), VariantCorvell)
LOFT_ENGINE(DesiredAngle, void(Point2D&), VariantCorvell)
LOFT_ENGINE(PlaceFlatPanel, void(const FitState&), VariantCorvell)
LOFT_ENGINE(MoveluffPoint, void(const FitState&, int16_t&),
            VariantCorvell | VariantDorava | VariantZera)
LOFT_ENGINE(MoveleechPoint, void(const FitState&, int16_t&),
            VariantCorvell | VariantDorava | VariantZera)
LOFT_ENGINE(FitPanelPass, void(FitState&, SplineRec*, uint8_t&, double&, double),
            VariantCorvell | VariantDorava | VariantZera)
LOFT_ENGINE(FitPanelLoop, void(FitState&, SplineRec*, uint8_t&),
            VariantCorvell | VariantDorava | VariantZera)
// The tent program finishes with the dorava's version.
LOFT_ENGINE(FinishPanel, void(const FitState&, Panel3D*&),
            VariantCorvell | VariantDorava | VariantZera)
// (fit state, A, B, shape, list, orientation, kind, count)
LOFT_ENGINE(SeamLineBetween,
            void(FitState&, const SurfacePoint&, const SurfacePoint&, SplineRec*, DataPointList&,
                 uint8_t, uint8_t, int32_t),
            VariantCorvell | VariantZera)
LOFT_ENGINE(getTwoTopPts, void(Panel3D*), VariantCorvell)
LOFT_ENGINE(getTopPts, void(Panel3D*), VariantCorvell)
LOFT_ENGINE(HeadBottomRow, void(), VariantCorvell | VariantDorava)
LOFT_ENGINE(SpaceTopRowEvenly, void(bool), VariantZera)
LOFT_ENGINE(SetTopRowToPoint, void(double, double), VariantZera)
LOFT_ENGINE(VerticalTopRow, void(double, double, double), VariantZera)
LOFT_ENGINE(ParallelTopRow, void(), VariantZera)
LOFT_ENGINE(RadialTopRow, void(const SurfacePoint&, const SurfacePoint&), VariantZera)
LOFT_ENGINE(RemoveInflexions, void(Panel3D*), VariantCorvell)
// Layout passes and their dialogs.
LOFT_ENGINE(MakeClewSubGroup, void(int32_t), VariantCorvell)
LOFT_ENGINE(VertMidGroupPass, bool(InterfaceCurve*, InterfaceCurve*), VariantCorvell | VariantZera)
LOFT_ENGINE(getTwistseam, void(uint8_t, uint8_t), VariantDorava)
LOFT_ENGINE(ShowTwistSeams,
            bool(int32_t, int32_t, const SurfacePoint&, const SurfacePoint&, double, double),
            VariantDorava)
LOFT_ENGINE(SelectPanelLayout, bool(), VariantZera)
LOFT_ENGINE(RunPanelPrefDia, bool(), VariantCorvell)
LOFT_ENGINE(EditTurnovers, bool(), VariantCorvell | VariantDorava | VariantZera)
LOFT_ENGINE(EditOffsetPrefs, bool(bool), VariantCorvell)
LOFT_ENGINE(ShowVertMidControls, void(), VariantZera)
LOFT_ENGINE(CopyToSecondSide, void(), VariantZera)
LOFT_ENGINE(EditVertMid,
            bool(PanelGroupRec*, InterfaceCurve*, InterfaceCurve*, EdgeDivisionTable*,
                 EdgeDivisionTable*),
            VariantZera)
// Reinforcement patches: which corners carry them, their geometry and marks, the dialog.
LOFT_ENGINE(GetPatchDirection, void(PatchRec*, double&, double&, uint8_t&), VariantCorvell)
LOFT_ENGINE(GetPlyLines, void(PatchRec*, DataPointList&, DataPointList&, double), VariantCorvell)
LOFT_ENGINE(MakeHeadPatchPly,
            void(const SurfacePoint&, const SurfacePoint&, bool, bool, PatchPlyContext*),
            VariantCorvell)
LOFT_ENGINE(MarkPatchPly, void(PatchRec*, int32_t), VariantCorvell)
LOFT_ENGINE(MarkPatchPlies, void(PatchRec*), VariantCorvell)
LOFT_ENGINE(MarkAllPatchPlies, void(), VariantCorvell)
LOFT_ENGINE(FindPatchCorner, int32_t(ViewRec*, IntPoint), VariantCorvell)
LOFT_ENGINE(RunPatchDia, bool(), VariantCorvell)
LOFT_ENGINE(ShowPatchValues, void(), VariantCorvell)
LOFT_ENGINE(ConstrainPatches, void(), VariantCorvell)
LOFT_ENGINE(ShowPatchControls, void(), VariantCorvell)
LOFT_ENGINE(SyncPatchFootEdit, bool(bool), VariantCorvell)
// The patch dialog's events whose behaviour differs (its orientation list, its picture).
LOFT_ENGINE(PatchDiaOrientateChange, void(int32_t), VariantCorvell)
LOFT_ENGINE(PatchDiaShape2MouseDown, void(IntPoint), VariantCorvell)

// Drawing of panels, interfaces, offsets and patches.
LOFT_DRAWING(drawpanel, void(ViewRec*, Panel3D*, uint32_t),
             VariantCorvell | VariantDorava | VariantZera)
LOFT_DRAWING(DrawPanelInView, void(ViewRec*, Panel3D*, uint32_t), VariantCorvell)
LOFT_DRAWING(DrawPanelNumber, void(ViewRec*, Panel3D*, uint32_t), VariantCorvell)
LOFT_DRAWING(DrawDataCurve, void(ViewRec*, bool, const DataPointList&), VariantCorvell)
LOFT_DRAWING(DrawInterfaces, void(ViewRec*), VariantCorvell)
LOFT_DRAWING(FillPanel, void(ViewRec*, Panel3D*, IntPolygon*&, uint32_t), VariantCorvell)
LOFT_DRAWING(GetPanelOffsets, void(Panel3D*, PanelOffsetTable*, int32_t, int32_t), VariantCorvell)
LOFT_DRAWING(LocatePointsInPanel, bool(Panel3D*, PanelLineItems*), VariantCorvell)
LOFT_DRAWING(DrawPanelOffsetOutline, void(Panel3D*), VariantCorvell | VariantZera)
LOFT_DRAWING(ShowPanelOffsetValues, void(), VariantCorvell)
LOFT_DRAWING(DrawFanPlyOutline,
             void(ViewRec*, PatchRec*, int32_t, const DataPointList&, const DataPointList&),
             VariantCorvell)
LOFT_DRAWING(DrawPatchPly,
             void(ViewRec*, PatchRec*, int32_t, const DataPointList&, const DataPointList&, bool),
             VariantCorvell)
LOFT_DRAWING(DrawAllPatches, void(ViewRec*), VariantCorvell)
LOFT_DRAWING(DrawPatchControlMarks, void(), VariantCorvell)
LOFT_DRAWING(DrawPatchControlLine, void(), VariantCorvell)
LOFT_DRAWING(DrawPatchSketch, void(), VariantCorvell)

// The printed reports.
LOFT_REPORTS(FillDimensionsReport, void(double), VariantCorvell)
LOFT_REPORTS(FillOffsetsReport, void(), VariantDorava)
LOFT_REPORTS(PrintPanelOffsets, void(uint8_t&, Panel3D*), VariantCorvell)
LOFT_REPORTS(PrintRowOffsets, void(OffsetBlock*), VariantCorvell)
LOFT_REPORTS(PrintBattenOffsets, void(OffsetBlock*), VariantCorvell)
LOFT_REPORTS(PrintTurnoverLine, void(), VariantCorvell)

// The designed panels into the nest, and the panel colours dialog.
LOFT_NEST(AskGenerateNesting, bool(bool, uint8_t&, uint8_t&, uint8_t&, uint8_t&),
          VariantCorvell | VariantDorava)
LOFT_NEST(MakeNestList, void(bool, bool, uint8_t), VariantCorvell | VariantDorava)
LOFT_NEST(Routine, bool(int32_t, IntPoint, uint32_t&), VariantCorvell)
LOFT_NEST(ColourDiaShape1MouseMove, void(IntPoint), VariantCorvell)
