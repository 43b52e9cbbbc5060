#pragma once

#include "carton/engine/CartonFold.h"
#include "document/Document.h"

#include "ui_cartonDW.h"

#include <QDockWidget>
#include <QSharedPointer>
#include <QVector>

namespace ka {

class CartonFoldWidget;

/// \brief The "Carton Options" dock: the folds of the selected carton, one row each with its angle,
/// and a row per curved face that drives all of that face's folds.
///
/// Rows are found by their fold's edge: every refresh (an undo, the time line) reads the carton's
/// folds again and writes each row from the fold of its edge, so a row never shows, or sends, an
/// angle the carton no longer has.
class CartonDockWidget : public QDockWidget, public Ui_cartonDWClass
{
    Q_OBJECT

public:
    CartonDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                     Qt::WindowFlags flags = Qt::WindowFlags());
    ~CartonDockWidget() override;

    void SetDocument(const QSharedPointer<Document>& document);

    int CurrentCartonId() const { return m_currentCartonId; }
    const QVector<CartonFoldWidget*>& RowWidgets() const { return m_rowWidgets; }
    /// How many times the table was filled (for tests).
    int BuildCount() const { return m_buildCount; }

public Q_SLOTS:
    void userSelectionChanged(const QVector<uint>& ids, const QVector<uint>& secondary);
    void cartonTemplateAdded(uint id);
    void cartonTemplateRemoved();
    void updateFoldAngles();
    void externalUpdateFoldAngles();
    void foldValueChanged(int row, float angle);
    void foldGroupAngleChanged(int row, PCurveFaceData face);
    void foldItemSelectionChanged();
    void on_centreCheckBox_stateChanged(int state);
    void on_cartonToMeshButton_clicked();

private:
    void InitControls();
    void BuildFoldTable();
    void ClearFoldTable();
    void MarkSelectedFold(int modelIndex, int nodeIndex);
    void Deactivate();
    const Model* CurrentCarton() const;
    /// The current frame's animated offset of the fold: by edge on a curved carton, by node on a
    /// folded one; 0 when the frame does not animate it. found tells whether it does.
    float FoldOffset(const TimeLineFrame& frame, const CartonFoldEntry& entry, bool curved, bool* found) const;
    /// Writes every row from the carton's folds as stored now (plus the frame's offsets), matching
    /// rows to folds by edge; with onlyAnimated, rows whose fold the frame does not animate stay.
    void RefreshRows(bool onlyAnimated);
    void PushFoldAngle(float angle, int edgeId, uint nodeId);

    QSharedPointer<Document> m_document;
    bool m_updating = false;
    int m_currentCartonId = -1;
    QVector<CartonFoldEntry> m_listed;
    QVector<CartonFoldEntry> m_all;
    QVector<CartonFoldWidget*> m_rowWidgets;
    int m_buildCount = 0;
};

} // namespace ka
