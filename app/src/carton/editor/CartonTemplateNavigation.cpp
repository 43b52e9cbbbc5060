/*
 * Keeps the scene's mode, the view's cursor and the visible area in step as buttons, mouse zooms
 * and keys change them. Key presses may set temporary states, such as panning while P is held or
 * zooming out while Ctrl is held, and the release handler uses the saved mode, cursor and flags to
 * put things back. The event filter sees keys before the widgets do, which lets it claim undo and
 * redo for this dialog and move points with the arrows.
 */
#include "carton/editor/CartonTemplate.h"

#include "carton/editor/CartonScene.h"
#include "common/AppGlobals.h"
#include "templates/TemplateCmdStack.h"

#include <QKeyEvent>
#include <QSettings>
#include <QUndoStack>

#include "ui_cartonTemplateClass.h"

// Moving the 2D view of the die-line and turning keys into editor actions.

namespace ka {

void CartonTemplate::on_selectButton_clicked()
{
    scene->SetMode(CartonScene::SelectLines);
    ui->editorGraphicsView->setCursor(selectPointCursor);
}

void CartonTemplate::on_zoomAreaButton_toggled(bool)
{
    // toggled also fires when the button is released; acting then could overwrite the mode set by
    // the button that takes over.
    if (!ui->zoomAreaButton->isChecked())
        return;
    scene->SetMode(CartonScene::ZoomArea);
    ui->editorGraphicsView->setCursor(zoomInCursor);
}

void CartonTemplate::on_zoomButton_toggled(bool)
{
    if (!ui->zoomButton->isChecked())
        return;
    scene->SetMode(CartonScene::ZoomClick);
    ui->editorGraphicsView->setCursor(zoomInCursor);
}

void CartonTemplate::on_panButton_toggled(bool)
{
    // Also when the button is released: the button taking over sets its own mode afterwards.
    scene->SetMode(CartonScene::Pan);
    ui->editorGraphicsView->setCursor(Qt::OpenHandCursor);
}

void CartonTemplate::on_fitToViewButton_clicked()
{
    FitView();
}

// Shows all items with a margin of 10 on each side and drops any zoom: items covering 100 by 50
// from (0, 0) give a rectangle of 120 by 70 from (-10, -10).
void CartonTemplate::FitView()
{
    if (!scene)
        return;
    const QRectF r = scene->itemsBoundingRect();
    const QRectF grown(r.x() - 10.0, r.y() - 10.0, r.width() + 20.0, r.height() + 20.0);
    ui->editorGraphicsView->setSceneRect(grown);
    ui->editorGraphicsView->fitInView(grown, Qt::KeepAspectRatio);
    viewZoom = 1.0f;
}

void CartonTemplate::sceneZoomArea(QRectF area)
{
    viewZoom = 1.0f;
    ui->editorGraphicsView->fitInView(area, Qt::KeepAspectRatio);
}

// Zooms one step around the clicked point by fitting a smaller or larger copy of the visible area,
// with ctrlZoomOut choosing the direction.
void CartonTemplate::sceneZoomInOut(QPointF centre)
{
    QGraphicsView* view = ui->editorGraphicsView;
    const QRectF v = view->mapToScene(view->viewport()->rect()).boundingRect();
    const double w = v.width();
    const double h = v.height();
    // One step moves every side by a tenth of the width.
    const double d = double(0.1f * float(w));
    // For a visible area of 400 by 300, d is 40: zooming in fits 320 by 220 and zooming out fits
    // 480 by 380, both centred on the click.
    const QRectF zoomIn(centre.x() - (w / 2.0 - d), centre.y() - (h / 2.0 - d), w - 2.0 * d, h - 2.0 * d);
    const QRectF zoomOut(centre.x() - (w / 2.0 + d), centre.y() - (h / 2.0 + d), w + 2.0 * d, h + 2.0 * d);
    const QRectF& target = ctrlZoomOut ? zoomOut : zoomIn;
    // A view cannot scroll beyond its scene rectangle, so without this a click near the border
    // would not end up in the middle.
    view->setSceneRect(target);
    view->fitInView(target, Qt::KeepAspectRatio);
}

// fitInView scales to the viewport's current size, which may not be final until the dialog is
// shown, so the fit is made here.
void CartonTemplate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!scene)
        return;
    scene->setSceneRect(scene->itemsBoundingRect());
    ui->editorGraphicsView->fitInView(scene->sceneRect(), Qt::KeepAspectRatio);
}

void CartonTemplate::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    AppGlobals::Settings()->setValue(QStringLiteral("CartonTemple/xSize"), width());
    AppGlobals::Settings()->setValue(QStringLiteral("CartonTemple/ySize"), height());
    // Resizing discards the user's zoom. FitView itself copes with a resize that arrives before
    // the scene exists.
    FitView();
}

// Once a scene exists, QDialog's own key handling is not called from here; keys that no branch
// takes are marked ignored so that Qt offers them to the parent.
void CartonTemplate::keyPressEvent(QKeyEvent* event)
{
    if (!scene) {
        QDialog::keyPressEvent(event);
        return;
    }
    bool handled = false;
    const int key = event->key();
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const int mode = scene->Mode();
    if (key == Qt::Key_P) {
        // Holding P repeats the press, but the mode is Pan by then, so the saved mode and cursor
        // are not overwritten with those of panning.
        if (mode != CartonScene::Pan) {
            savedMode = mode;
            savedCursor = ui->editorGraphicsView->cursor();
            panKeyHeld = true;
            scene->SetMode(CartonScene::Pan);
            ui->editorGraphicsView->setCursor(Qt::OpenHandCursor);
        }
        handled = true;
    } else if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        on_delButton_clicked();
        handled = true;
    } else if (ctrl && key == Qt::Key_A) {
        scene->SelectAll();
        handled = true;
    } else if (ctrl && key == Qt::Key_F) {
        scene->SelectFolds();
        handled = true;
    } else if (ctrl && key == Qt::Key_D) {
        scene->SelectCuts();
        handled = true;
    } else if (ctrl && key == Qt::Key_I) {
        scene->InvertSelection();
        handled = true;
    } else if (key == Qt::Key_Control && mode == CartonScene::ZoomClick) {
        ui->editorGraphicsView->setCursor(zoomOutCursor);
        scene->zoomIn = 0;
        scene->zoomFactor = 1.0f;
        // Read by sceneZoomInOut at the next click; the release handler resets it.
        ctrlZoomOut = true;
        handled = true;
    } else if (key == Qt::Key_S && mode == CartonScene::MovePoints) {
        scene->snapKey = true;
        handled = true;
    } else if (key == Qt::Key_Escape) {
        // Escape counts as handled even when no line is being drawn, so it does not close the
        // dialog as it would in a plain QDialog.
        if (scene->DrawingLine())
            scene->CancelLine();
        handled = true;
    } else if (key == Qt::Key_Shift && mode == CartonScene::AddLineMode) {
        scene->orthogonal = true;
        handled = true;
    } else if (key == Qt::Key_C) {
        if (scene->DrawingLine())
            scene->CloseLine();
        handled = true;
    }
    // The editor's own undo stack; the program's is never reached from here (see eventFilter).
    if (event->matches(QKeySequence::Undo)) {
        // The key is taken even when there is nothing to undo, so that it does not travel on to a
        // parent.
        if (commandStack->Stack()->canUndo())
            commandStack->undoClicked();
        handled = true;
    } else if (event->matches(QKeySequence::Redo)) {
        if (commandStack->Stack()->canRedo())
            commandStack->redoClicked();
        handled = true;
    }
    update();
    if (!handled)
        event->ignore();
}

void CartonTemplate::keyReleaseEvent(QKeyEvent* event)
{
    // A held key sends repeated releases as well; acting on them would end panning while P is
    // still down.
    if (!scene || event->isAutoRepeat()) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    bool handled = false;
    const int key = event->key();
    if (key == Qt::Key_P && scene->Mode() == CartonScene::Pan) {
        // Pan mode chosen with the pan button stays.
        if (panKeyHeld) {
            scene->SetMode(savedMode);
            ui->editorGraphicsView->setCursor(savedCursor);
            panKeyHeld = false;
        }
        handled = true;
    }
    if (scene->zoomIn == 0 && scene->Mode() == CartonScene::ZoomClick) {
        ui->editorGraphicsView->setCursor(zoomInCursor);
        scene->zoomIn = 1;
        scene->zoomFactor = 1.0f;
        ctrlZoomOut = false;
        handled = true;
    }
    if (key == Qt::Key_Shift) {
        scene->orthogonal = false;
        handled = true;
    } else if (key == Qt::Key_S) {
        scene->snapKey = false;
        scene->snapTarget = nullptr;
        handled = true;
    }
    update();
    if (!handled)
        event->ignore();
}

bool CartonTemplate::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    auto* keyEvent = static_cast<QKeyEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf is true only for widgets in the same window, so keys typed into a separate
    // window opened from this dialog are left alone.
    const bool inDialog = widget && (widget == this || isAncestorOf(widget));
    if (type == QEvent::ShortcutOverride) {
        // Undo and redo keys belong to the editor while it has the focus, never to an application
        // shortcut of the program's undo stack.
        if (inDialog && (keyEvent->matches(QKeySequence::Undo) || keyEvent->matches(QKeySequence::Redo)))
            event->accept();
        return QDialog::eventFilter(watched, event);
    }
    // Arrow keys nudge the selected points, once per press, only for the editor view (the event
    // passes every parent on its way, and other fields use the arrows themselves).
    QGraphicsView* view = ui->editorGraphicsView;
    if (scene && scene->Mode() == CartonScene::MovePoints && (watched == view || watched == view->viewport())) {
        // Arrows move by 1 scene unit, or by 0.1 with Shift. Scene y grows downwards, so Shift+Up
        // gives dy = -0.1.
        const float step = keyEvent->modifiers().testFlag(Qt::ShiftModifier) ? 0.1f : 1.0f;
        float dx = 0.0f;
        float dy = 0.0f;
        switch (keyEvent->key()) {
        case Qt::Key_Up: dy = -step; break;
        case Qt::Key_Down: dy = step; break;
        case Qt::Key_Left: dx = -step; break;
        case Qt::Key_Right: dx = step; break;
        default: break;
        }
        if (dx != 0.0f || dy != 0.0f) {
            scene->NudgePoints(dx, dy);
            event->accept();
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ka
