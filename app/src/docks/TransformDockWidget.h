#pragma once

#include "docks/NodeBoxCache.h"
#include "document/Document.h"
#include "geometry/primitives/AABoundingBox.h"

#include "ui_transformDW.h"

#include <QDockWidget>
#include <QSharedPointer>
#include <QTimer>
#include <QVector3D>
#include <QVector>

class QAction;

namespace ka {

/// \brief The "Transform" dock: size and position of the selected objects, and fields and buttons
/// that move, scale and turn them by exact values.
///
/// Every edit acts on the stored selection by the difference between the typed and the shown
/// value, on the edited axes only: the other axes keep their stored values exactly, whatever the
/// fields show of them (whole degrees, two decimals, the percent fields' range).
class TransformDockWidget : public QDockWidget, public Ui_transformDWClass
{
    Q_OBJECT

public:
    /// Which axes an edit changes.
    enum Axis { AxisX = 1, AxisY = 2, AxisZ = 4, AllAxes = 7 };

    TransformDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                        Qt::WindowFlags flags = Qt::WindowFlags());
    ~TransformDockWidget() override;

    void SetDocument(const QSharedPointer<Document>& document);
    /// Reads the objects into the fields and remembers their values for the next edit.
    void UpdateFromSelection(const QVector<uint>& ids);
    void UpdateButtonStates();

    const QVector<uint>& CurrentSelection() const { return m_selection; }
    /// A refresh asked for by the document in this turn of the event loop that has not run yet.
    bool RefreshPending() const { return m_refreshTimer.isActive(); }
    /// How many full refreshes have run (for tests).
    int RefreshCount() const { return m_refreshCount; }
    const NodeBoxCache& BoxCache() const { return m_boxCache; }

public Q_SLOTS:
    void userSelectionChanged(const QVector<uint>& selected, const QVector<uint>& below);
    void modelUpdated();
    void viewUpdated();
    void updateTranslationScaling();
    void actionTriggered(QAction* action);

    void on_transXSpinBox_valueChanged(double value);
    void on_transYSpinBox_valueChanged(double value);
    void on_transZSpinBox_valueChanged(double value);
    void on_scaleXSpinBox_valueChanged(double value);
    void on_scaleYSpinBox_valueChanged(double value);
    void on_scaleZSpinBox_valueChanged(double value);
    void on_rotateXSpinBox_valueChanged(int value);
    void on_rotateYSpinBox_valueChanged(int value);
    void on_rotateZSpinBox_valueChanged(int value);
    void on_minusRotXButton_clicked();
    void on_plusRotXButton_clicked();
    void on_minusRotYButton_clicked();
    void on_plusRotYButton_clicked();
    void on_minusRotZButton_clicked();
    void on_plusRotZButton_clicked();
    void on_scaleXSizeSpinBox_valueChanged(double value);
    void on_scaleYSizeSpinBox_valueChanged(double value);
    void on_scaleZSizeSpinBox_valueChanged(double value);
    void on_minusWidthButton_clicked();
    void on_plusWidthButton_clicked();
    void on_minusHeightButton_clicked();
    void on_plusHeightButton_clicked();
    void on_minusDepthButton_clicked();
    void on_plusDepthButton_clicked();
    void on_dupButton_toggled(bool checked);
    void on_groundButton_clicked();
    void on_centerButton_clicked();
    void on_resetButton_clicked();

private:
    void ApplyTranslation(const QVector3D& wanted, int axes);
    void ApplyScale(const QVector3D& wanted, int axes);
    void ApplyRotation(const QVector3D& wanted, int axes);
    /// Pushes one command moving, scaling or turning every selected node by wanted minus shown on
    /// the given axes.
    void Apply(int mode, const QVector3D& wanted, const QVector3D& shown, const QVector<QVector3D>& values,
               const QVector<QVector3D>& stored, int axes, bool mergeable);
    QVector<uint> DuplicateSelectionAt(const QVector3D& position);
    /// Each selected node's centre less the selection's, when the selection spans two models.
    void ComputePivotOffsets();
    void PercentEdited(int axis, double value);
    void RotationEdited(int axis, int value);
    void QuarterTurn(int axis, int turn);
    void SizeEdited(int axis, double value);
    void Nudge(int axis, int sign);
    void WriteTranslation();
    void WriteRotation();
    void ScheduleRefresh(bool full);
    void RunScheduledRefresh();
    DoubleSpinBox* TranslationBox(int axis) const;
    QDoubleSpinBox* PercentBox(int axis) const;
    DoubleSpinBox* SizeBox(int axis) const;
    QSpinBox* RotationBox(int axis) const;

    QSharedPointer<Document> m_document;
    AABoundingBox m_box;
    QVector3D m_size;
    uint m_currentNodeId = 0;
    int m_currentNodeIndex = -1;
    int m_currentModelIndex = -1;
    QVector3D m_shownTranslation;
    QVector3D m_shownRotation;
    QVector3D m_shownScale{1.0f, 1.0f, 1.0f};
    bool m_updating = false;
    bool m_duplicateMode = false;
    QVector<QVector3D> m_pivotOffsets;
    QVector<uint> m_selection;
    /// As shown: stored values plus the current frame's animated offsets.
    QVector<QVector3D> m_rotations, m_translations, m_scales;
    /// As stored in the nodes, what an edit outside animation mode starts from.
    QVector<QVector3D> m_storedRotations, m_storedTranslations;
    QTimer m_refreshTimer;
    bool m_fullRefreshPending = false;
    int m_refreshCount = 0;
    NodeBoxCache m_boxCache;
};

} // namespace ka
