// The PDF editor's page view: the four tools, zoom and fit, placing the page in millimetres, the
// overprint and mirror switches and the renders for the screen (a quick 10-dpi one, one at the
// view's resolution, then one of just the visible part after every scroll, zoom or resize).

#include "artwork/PDFEditor.h"

#include "ui_PDFEditor.h"

#include "artwork/PDFEditorEvents.h"
#include "artwork/PDFEditorScene.h"
#include "artwork/PdfException.h"
#include "artwork/PdfPage.h"

#include <QApplication>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

constexpr float kViewMillimetresPerInch = 25.4f;
// 72 / 25.4 as an exact fraction, about 2.835 points to a millimetre.
constexpr double kPointsPerMillimetre = 360.0 / 127.0;
// A whole page is rendered at the view's resolution once; this bounds its pixels (256 MB) when
// the view is zoomed far in.
constexpr double kMaxWholePagePixels = 64.0 * 1024 * 1024;

QRectF PointsToMillimetres(const QRectF& points)
{
    auto mm = [](double v) { return v / 72.0 * double(kViewMillimetresPerInch); };
    return QRectF(mm(points.x()), mm(points.y()), mm(points.width()), mm(points.height()));
}

// Pixels across per inch of a width in millimetres, truncated; 0 for an empty width.
int ViewDpi(const QRectF& viewRect, const QRectF& mmRect)
{
    // An empty width divides by zero; the infinity or NaN this gives fails the isfinite test and
    // becomes 0, which the render methods take as nothing to render. 1055 pixels across 254 mm
    // give 105.5, returned as 105. The upper cap keeps the cast to int in range.
    const float inches = float(mmRect.width()) / kViewMillimetresPerInch;
    const double dpi = viewRect.width() / double(inches);
    return std::isfinite(dpi) && dpi >= 1.0 ? int(std::min(dpi, 1.0e6)) : 0;
}

int WholePageDpi(int dpi, const QRectF& pageMm)
{
    // This is the area in square inches. A page of 10 by 10 inches at 1200 dpi would need 144
    // million pixels, above the limit of about 67 million, so dpi drops to sqrt(67108864 / 100),
    // truncated to 819.
    const double inches = pageMm.width() / 25.4 * (pageMm.height() / 25.4);
    if (inches > 0 && double(dpi) * dpi * inches > kMaxWholePagePixels)
        dpi = std::max(1, int(std::sqrt(kMaxWholePagePixels / inches)));
    return dpi;
}

bool SameRect(const QRectF& a, const QRectF& b)
{
    // The tolerance is relative to the smaller value, so a zero matches only an exact zero.
    auto same = [](double x, double y) { return std::abs(x - y) * 1e12 <= std::min(std::abs(x), std::abs(y)); };
    return same(a.x(), b.x()) && same(a.y(), b.y()) && same(a.width(), b.width()) && same(a.height(), b.height());
}

bool SamePoint(const QPointF& a, const QPointF& b)
{
    // Absolute, unlike SameRect, so a coordinate of 0 still matches one that is a rounding error
    // away.
    return std::abs(a.x() - b.x()) <= 1e-12 && std::abs(a.y() - b.y()) <= 1e-12;
}

QRectF VisibleSceneRect(const QGraphicsView& view)
{
    const QWidget* viewport = view.viewport();
    return view.mapToScene(QRect(0, 0, viewport->width(), viewport->height())).boundingRect();
}

} // namespace

void PDFEditor::ConnectCurrentView()
{
    currentView = qobject_cast<QGraphicsView*>(form->labelTabWidget->currentWidget());
    currentScene = currentView ? qobject_cast<PDFEditorScene*>(currentView->scene()) : nullptr;
    if (!HasSceneAndView()) {
        // Both pointers go together, so no later call works on a view whose scene is of another
        // kind.
        currentView = nullptr;
        currentScene = nullptr;
        return;
    }
    // Unique connections let this run again for a tab already visited without its slots being
    // called twice per signal.
    connect(currentScene, &PDFEditorScene::zoomArea, this, &PDFEditor::sceneZoomArea, Qt::UniqueConnection);
    connect(currentScene, &PDFEditorScene::zoomInOut, this, &PDFEditor::ZoomScene, Qt::UniqueConnection);
    connect(currentScene, &PDFEditorScene::pagePositionChanged, this, &PDFEditor::scenePagePositionChanged,
            Qt::UniqueConnection);
    for (QScrollBar* bar : {currentView->horizontalScrollBar(), currentView->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &PDFEditor::viewHasChanged, Qt::UniqueConnection);
        // Without tracking, dragging a slider reports its value once, on release, instead of
        // asking for a render at each step.
        bar->setTracking(false);
    }
}

void PDFEditor::SetViewCursor(const QCursor& cursor)
{
    if (currentView)
        currentView->viewport()->setCursor(cursor);
}

void PDFEditor::SetTool(int tool, const QCursor& cursor)
{
    if (!HasSceneAndView())
        return;
    currentScene->mode = tool;
    SetViewCursor(cursor);
}

void PDFEditor::on_selectButton_clicked()
{
    SetTool(PDFEditorScene::MovePage, selectCursor);
}

void PDFEditor::on_zoomAreaButton_toggled(bool)
{
    SetTool(PDFEditorScene::ZoomToRectangle, zoomInCursor);
}

void PDFEditor::on_zoomButton_toggled(bool)
{
    SetTool(PDFEditorScene::ZoomAtClick, zoomInCursor);
}

void PDFEditor::on_panButton_toggled(bool)
{
    SetTool(PDFEditorScene::Pan, QCursor(Qt::OpenHandCursor));
}

void PDFEditor::on_fitToViewButton_clicked()
{
    FitToView();
}

void PDFEditor::FitToView()
{
    if (!HasSceneAndView())
        return;
    QRectF r = currentScene->itemsBoundingRect();
    // The page counts at its place on the label, so artwork hanging over the sheet is fitted too.
    if (const LabelTab* tab = CurrentTab())
        r = r.united(QRectF(tab->pagePos, tab->pageRect.size()));
    // A margin of 10 mm on each side: items covering 0,0 to 100,60 give a rectangle at -10,-10 of
    // 120 by 80.
    const QRectF sceneRect(r.x() - 10, r.y() - 10, r.width() + 20, r.height() + 20);
    currentView->setSceneRect(sceneRect);
    currentView->fitInView(sceneRect, Qt::KeepAspectRatio);
    // Forced, so the page is rendered again even if the visible part comes out the same as before.
    RequestVisibleAreaUpdate(true);
    currentScene->update();
}

QRectF PDFEditor::ZoomStepRect(const QRectF& v, const QPointF& p, bool zoomOut)
{
    // A tenth of the visible width is added to, or taken from, both width and height. With 200 by
    // 100 mm visible, zooming in asks for 180 by 80 around the point and zooming out for 220 by
    // 120.
    const float step = 2.0f * (float(v.width()) / 20.0f);
    const qreal grow = zoomOut ? step : -step;
    QRectF r(p.x() - (v.width() + grow) / 2, p.y() - (v.height() + grow) / 2, v.width() + grow, v.height() + grow);
    // The result does not start above y = 0. Zooming out at y = 30 in the example above gives a
    // top of -30; the height grows from 120 to 150 and the rectangle then moves down to start at
    // 0. Zooming in only moves it.
    if (r.y() < 0) {
        if (zoomOut)
            r.setHeight(r.height() - r.y());
        r.moveTop(0);
    }
    return r;
}

void PDFEditor::ZoomScene(QPointF point)
{
    if (!HasSceneAndView())
        return;
    // The tool has one signal for both directions; ctrlHeld, kept by the key handlers, decides
    // between them. A new render follows through viewHasChanged when the zoom moves a scroll bar.
    currentView->fitInView(ZoomStepRect(VisibleSceneRect(*currentView), point, ctrlHeld), Qt::KeepAspectRatio);
    update();
}

void PDFEditor::sceneZoomArea(QRectF rect)
{
    if (!HasSceneAndView())
        return;
    currentView->fitInView(rect, Qt::KeepAspectRatio);
    update();
}

QRectF PDFEditor::WheelZoomRect(const QRectF& s, int delta)
{
    // Two millimetres on each side: 100 by 60 becomes 104 by 64 for a delta of 0 or more,
    // otherwise 96 by 56. Fitting the larger rectangle shows the page smaller.
    return delta >= 0 ? s.adjusted(-2, -2, 2, 2) : s.adjusted(2, 2, -2, -2);
}

void PDFEditor::wheelEvent(QWheelEvent* e)
{
    if (currentView)
        currentView->fitInView(WheelZoomRect(currentView->sceneRect(), e->angleDelta().y()), Qt::KeepAspectRatio);
    QDialog::wheelEvent(e);
}

void PDFEditor::keyPressEvent(QKeyEvent* e)
{
    if (HasSceneAndView()) {
        if (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace)
            on_deleteArtworkButton_clicked();
        // The key is tested as well as the modifier, so pressing Ctrl alone counts whatever the
        // modifier flags report for that very event.
        if ((e->modifiers() & Qt::ControlModifier) || e->key() == Qt::Key_Control) {
            ctrlHeld = true;
            if (currentScene->mode == PDFEditorScene::ZoomAtClick)
                SetViewCursor(zoomOutCursor);
        }
    }
    QDialog::keyPressEvent(e);
}

void PDFEditor::keyReleaseEvent(QKeyEvent* e)
{
    // Releasing another key while Ctrl is up also clears the flag, so it recovers if the release
    // of Ctrl went to another window.
    if (HasSceneAndView() && (!(e->modifiers() & Qt::ControlModifier) || e->key() == Qt::Key_Control)) {
        ctrlHeld = false;
        if (currentScene->mode == PDFEditorScene::ZoomAtClick)
            SetViewCursor(zoomInCursor);
    }
    QDialog::keyReleaseEvent(e);
}

void PDFEditor::scenePagePositionChanged(QPointF delta)
{
    Q_UNUSED(delta);
    // Spin box changes made while the position is shown must not come back through
    // on_xPosSpinBox_valueChanged as a second move.
    suppressUpdates = true;
    LabelTab* tab = CurrentTab();
    if (currentScene && tab) {
        // The scene has moved the item already, so its absolute position is read and the delta is
        // not needed.
        tab->pagePos = currentScene->Page().scenePos();
        SetSidePosition(*tab, tab->pagePos);
        ShowSidePosition(tab->pagePos);
    }
    suppressUpdates = false;
    // No force is needed: the new pagePos differs from lastPagePos, and that alone gets past the
    // check in RenderVisibleArea.
    if (currentView)
        RequestVisibleAreaUpdate(false);
    saved = false;
}

void PDFEditor::ApplyPageMove(const QPointF& pos)
{
    LabelTab* tab = CurrentTab();
    if (!currentScene || !tab)
        return;
    // The item and pagePos must stay equal: VisibleRenderArea derives the part of the page to
    // render from pagePos, while the item decides where that part is drawn.
    currentScene->Page().setPos(pos);
    tab->pagePos = pos;
    SetSidePosition(*tab, pos);
    saved = false;
}

void PDFEditor::on_xPosSpinBox_valueChanged(double)
{
    // Both boxes are read whichever one changed, so the y slot can simply call this one.
    if (!suppressUpdates)
        ApplyPageMove(QPointF(form->xPosSpinBox->MetricValue(), form->yPosSpinBox->MetricValue()));
}

void PDFEditor::on_yPosSpinBox_valueChanged(double)
{
    on_xPosSpinBox_valueChanged(0);
}

void PDFEditor::on_overprintButton_toggled()
{
    LabelTab* tab = CurrentTab();
    if (suppressUpdates || !tab)
        return;
    tab->record.pdf.overprintIsActive = form->overprintButton->isChecked();
    // Forced, because neither the visible rectangle nor the page position changes with this
    // switch.
    RequestVisibleAreaUpdate(true);
    saved = false;
}

void PDFEditor::on_mirrorButton_toggled()
{
    LabelTab* tab = CurrentTab();
    if (suppressUpdates || !tab)
        return;
    tab->record.pdf.mirrorOutput = form->mirrorButton->isChecked();
    // Mirroring changes which part of the page lies under the view, so the area has to be worked
    // out again by a forced render.
    RequestVisibleAreaUpdate(true);
    saved = false;
}

void PDFEditor::viewHasChanged(int)
{
    // Scroll bars also move while a render or a position update is under way; such signals are
    // dropped here.
    if (!suppressUpdates && !busy)
        RequestVisibleAreaUpdate(false);
}

void PDFEditor::scrollValueChanged()
{
    viewHasChanged(0);
}

void PDFEditor::RequestVisibleAreaUpdate(bool force)
{
    // Posting lets the caller finish its own changes first. Several unforced requests in a row
    // cost one render, as the later ones find the same rectangle and position. The event queue
    // owns and deletes the event.
    QCoreApplication::postEvent(this, new ZUNORenderPDFUpdateEvent(force));
}

bool PDFEditor::event(QEvent* e)
{
    // The type number alone decides the casts below, so each of these numbers must belong to one
    // event class.
    switch (int(e->type())) {
    case ZUNORenderPDFSendEventType:
        on_sendToZUNOButton_clicked();
        return true;
    case ZUNORenderPDFUpdateEventType:
        RefreshVisibleArea(static_cast<ZUNORenderPDFUpdateEvent*>(e)->force);
        return true;
    case ZUNORenderPDFEventType: {
        const auto* render = static_cast<ZUNORenderPDFEvent*>(e);
        FinishPageRender(render->tabIndex, render->dpi, render->pageRect, render->viewRect);
        return true;
    }
    default:
        return QDialog::event(e);
    }
}

void PDFEditor::OnRenderFailure(const QString& message)
{
    // A busy flag left set would make RefreshVisibleArea ignore every later request.
    busy = false;
    form->loadingProgressBar->hide();
    ShowStatus(tr("Unable to render the PDF: %1").arg(message), true);
}

QRectF PDFEditor::PdfPageMillimetres(const PdfPage& page)
{
    // Both boxes are covered, so art reaching outside the crop box is kept. Boxes of 72 by 72
    // points at 0,0 and at 36,36 unite to 108 by 108 points, or 38.1 mm square.
    return PointsToMillimetres(page.GetBox(PdfPage::CropBox).ToRect())
        .united(PointsToMillimetres(page.GetBox(PdfPage::ArtBox).ToRect()));
}

void PDFEditor::PrepareTabPage(LabelTab& tab, PDFEditorScene* scene, QGraphicsView* view)
{
    if (!scene || !view || !tab.page)
        return;
    form->loadingProgressBar->setValue(20);
    form->loadingProgressBar->show();
    ShowStatus(tr("Rendering PDF Data... Please wait."));
    // Painted at once, since the render below keeps the event loop from doing it.
    form->loadingProgressBar->repaint();
    // On success this stays set after the return; FinishPageRender clears it when the posted event
    // arrives.
    busy = true;
    try {
        tab.cropBox = tab.page->GetBox(PdfPage::CropBox).ToRect();
        tab.artBox = tab.page->GetBox(PdfPage::ArtBox).ToRect();
        tab.pageRect = tab.renderRect = PdfPageMillimetres(*tab.page);
        const QRectF viewRect = view->mapFromScene(tab.renderRect).boundingRect();
        const int dpi = ViewDpi(viewRect, tab.renderRect);

        PDFPageItem& item = scene->Page();
        tab.page->RenderToImage(QRectF(), 10, item.image, tab.record.pdf.overprintIsActive, tab.record.pdf.mirrorOutput);
        // Pixels per millimetre at 10 dpi: a width of 254 mm is 100 pixels.
        const double s = 10.0 / 25.4;
        const QRectF& r = tab.renderRect;
        scene->SetPage(r, QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s));
        item.setPos(SidePosition(tab));
        // Comes after SetPage, which makes the copy; the quick picture is then drawn while the
        // better one is rendered into image.
        item.useBackImage = true;
        scene->update();

        form->loadingProgressBar->setValue(50);
        FillLayerList();
        // The event carries an index, not a pointer, so FinishPageRender can check it against the
        // tabs that exist by then. The tab passed in must therefore be an element of tabs.
        const int index = int(&tab - tabs.constData());
        QCoreApplication::postEvent(this, new ZUNORenderPDFEvent(index, dpi, tab.renderRect, viewRect));
    } catch (const Exception& e) {
        // The side's page cannot be shown: no picture of the page it held before stands in for it.
        PDFPageItem& item = scene->Page();
        item.image.fill(Qt::transparent);
        // Otherwise the copy would be drawn instead of the image just cleared.
        item.useBackImage = false;
        scene->update();
        OnRenderFailure(e.Message());
    }
}

void PDFEditor::FinishPageRender(int tabIndex, int dpi, const QRectF& pageRect, const QRectF& viewRect)
{
    busy = true;
    // The tab's own view: the user may have switched tabs since the render was asked for.
    auto* view = tabIndex >= 0 && tabIndex < tabs.size()
                     ? qobject_cast<QGraphicsView*>(form->labelTabWidget->widget(tabIndex))
                     : nullptr;
    auto* scene = view ? qobject_cast<PDFEditorScene*>(view->scene()) : nullptr;
    LabelTab* tab = scene ? &tabs[tabIndex] : nullptr;
    // A tab that is gone, a missing page or a dpi of 0 skips the render but still reaches the end,
    // where busy and the progress bar are released.
    if (HasSceneAndView() && tab && tab->page && dpi > 0) {
        form->loadingProgressBar->setValue(75);
        try {
            tab->renderRect = pageRect;
            PDFPageItem& item = scene->Page();
            tab->page->RenderToImage(QRectF(), WholePageDpi(dpi, pageRect), item.image,
                                     tab->record.pdf.overprintIsActive, tab->record.pdf.mirrorOutput);
            scene->SetPage(tab->renderRect, viewRect);
            item.setPos(SidePosition(*tab));
            // From here on RefreshVisibleArea accepts requests for this tab.
            tab->rendered = true;
            item.useBackImage = false;
            // Checking the button from code emits no clicked signal, so the tool has to be set
            // explicitly below. SetTool reaches only the current scene; a scene in another tab
            // gets just its mode.
            form->selectButton->setChecked(true);
            if (scene == currentScene)
                SetTool(PDFEditorScene::MovePage, selectCursor);
            else
                scene->mode = PDFEditorScene::MovePage;
            scene->update();
        } catch (const Exception& e) {
            OnRenderFailure(e.Message());
            return;
        }
    }
    busy = false;
    form->loadingProgressBar->setValue(100);
    form->loadingProgressBar->repaint();
    form->loadingProgressBar->hide();
    ShowStatus(tr("Rendering complete"));
}

void PDFEditor::RefreshVisibleArea(bool force)
{
    const LabelTab* tab = CurrentTab();
    // Requests arriving now are dropped, not kept for later, and this holds for forced ones too.
    if (suppressUpdates || !HasSceneAndView() || !tab || !tab->rendered || busy)
        return;
    RenderVisibleArea(force, VisibleSceneRect(*currentView));
}

PDFEditor::VisibleRender PDFEditor::VisibleRenderArea(const QRectF& visible, const QPointF& pagePos,
                                                      const QRectF& pageRect, bool mirror)
{
    VisibleRender out;
    // Relative to the page's top left corner, in millimetres with y down. A page at 10,10 seen
    // through a rectangle at 60,30 of 50 by 40 gives 50,20 of the same size.
    out.renderRect = QRectF(std::max(0.0f, float(visible.x() - pagePos.x())),
                            std::max(0.0f, float(visible.y() - pagePos.y())),
                            std::min(visible.width(), pageRect.width()), std::min(visible.height(), pageRect.height()));
    const QRectF& r = out.renderRect;
    double x = r.x() * kPointsPerMillimetre;
    // PDF measures y upwards from the bottom, so this is the height of the area's top edge. On a
    // page 100 mm high, a start of 20 mm becomes 80 mm, about 226.8 points.
    const double y = (pageRect.height() - r.y()) * kPointsPerMillimetre;
    const double w = r.width() * kPointsPerMillimetre;
    const double h = r.height() * kPointsPerMillimetre;
    // The same strip counted from the other side: on a page 200 mm wide, 50 to 100 mm becomes 100
    // to 150 mm.
    if (mirror)
        x = pageRect.width() * kPointsPerMillimetre - (x + w);
    out.area = QRectF(x, y, w, h);
    return out;
}

void PDFEditor::RenderVisibleArea(bool force, const QRectF& visible)
{
    LabelTab* tab = CurrentTab();
    if (!force && tab && SameRect(visible, lastVisibleRect) && SamePoint(tab->pagePos, lastPagePos))
        return;
    if (!HasSceneAndView() || !tab || !tab->page)
        return;
    form->loadingProgressBar->show();
    ShowStatus(tr("Update PDF Data... Please wait."));
    form->loadingProgressBar->repaint();
    busy = true;

    const EditorPdfRecord& settings = tab->record.pdf;
    const VisibleRender render = VisibleRenderArea(visible, tab->pagePos, tab->pageRect, settings.mirrorOutput);
    tab->renderRect = render.renderRect;
    // renderRect is relative to the page, not the scene, but the shift leaves its size in pixels
    // right, and ViewDpi reads only the width.
    const QRectF viewRect = currentView->mapFromScene(tab->renderRect).boundingRect();
    const int dpi = ViewDpi(viewRect, tab->renderRect);
    if (dpi > 0) {
        try {
            tab->page->RenderToImage(render.area, dpi, currentScene->Page().image, settings.overprintIsActive,
                                     settings.mirrorOutput);
        } catch (const Exception& e) {
            OnRenderFailure(e.Message());
            return;
        }
        currentScene->UpdatePage(tab->renderRect, viewRect);
        currentScene->update();
    }
    // Remembered only when no render failed; after a failure the early return keeps the old
    // values, so an unforced request for the same view can try again.
    lastVisibleRect = visible;
    lastPagePos = tab->pagePos;
    busy = false;
    form->loadingProgressBar->hide();
    ShowStatus(tr("Update complete"));
}

} // namespace ka
