// The layer preview of a DXF drawing and the importers' pick list.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/MessagesForms.h"
#include "core/PrefDisplay.h"
#include "core/PrefImport.h"
#include "core/View.h"
#include "panels/dxf/DXFLayers.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasImage.h"
#include "platform/ui/Form.h"
#include "platform/ui/Text.h"

using platform::mrCancel;
using platform::mrNone;
using platform::mrOk;

namespace {

// Declared ahead because the frame keeps a pointer to its dialog; the frame's event handlers that
// call into the dialog are therefore defined only after the dialog's class.
class TlayerDXFPreviewDia;

// The drawing area: the preview's canvas, shown as it stands.
class TPreviewFrame : public QWidget {
public:
  explicit TPreviewFrame(TlayerDXFPreviewDia* owner);
  platform::Canvas canvas;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.drawImage(0, 0, platform::CanvasImage(canvas));
  }
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  TlayerDXFPreviewDia* owner_;
};

IntPoint PointOf(const QPoint& p) {
  return IntPoint{p.x(), p.y()};
}

// The DXF layer preview: the drawing by layer, where the layers to read and to cut are chosen.
class TlayerDXFPreviewDia : public platform::Form {
public:
  TlayerDXFPreviewDia() {
    setMinimumSize(780, 350);
    resize(780, 560);
    move(10, 100);
    setSizeGripEnabled(true);
    auto* all = new QVBoxLayout(this);

    auto* menu = new QMenuBar(this);
    QMenu* view = menu->addMenu("View");
    zoom = view->addAction("zoom");
    zoom->setObjectName("zoom");
    zoom->setShortcut(QKeySequence(Qt::Key_F4));
    unzoom = view->addAction("unzoom");
    unzoom->setObjectName("unzoom");
    unzoom->setShortcut(QKeySequence(Qt::Key_F5));
    // The actions are added to the dialog as well as to the menu, so F4 and F5 belong to the
    // window itself.
    addAction(zoom);
    addAction(unzoom);
    QObject::connect(zoom, &QAction::triggered, this, [this] { ZoomClick(); });
    QObject::connect(unzoom, &QAction::triggered, this, [this] { UnzoomClick(); });
    all->setMenuBar(menu);

    Shape1 = new TPreviewFrame(this);
    Shape1->setObjectName("Shape1");
    Shape1->setMinimumHeight(150);
    all->addWidget(Shape1, 1);

    // The list and its controls stay centred under the drawing as the window is sized.
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName("CheckListBox1");
    CheckListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    CheckListBox1->setMinimumWidth(300);
    CheckListBox1->setFixedHeight(150);
    // Both are watched because Qt sends a list's key events to the list and its mouse events to
    // the viewport inside it.
    CheckListBox1->installEventFilter(this);
    CheckListBox1->viewport()->installEventFilter(this);
    bottom->addWidget(CheckListBox1);
    QObject::connect(CheckListBox1, &QListWidget::itemChanged, this,
                     [this](QListWidgetItem* item) { ItemTicked(item); });
    QObject::connect(CheckListBox1, &QListWidget::itemSelectionChanged, this,
                     [this] { ReadSelection(); });
    QObject::connect(CheckListBox1, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem*) { ListDoubleClick(); });

    auto* controls = new QGridLayout;
    PlotCut = NewButton("Plot / Cut", "PlotCut");
    ShowAll = NewButton("Show All", "ShowAll");
    HideAll = NewButton("Hide All", "HideAll");
    controls->addWidget(PlotCut, 0, 0);
    controls->addWidget(ShowAll, 1, 0);
    controls->addWidget(HideAll, 2, 0);
    QObject::connect(PlotCut, &QPushButton::clicked, this, [this] { PlotCutClick(); });
    QObject::connect(ShowAll, &QPushButton::clicked, this, [this] { ShowAllClick(); });
    QObject::connect(HideAll, &QPushButton::clicked, this, [this] { HideAllClick(); });
    enableText = NewCheckBox("allow Text", "enableText");
    enableHidden = NewCheckBox("allow Hidden layers", "enableHidden");
    enableFrozen = NewCheckBox("thaw Frozen layers", "enableFrozen");
    controls->addWidget(enableText, 0, 1);
    controls->addWidget(enableHidden, 1, 1);
    controls->addWidget(enableFrozen, 2, 1);
    // The boxes use clicked, which setChecked does not emit, so ShowCheckBoxes can set them
    // without running these handlers.
    QObject::connect(enableText, &QCheckBox::clicked, this, [this](bool on) { TextClick(on); });
    QObject::connect(enableHidden, &QCheckBox::clicked, this,
                     [this](bool on) { FlagBoxClick(SetAllowHiddenLayers(on), on); });
    QObject::connect(enableFrozen, &QCheckBox::clicked, this,
                     [this](bool on) { FlagBoxClick(SetThawFrozenLayers(on), on); });
    // OK and Cancel are added with mrNone; their result is set by CloseWith, which first gives up
    // the display list.
    OK = AddButton("OK", mrNone);
    OK->setObjectName("OK");
    Cancel = AddButton("Cancel", mrNone);
    Cancel->setObjectName("Cancel");
    controls->addWidget(OK, 3, 0);
    controls->addWidget(Cancel, 3, 1);
    QObject::connect(OK, &QPushButton::clicked, this, [this] { CloseWith(mrOk); });
    QObject::connect(Cancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    bottom->addLayout(controls);
    bottom->addStretch();
    all->addLayout(bottom);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(" Zoom : F4", status));
    status->addWidget(new QLabel(" Unzoom : F5", status));
    all->addWidget(status);
  }

  // The opening, before the window shows; the drawing is fitted once the frame has its size.
  void Open(const std::string& fileName, Curve* curves) {
    setWindowTitle(platform::ToQString(fileName));
    zoomState = 0;
    // Comes before ShowList and ShowCheckBoxes, which copy what LayerPreview holds into the
    // widgets.
    OpenLayerPreview(curves, Width());
    ShowList();
    ShowCheckBoxes();
    InitView(&Shape1->canvas, view);
    NewDisplayList(&view, 10000, true);
    Shape1->canvas.SetPenColor(LineColour.get());
    CheckListBox1->setFocus();
  }

  // The closing, however the window closed.
  void Close(int result) {
    // The text choice is kept as a preference only after OK, and is read before CloseLayerPreview
    // ends the preview.
    if (result == mrOk) dxfAllowText.set(LayerPreview.allowText ? 1 : 0);
    CloseLayerPreview();
    ShowList();
    // A window closed by other means than OK or Cancel has not been through CloseWith, so its
    // display list is still there to be killed.
    KillDisplayList(&view);
    zoomState = 0;
    LayerPreview.curves = nullptr;
  }

  // Gives the canvas the frame's size and draws afresh. Without a display list, before Open or
  // after the closing, only the background is painted. Otherwise a pending zoom is dropped, since
  // its corners belong to the old size, and the drawing is fitted again.
  void FrameResized() {
    platform::Canvas& c = Shape1->canvas;
    c.SetSize(Shape1->width(), Shape1->height());
    c.SetClipRect({1, 1, c.Width() - 1, c.Height() - 1});
    if (!view.displayList) {
      Paint();
      return;
    }
    zoomState = 0;
    Rebuild(true);
  }

  // A press either sets the first corner of a zoom box or, when idle, selects the layer nearest to
  // the point. A negative answer from NearestLayerAt leaves the selection as it was.
  void FrameMouseDown(const IntPoint& p) {
    if (zoomState == 1) {
      // The cursor is erased by drawing it a second time, so this must happen while the state and
      // corners are still those it was drawn with.
      DrawZoomCursor();
      zoomCorner = zoomOther = LastMousePoint = p;
      zoomState = 2;
      DrawZoomCursor();
      return;
    }
    if (zoomState != 0 || !view.displayList) return;
    int layer = NearestLayerAt(&view, p);
    if (layer < 0) return;
    SelectOnlyLayer(layer);
    ShowList();
    Rebuild(false);
  }

  // Erases the zoom cursor at its old place, moves it and draws it again. While waiting, the
  // cursor follows the mouse; while dragging, the far corner does, corrected by KeepBoxAspect to
  // the frame's proportions.
  void FrameMouseMove(const IntPoint& p) {
    if (zoomState == 0) return;
    DrawZoomCursor();
    if (zoomState == 1) {
      zoomCorner = p;
    } else {
      zoomOther = p;
      KeepBoxAspect(zoomCorner, FrameRect(), zoomOther);
      LastMousePoint = zoomOther;
    }
    DrawZoomCursor();
  }

  void FrameMouseUp(const IntPoint& p) {
    if (zoomState != 2) return;
    // Takes the last mouse position into the box and leaves the cursor drawn. The next call erases
    // it, which has to come before the state goes to 0, where DrawZoomCursor draws nothing.
    FrameMouseMove(p);
    DrawZoomCursor();
    zoomState = 0;
    LastMousePoint = zoomOther;
    // Centred, the box runs from the mouse's mirror through the first corner to the mouse.
    ZoomToBox(&view, FrameRect(), CentredZoomBox ? zoomOther : zoomCorner, true, zoomCorner);
    // Zooming changes only the view, so the present display list is transformed again and not
    // rebuilt.
    TransformDisplayList(&view);
    Paint();
  }

  QAction* zoom;
  QAction* unzoom;
  TPreviewFrame* Shape1;
  QListWidget* CheckListBox1;
  QPushButton* PlotCut;
  QPushButton* ShowAll;
  QPushButton* HideAll;
  QCheckBox* enableText;
  QCheckBox* enableHidden;
  QCheckBox* enableFrozen;
  QPushButton* OK;
  QPushButton* Cancel;

  ViewRec view;
  int zoomState = 0; // 0 idle, 1 waiting for the first corner, 2 dragging a box
  // Follows the mouse while the zoom waits, then stays as the first corner of the box, or as its
  // centre when CentredZoomBox is on.
  IntPoint zoomCorner;
  IntPoint zoomOther;

protected:
  // The dialog is reused, so a second opening at the same size may bring no resize event; fitting
  // here covers that case too.
  void showEvent(QShowEvent* event) override {
    platform::Form::showEvent(event);
    FrameResized();
  }

  // Ctrl switches a box being dragged between corner and centre. The box is erased before the
  // switch and drawn after it, because the switch changes where it starts.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Control && zoomState == 2) {
      DrawZoomCursor();
      CentredZoomBox = !CentredZoomBox;
      DrawZoomCursor();
      return;
    }
    platform::Form::keyPressEvent(event);
  }

  // Zooms one step per event, whatever the size of the turn: 120 gives 1 and -240 gives -1. The
  // pointer may be up to 10 pixels outside the frame; elsewhere, or without a display list, the
  // event goes to the base class.
  void wheelEvent(QWheelEvent* event) override {
    QPoint p = Shape1->mapFrom(this, event->position().toPoint());
    QRect near = Shape1->rect().adjusted(-10, -10, 10, 10);
    if (!near.contains(p) || event->angleDelta().y() == 0 || !view.displayList) {
      platform::Form::wheelEvent(event);
      return;
    }
    // Stored before ZoomStep, which is given no point among its arguments.
    LastMousePoint = PointOf(p);
    ZoomStep(&view, event->angleDelta().y() > 0 ? 1 : -1);
    Rebuild(false);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    bool viewport = watched == CheckListBox1->viewport();
    if (viewport && zoomState != 0) {
      // A pending zoom takes the mouse wherever it is.
      auto* mouse = dynamic_cast<QMouseEvent*>(event);
      // Null for paint, wheel and other events that are not mouse events; these go on to the list.
      // Mouse events are mapped by way of the screen into the frame's coordinates and kept from
      // the list, so that dragging a box does not change the selection.
      if (mouse) {
        QPoint global = CheckListBox1->viewport()->mapToGlobal(mouse->position().toPoint());
        IntPoint p = PointOf(Shape1->mapFromGlobal(global));
        if (event->type() == QEvent::MouseButtonPress) FrameMouseDown(p);
        if (event->type() == QEvent::MouseMove) FrameMouseMove(p);
        if (event->type() == QEvent::MouseButtonRelease) FrameMouseUp(p);
        return true;
      }
    }
    if (viewport && event->type() == QEvent::MouseButtonRelease) {
      bool handled = platform::Form::eventFilter(watched, event);
      ReadSelection();
      Rebuild(false);
      return handled;
    }
    // The release is used and not the press, because by then the list has already moved its
    // current row.
    if (watched == CheckListBox1 && event->type() == QEvent::KeyRelease) {
      int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Up || key == Qt::Key_Down) {
        ReadSelection();
        Rebuild(false);
      }
    }
    return platform::Form::eventFilter(watched, event);
  }

private:
  // True while ShowList writes the widgets. The signals this raises would otherwise make
  // ItemTicked and ReadSelection copy half-updated rows back into LayerPreview.
  bool syncing_ = false;

  // With auto-default off, Enter in a Qt dialog does not press one of these buttons.
  QPushButton* NewButton(const char* caption, const char* name) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  }

  QCheckBox* NewCheckBox(const char* caption, const char* name) {
    auto* b = new QCheckBox(caption, this);
    b->setObjectName(name);
    return b;
  }

  // Measures a string in pixels in the list's font. The function holds its own copy of the
  // metrics, so it must be asked for again after a change of font, as Open and PlotCutClick do by
  // calling this each time.
  TextWidthFn Width() const {
    QFontMetrics metrics(CheckListBox1->font());
    return [metrics](const std::string& s) {
      return metrics.horizontalAdvance(platform::ToQString(s));
    };
  }

  IntRect FrameRect() const { return IntRect{0, 0, Shape1->width(), Shape1->height()}; }

  // The list's widgets from the list held in LayerPreview.
  void ShowList() {
    syncing_ = true;
    const auto& items = LayerPreview.items;
    // Rows are reused and only the difference is removed or added: with 5 rows and 3 items, the
    // last two go. takeItem hands the row to the caller, which therefore deletes it.
    while (CheckListBox1->count() > static_cast<int>(items.size()))
      delete CheckListBox1->takeItem(CheckListBox1->count() - 1);
    while (CheckListBox1->count() < static_cast<int>(items.size()))
      CheckListBox1->addItem(QString());
    for (int i = 0; i < CheckListBox1->count(); ++i) {
      QListWidgetItem* w = CheckListBox1->item(i);
      const LayerListItem& item = items[i];
      w->setText(platform::ToQString(item.text));
      Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
      if (item.enabled) flags |= Qt::ItemIsEnabled;
      w->setFlags(flags);
      w->setCheckState(item.checked ? Qt::Checked : Qt::Unchecked);
      w->setSelected(item.selected);
    }
    // NoUpdate moves the current row without touching the selection just set; the plain call would
    // replace it with this one row.
    if (LayerPreview.itemIndex >= 0 && LayerPreview.itemIndex < CheckListBox1->count())
      CheckListBox1->setCurrentRow(LayerPreview.itemIndex, QItemSelectionModel::NoUpdate);
    syncing_ = false;
  }

  void ShowCheckBoxes() {
    const LayerPreviewState& s = LayerPreview;
    enableText->setChecked(s.allowText);
    enableText->setEnabled(s.allowTextEnabled);
    enableHidden->setChecked(s.allowHidden);
    enableHidden->setEnabled(s.allowHiddenEnabled);
    enableFrozen->setChecked(s.thawFrozen);
    enableFrozen->setEnabled(s.thawFrozenEnabled);
  }

  // Copies the list's selection into LayerPreview, where the layer functions look for it. Without
  // a current row the earlier itemIndex is kept.
  void ReadSelection() {
    if (syncing_) return;
    auto& items = LayerPreview.items;
    for (int i = 0; i < CheckListBox1->count() && i < static_cast<int>(items.size()); ++i)
      items[i].selected = CheckListBox1->item(i)->isSelected();
    int row = CheckListBox1->currentRow();
    if (row >= 0) LayerPreview.itemIndex = row;
  }

  // Draws the layer's curves again in the background colour, which hides them at once without a
  // new display list.
  void EraseLayer(int layer) {
    DrawLayerCurves(&view, layer, WindowColour.get());
    Shape1->update();
  }

  // Also reached by other changes to a row, since itemChanged does not tell what changed. The tick
  // is stored first; a layer that lost it is erased.
  void ItemTicked(QListWidgetItem* w) {
    if (syncing_) return;
    int row = CheckListBox1->row(w);
    if (row < 0 || row >= static_cast<int>(LayerPreview.items.size())) return;
    bool checked = w->checkState() == Qt::Checked;
    LayerPreview.items[row].checked = checked;
    if (!checked) EraseLayer(row);
  }

  void ListDoubleClick() {
    // The toggling works on the selection in LayerPreview, so the list's selection is read first.
    // ShowList then writes the new ticks with ItemTicked silenced, which is why the erasing is
    // done here.
    ReadSelection();
    ToggleSelectedLayerTicks();
    ShowList();
    int row = LayerPreview.itemIndex;
    if (row >= 0 && row < static_cast<int>(LayerPreview.items.size()) &&
        !LayerPreview.items[row].checked)
      EraseLayer(row);
  }

  // The display list afresh, fitted when asked, and the window repainted.
  void Rebuild(bool fit) {
    // Before Open has set up the view there is no canvas to draw on.
    if (!view.canvas) return;
    BuildLayerDisplayList(&view);
    if (fit) ZoomToFit(&view, FrameRect());
    // Follows the fit, so that the list is transformed with the view's new scale. Without a fit
    // the present zoom is kept.
    TransformDisplayList(&view);
    Paint();
  }

  void Paint() {
    platform::Canvas& c = Shape1->canvas;
    // The clip is lifted so that the fill reaches the outermost pixels, then set again to leave a
    // one-pixel edge free of drawing.
    c.ClearClip();
    c.SetBrushStyle(platform::BrushStyle::Solid);
    c.SetBrushColor(WindowColour.get());
    c.FillRect({0, 0, c.Width(), c.Height()});
    c.SetClipRect({1, 1, c.Width() - 1, c.Height() - 1});
    c.SetPenMode(platform::PenMode::Copy);
    c.SetPenStyle(platform::PenStyle::Solid);
    c.SetPenWidth(1);
    if (view.displayList) {
      DrawDisplayList(&view);
      if (LayerPreview.allowText) DrawLayerTexts(&view);
    }
    // The fill has wiped out a pending cursor, so drawing it once brings it back and the next call
    // erases it again.
    if (zoomState != 0) DrawZoomCursor();
    Shape1->update();
  }

  // Drawn twice, the cursor is gone.
  void DrawZoomCursor() {
    platform::Canvas& c = Shape1->canvas;
    platform::ScreenRect clip{1, 1, c.Width() - 1, c.Height() - 1};
    if (zoomState == 1) {
      DrawDragCursor(c, clip, false, 1, nullptr, zoomCorner, zoomCorner);
    } else if (zoomState == 2) {
      IntPoint from = zoomCorner;
      // The start is the mouse's mirror image through the centre: with the centre at 100,80 and
      // the mouse at 130,100 the box starts at 70,60.
      if (CentredZoomBox)
        from = IntPoint{2 * zoomCorner.x - zoomOther.x, 2 * zoomCorner.y - zoomOther.y};
      DrawDragCursor(c, clip, false, 20, nullptr, from, zoomOther);
    }
    Shape1->update();
  }

  // Starts a zoom, erasing the cursor of one already pending. The menu and F4 bring no mouse
  // position, so the cursor's place is asked for.
  void ZoomClick() {
    if (zoomState != 0) DrawZoomCursor();
    zoomCorner = PointOf(Shape1->mapFromGlobal(QCursor::pos()));
    zoomState = 1;
    DrawZoomCursor();
  }

  void UnzoomClick() {
    if (zoomState != 0) DrawZoomCursor();
    zoomState = 0;
    Rebuild(true);
  }

  void PlotCutClick() {
    // ToggleLayerCut is not told the rows, so the selection has to be in LayerPreview before it
    // runs.
    ReadSelection();
    std::vector<int> changed = ToggleLayerCut(Width());
    ShowList();
    for (int layer : changed)
      if (LayerPreview.items[layer].checked) DrawLayerCurves(&view, layer, -1);
    Rebuild(false);
    // Gives the focus back to the list, so that the arrow keys keep moving through the layers.
    CheckListBox1->setFocus();
  }

  void ShowAllClick() {
    ShowAllLayers();
    ShowList();
    Rebuild(true);
  }

  void HideAllClick() {
    HideAllLayers();
    ShowList();
    ShowCheckBoxes();
    Rebuild(false);
  }

  // Switching texts on fits the drawing again; switching them off keeps the zoom.
  void TextClick(bool on) {
    LayerPreview.allowText = on;
    Rebuild(on);
  }

  // The caller's setter has run by now, so ShowList shows its outcome. The layers it returned are
  // erased when the box was cleared, and the view is fitted only when it was ticked.
  void FlagBoxClick(const std::vector<int>& layers, bool on) {
    ShowList();
    if (!on)
      for (int layer : layers)
        EraseLayer(layer);
    Rebuild(on);
  }

  void CloseWith(int result) {
    KillDisplayList(&view);
    SetModalResult(result);
  }
};

TPreviewFrame::TPreviewFrame(TlayerDXFPreviewDia* owner) : QWidget(owner), owner_(owner) {
  // Moves are wanted without a pressed button too, because the zoom cursor follows the mouse
  // before the first corner is set.
  setMouseTracking(true);
}

void TPreviewFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  owner_->FrameResized();
}

void TPreviewFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) owner_->FrameMouseDown(PointOf(event->pos()));
}

void TPreviewFrame::mouseMoveEvent(QMouseEvent* event) {
  owner_->FrameMouseMove(PointOf(event->pos()));
}

void TPreviewFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) owner_->FrameMouseUp(PointOf(event->pos()));
}

// The dialog is made at the first call and kept for the whole run, so what belongs to one drawing
// has to be reset by Open and Close.
TlayerDXFPreviewDia& LayerPreviewDia() {
  static TlayerDXFPreviewDia* form = new TlayerDXFPreviewDia;
  return *form;
}

// The plain list from which a caller picks one entry with a double-click.
class TlayerDXFDia : public platform::Form {
public:
  TlayerDXFDia() {
    setWindowTitle("layers");
    setSizeGripEnabled(true);
    auto* all = new QVBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    all->addWidget(ListBox1);
    QObject::connect(ListBox1, &QListWidget::itemDoubleClicked, this,
                     [this](QListWidgetItem*) { SetModalResult(mrOk); });
  }

  QListWidget* ListBox1;
};

TlayerDXFDia& LayerDXFDia() {
  static TlayerDXFDia* form = new TlayerDXFDia;
  return *form;
}

} // namespace

// Runs the preview modally and answers mrOk or mrCancel, any other result counting as cancelled.
// The font is set before Open, which measures texts with it. The curves must stay alive until
// Close has dropped the pointer to them.
int RunLayerPreview(const std::string& fileName, Curve* curves) {
  TlayerDXFPreviewDia& f = LayerPreviewDia();
  SetDialogFont(&f);
  f.Open(fileName, curves);
  f.placed = 0;
  platform::ScreenPoint mouse = platform::MousePos();
  PlaceDialog(f, mouse.x, mouse.y, 6);
  int result = f.ShowModal() == mrOk ? mrOk : mrCancel;
  f.Close(result);
  return result;
}

// Returns the index of the entry double-clicked, counted from 0, or -1 when the window is closed
// otherwise. An empty list can only give -1. The window is shared, so its title and rows are
// replaced at each call.
int PickDXFListEntry(const std::string& caption, const std::vector<std::string>& items) {
  TlayerDXFDia& f = LayerDXFDia();
  f.setWindowTitle(platform::ToQString(caption.empty() ? std::string("layers") : caption));
  f.ListBox1->clear();
  for (const std::string& item : items)
    f.ListBox1->addItem(platform::ToQString(item));
  if (!items.empty()) f.ListBox1->setCurrentRow(0);
  PlaceDialog(f, 0, 0, 8);
  if (f.ShowModal() != mrOk) return -1;
  return f.ListBox1->currentRow();
}
