#pragma once

#include "carton/records/PCurveFaceData.h"

#include <QDialog>
#include <QMetaType>
#include <QPointF>
#include <QVector>

#include <memory>

class Ui_curvedFaceEditorClass;

namespace ka {

class CurvedFaceScene;

/// \brief "Curved Face Editor": a tool window in which the fold angles of one curved face are set
/// on a picture of its cross-section. Every angle edit is sent at once (updateCFEFoldAngles); the
/// caller applies it to the carton. The window is shown without being modal.
class CurvedFaceEditor : public QDialog
{
    Q_OBJECT
public:
    CurvedFaceEditor(const PCurveFaceData& face, QWidget* parent);
    ~CurvedFaceEditor() override;

    CurvedFaceScene* Scene() const { return scene; }
    Ui_curvedFaceEditorClass& Form() { return *ui; }

    bool eventFilter(QObject* watched, QEvent* event) override;

Q_SIGNALS:
    void updateCFEFoldAngles(PCurveFaceData face, QVector<QPointF> points);
    void removeCurvedFace(int masterEdgeIndex);

public Q_SLOTS:
    void accept() override;
    void on_angleSpinBox_valueChanged(double value);
    void SelectionChanged(QVector<int> joints, QVector<float> angles);
    void on_removeCFButton_clicked();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui_curvedFaceEditorClass> ui;
    CurvedFaceScene* scene = nullptr;
    bool updating = false;
    PCurveFaceData face;
};

} // namespace ka

Q_DECLARE_METATYPE(ka::PCurveFaceData)
