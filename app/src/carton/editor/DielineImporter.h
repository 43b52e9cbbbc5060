#pragma once

#include <QColor>
#include <QCoreApplication>
#include <QString>
#include <QVector>

class QWidget;

namespace ka {

class CartonEdgeItem;

/// \brief Reads a die-line drawing (DXF, CF2, or the line art of a PDF or Illustrator file) into
/// new die-line edges for the carton editor, asking the user what the file does not say: the
/// drawing units of a DXF, which colours are cuts and folds, which PDF layers to read.
///
/// Nothing of the editor's current die-line is touched: the new edges are the importer's until
/// taken, so a file that cannot be read, holds no lines, or whose questions are cancelled leaves
/// the editor as it was. Every question and warning goes through the program's prompts. The
/// edges come out in millimetres, y down, centred on the origin, with index = position.
class DielineImporter
{
    Q_DECLARE_TR_FUNCTIONS(CartonTemplate)

public:
    enum Outcome { Imported, Failed, Cancelled };

    explicit DielineImporter(QWidget* parent);
    ~DielineImporter();
    DielineImporter(const DielineImporter&) = delete;
    DielineImporter& operator=(const DielineImporter&) = delete;

    /// Imports by the lower-cased suffix: "dxf", "cf2", "pdf" or "ai" (read as PDF). Failures
    /// have been shown to the user when this returns.
    Outcome Import(const QString& path);
    Outcome ImportDxf(const QString& path);
    Outcome ImportCf2(const QString& path);
    Outcome ImportPdf(const QString& path);

    /// The imported edges; the caller owns them from now on.
    QVector<CartonEdgeItem*> TakeEdges();
    const QVector<CartonEdgeItem*>& Edges() const { return m_edges; }

    /// Millimetres per drawing unit of the last DXF import (1 for the other formats).
    double Scale() const { return m_scale; }

    /// The file filter of the import's file dialog.
    static QString FileFilter();

private:
    // Asks which colours are cuts and folds when there are two or more; false when not assigned.
    bool AssignColours(const QVector<QColor>& colours, QColor* cut, QColor* fold);
    Outcome Fail(const QString& title, const QString& text);
    Outcome Finish();
    void Discard();

    QWidget* m_parent;
    QVector<CartonEdgeItem*> m_edges;
    double m_scale = 1.0;
};

} // namespace ka
