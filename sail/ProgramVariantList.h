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
// The clew's radial groups after its first: (interface below, with hollows, run-out
// allowance, luff outer and inner seam).
LOFT_ENGINE(MakeClewSubGroup, void(InterfaceCurve&, uint8_t, double, double, double),
            VariantCorvell)
// One group of a vertical-middle layout: (pass, subtype, upper and lower interface, edge
// points, upper and lower allowance, close at the luff, more groups follow).
LOFT_ENGINE(VertMidGroupPass,
            bool(int32_t, uint8_t, InterfaceCurve&, InterfaceCurve&,
                 const std::vector<SurfacePoint>*, double, double, uint8_t, bool&),
            VariantCorvell | VariantZera)
// The tent program lays its twist seams with the dorava's generator and window.
LOFT_ENGINE(getTwistseam, void(uint8_t, uint8_t), VariantDorava | VariantZera)
// The twist seams window on the seam list: (the edges' data, changed); true on OK.
LOFT_ENGINE(ShowTwistSeams, bool(const TwistDialogInput&, bool&), VariantDorava | VariantZera)
LOFT_ENGINE(SelectPanelLayout, bool(), VariantCorvell | VariantZera)
LOFT_ENGINE(RunPanelPrefDia, bool(), VariantCorvell)
LOFT_ENGINE(EditTurnovers, bool(), VariantCorvell | VariantDorava | VariantZera)
LOFT_ENGINE(EditOffsetPrefs, bool(bool), VariantCorvell)
LOFT_ENGINE(ShowVertMidControls, void(), VariantZera)
LOFT_ENGINE(CopyToSecondSide, void(PanelGroupRec&), VariantZera)
LOFT_ENGINE(EditVertMid,
            bool(PanelGroupRec*, InterfaceCurve*, InterfaceCurve*, EdgeDivisionTable*,
                 EdgeDivisionTable*),
            VariantZera)
// Reinforcement patches: which corners carry them, their geometry and marks, the dialog.
LOFT_ENGINE(GetPatchDirection, void(PatchRec*, double&, double&, uint8_t&), VariantCorvell)
LOFT_ENGINE(GetPlyLines, void(PatchRec*, DataPointList&, DataPointList&, double), VariantCorvell)
// The sides and head line of a ply at the head or gaff corner: (record, second edge, ply
// scale, cos and sin of the patch direction, outline).
LOFT_ENGINE(MakeHeadPatchPly, void(PatchRec*, InterfaceCurve&, double, double, double, PlyOutline&),
            VariantCorvell)
LOFT_ENGINE(MarkPatchPly, void(PatchRec*, int32_t), VariantCorvell)
LOFT_ENGINE(MarkPatchPlies, void(PatchRec*), VariantCorvell)
LOFT_ENGINE(MarkAllPatchPlies, void(), VariantCorvell)
LOFT_ENGINE(FindPatchCorner, int32_t(const ViewRec*, IntPoint), VariantCorvell)
LOFT_ENGINE(RunPatchDia, bool(), VariantCorvell)
LOFT_ENGINE(ShowPatchValues, void(), VariantCorvell)
LOFT_ENGINE(ConstrainPatches, void(), VariantCorvell)
LOFT_ENGINE(ShowPatchControls, void(), VariantCorvell)
// The first length's edit shown or read back: (show, untouched, valid).
LOFT_ENGINE(SyncPatchFootEdit, void(bool, bool&, bool&), VariantCorvell)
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
// The "Panel Offsets" window: a panel's outline into a view's display list (view, panel,
// offset scale, with its triangles); the panel at the scroll position with its offsets.
LOFT_DRAWING(DrawPanelOffsetOutline, void(ViewRec*, const Panel3D*, double, bool),
             VariantCorvell | VariantZera)
LOFT_DRAWING(ShowPanelOffsetValues, void(), VariantCorvell)
// The lines that draw ply n of a record in its flat frame: (record, ply, its outline with the
// boundary, lines) for a fan ply's pieces; (record, ply, lines) for any ply.
LOFT_DRAWING(DrawFanPlyOutline, void(PatchRec*, int32_t, PlyOutline&, std::vector<PatchDrawLine>&),
             VariantCorvell)
LOFT_DRAWING(DrawPatchPly, void(PatchRec*, int32_t, std::vector<PatchDrawLine>&), VariantCorvell)
// The Patches window's pictures: the control polygon and its markers in the flat patch
// view, the corner picker.
LOFT_DRAWING(DrawPatchControlMarks, void(platform::Canvas&, PatchRec*), VariantCorvell)
LOFT_DRAWING(DrawPatchControlLine, void(platform::Canvas&, PatchRec*), VariantCorvell)
LOFT_DRAWING(DrawPatchSketch, void(platform::Canvas&), VariantCorvell)

// The printed reports. The dimensions report: (mould area, tack, clew and head angle in
// degrees). The offsets report's lines: (the title, lines); one panel's block (the last
// kind, starting at 6, panel, lines); a row of it and its battens; the turnovers line. The
// tent program's offsets report is the dorava's.
LOFT_REPORTS(FillDimensionsReport, void(double, double, double, double), VariantCorvell)
LOFT_REPORTS(FillOffsetsReport, void(const std::string&, std::vector<std::string>&),
             VariantDorava | VariantZera)
LOFT_REPORTS(PrintPanelOffsets, void(uint8_t&, Panel3D*, std::vector<std::string>&), VariantCorvell)
LOFT_REPORTS(PrintRowOffsets, void(OffsetBlock*), VariantCorvell)
LOFT_REPORTS(PrintBattenOffsets, void(OffsetBlock*), VariantCorvell)
LOFT_REPORTS(PrintTurnoverLine, void(std::vector<std::string>&), VariantCorvell)

// The designed panels into the nest, and the panel colours dialog. The tent program sends
// its panels with the dorava's versions.
LOFT_NEST(AskGenerateNesting, bool(bool, uint8_t&, uint8_t&, uint8_t&, uint8_t&),
          VariantCorvell | VariantDorava | VariantZera)
LOFT_NEST(MakeNestList, void(bool, bool, uint8_t), VariantCorvell | VariantDorava | VariantZera)
LOFT_NEST(Routine, bool(int32_t, IntPoint, uint32_t&), VariantCorvell)
LOFT_NEST(ColourDiaShape1MouseMove, void(IntPoint), VariantCorvell)
