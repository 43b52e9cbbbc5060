#pragma once

#include "carton/editor/CurvedFaceEditor.h"
#include "carton/records/PCurveFaceData.h"

#include "ui_cartonFoldWidget.h"

#include <QPointF>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace ka {

/// \brief The editor of one fold in the carton fold table: the angle, and for the fold that drives
/// a curved face a button that opens the curved face editor. It only reports edits; the dock
/// turns them into commands.
class CartonFoldWidget : public QWidget, public Ui_cartonFoldWidgetClass
{
    Q_OBJECT

public:
    CartonFoldWidget(int row, float angle, bool curvedFaceMaster, const PCurveFaceData& face, QWidget* parent);
    ~CartonFoldWidget() override;

    /// The angle last taken from the spin box or written by the dock (degrees). May lie outside
    /// what the spin box can show.
    float angle = 0.0f;

    int Row() const { return m_row; }
    const PCurveFaceData& CurvedFace() const { return m_face; }
    CurvedFaceEditor* Editor() const { return m_editor; }
    /// Writes a stored angle without reporting it: the spin box shows it clamped to its range,
    /// and the angle keeps the value as stored.
    void ShowAngle(float stored);

Q_SIGNALS:
    void angleChanged(int row, float angle);
    void groupAngleChanged(int row, PCurveFaceData face);

public Q_SLOTS:
    void on_angleSpinBox_valueChanged(double value);
    void on_curveFaceButton_clicked();
    void curveFaceEditorClose();
    void UpdateGroupAngles(PCurveFaceData face, QVector<QPointF> profile);

private:
    int m_row;
    bool m_curvedFaceMaster;
    PCurveFaceData m_face;
    QPointer<CurvedFaceEditor> m_editor;
    bool m_updating = false;
};

} // namespace ka
