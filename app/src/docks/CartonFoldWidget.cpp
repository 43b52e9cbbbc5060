#include "docks/CartonFoldWidget.h"

#include "carton/engine/CartonFold.h"

#include <QScopedValueRollback>

namespace ka {

CartonFoldWidget::CartonFoldWidget(int row, float angle, bool curvedFaceMaster, const PCurveFaceData& face,
                                   QWidget* parent)
    : QWidget(parent), angle(angle), m_row(row), m_curvedFaceMaster(curvedFaceMaster), m_face(face)
{
    setupUi(this);
    angleSpinBox->setKeyboardTracking(false);
    angleSpinBox->setRange(-180.0, 180.0);
    ShowAngle(angle);
    curveFaceButton->setVisible(curvedFaceMaster);
}

CartonFoldWidget::~CartonFoldWidget() = default;

void CartonFoldWidget::ShowAngle(float stored)
{
    // A stored angle beyond the range shows clamped; it stays as stored until the user edits it.
    QScopedValueRollback<bool> updating(m_updating, true);
    angle = stored;
    angleSpinBox->setValue(double(stored));
}

void CartonFoldWidget::on_angleSpinBox_valueChanged(double value)
{
    if (m_updating)
        return;
    angle = float(value);
    if (m_curvedFaceMaster && !m_face.angles.isEmpty())
        m_face.angles[0] = angle;
    Q_EMIT angleChanged(m_row, angle);
}

void CartonFoldWidget::on_curveFaceButton_clicked()
{
    if (m_editor)
        delete m_editor.data();
    m_editor = new CurvedFaceEditor(m_face, this);
    connect(m_editor, &QDialog::accepted, this, &CartonFoldWidget::curveFaceEditorClose);
    connect(m_editor, &QDialog::rejected, this, &CartonFoldWidget::curveFaceEditorClose);
    connect(m_editor, &CurvedFaceEditor::updateCFEFoldAngles, this, &CartonFoldWidget::UpdateGroupAngles);
    m_editor->show();
}

void CartonFoldWidget::curveFaceEditorClose()
{
    // Not freed at once: the editor is still delivering the signal that closes it.
    if (m_editor)
        m_editor->deleteLater();
    m_editor = nullptr;
}

void CartonFoldWidget::UpdateGroupAngles(PCurveFaceData face, QVector<QPointF> profile)
{
    if (m_updating)
        return;
    const QVector<float> angles =
        face.angles.size() == face.edgeIDs.size() ? face.angles : CurveProfileAngles(profile);
    if (!angles.isEmpty()) {
        QScopedValueRollback<bool> updating(m_updating, true);
        angleSpinBox->setValue(double(angles.first()));
    }
    // Reopening the editor starts from what it last sent.
    m_face = face;
    Q_EMIT groupAngleChanged(m_row, face);
}

} // namespace ka
