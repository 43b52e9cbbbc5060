/*
 * Links the angle field to the joints picked in a drawing of the face. Picking joints fills the
 * field, and editing the field changes the picked joints, copies all angles back into face and
 * signals the caller. The updating flag keeps the first direction from setting off the second. An
 * application-wide event filter lets the selection keys work while the field has the focus.
 */
#include "carton/editor/CurvedFaceEditor.h"

#include "carton/editor/CurvedFaceScene.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/prompt/Prompt.h"

#include "ui_curvedFaceEditorClass.h"

#include <QApplication>
#include <QKeyEvent>

namespace ka {

CurvedFaceEditor::CurvedFaceEditor(const PCurveFaceData& curvedFace, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui_curvedFaceEditorClass>()), face(curvedFace)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::Tool);
    PrepareDialogWindow(this);
    QGraphicsView* view = ui->curvedEditView;
    view->setFixedSize(610, 610);
    view->setFrameStyle(0);
    view->setAlignment(Qt::AlignCenter);
    view->setFocusPolicy(Qt::ClickFocus);
    view->setDragMode(QGraphicsView::NoDrag);
    view->setRenderHint(QPainter::Antialiasing, true);
    // Installed on the application, so it sees key presses meant for any widget, and eventFilter
    // has to check the target itself.
    qApp->installEventFilter(this);
    scene = new CurvedFaceScene(face.angles, this);
    view->setScene(scene);
    connect(scene, &CurvedFaceScene::selChanged, this, &CurvedFaceEditor::SelectionChanged);
}

// The filter reads ui, so it is removed here, before the members are destroyed.
CurvedFaceEditor::~CurvedFaceEditor()
{
    qApp->removeEventFilter(this);
}

void CurvedFaceEditor::accept()
{
    QDialog::accept();
}

// With several joints picked the field shows the first one's angle. Without the updating flag,
// merely showing it would write that angle to all of them.
void CurvedFaceEditor::SelectionChanged(QVector<int>, QVector<float> angles)
{
    if (angles.isEmpty())
        return;
    updating = true;
    ui->angleSpinBox->setValue(angles.first());
    updating = false;
}

void CurvedFaceEditor::on_angleSpinBox_valueChanged(double value)
{
    if (updating)
        return;
    scene->SetSelectedAngle(float(value));
    // Taken from the scene after the change, so the signal carries the complete, current set of
    // angles.
    face.angles = scene->Angles();
    Q_EMIT updateCFEFoldAngles(face, scene->Points());
}

void CurvedFaceEditor::on_removeCFButton_clicked()
{
    const auto answer = Prompt::Warning(this, tr("Release Curved Face"),
                                        tr("Are you sure you want to release this Curved Face?"),
                                        PromptButton::Yes | PromptButton::No, PromptButton::No);
    if (answer != PromptButton::Yes)
        return;
    // The caller is told which face to release before the window closes; any answer but Yes leaves
    // both as they are.
    Q_EMIT removeCurvedFace(face.masterEdgeIndex);
    reject();
}

void CurvedFaceEditor::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_W:
        scene->MoveSelection(true);
        event->accept();
        break;
    case Qt::Key_S:
        scene->MoveSelection(false);
        event->accept();
        break;
    case Qt::Key_Alt:
        scene->altHeld = true;
        break;
    case Qt::Key_Shift:
        scene->shiftHeld = true;
        event->accept();
        break;
    default:
        break;
    }
    // Reached by every key, so that QDialog's own handling, such as closing on Escape, still
    // works.
    QDialog::keyPressEvent(event);
}

void CurvedFaceEditor::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt)
        scene->altHeld = false;
    if (event->key() == Qt::Key_Shift) {
        scene->shiftHeld = false;
        event->accept();
    }
    QWidget::keyReleaseEvent(event);
}

bool CurvedFaceEditor::eventFilter(QObject* watched, QEvent* event)
{
    // W and S move the pick even while the angle field has the focus; the field still gets the key.
    if (watched == ui->angleSpinBox && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_W || key->key() == Qt::Key_S) {
            scene->MoveSelection(key->key() == Qt::Key_W);
            key->accept();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CurvedFaceEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The square runs from -305 to 305, which puts the scene's origin in the middle and matches
    // the view's fixed size of 610 by 610.
    scene->setSceneRect(-305, -305, 610, 610);
    ui->curvedEditView->fitInView(scene->sceneRect(), Qt::KeepAspectRatio);
}

} // namespace ka
