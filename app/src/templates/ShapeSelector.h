#pragma once

#include "templates/Shape.h"

#include "ui_shapeSelectorClass.h"

#include <QDialog>
#include <QMap>
#include <QString>

class QListWidgetItem;

namespace ka {

/// \brief The shape library as a modal icon view: imports shapes from DXF and CF2 drawings,
/// deletes them, and hands back the shape the user picks.
///
/// Callers run it with exec() and, when it is accepted, load SelectedShapePath (the file the
/// picked entry was read from; SelectedShapeName is its stored name).
class ShapeSelector : public QDialog, public Ui_shapeSelectorClass
{
    Q_OBJECT
public:
    explicit ShapeSelector(QWidget* parent);

    /// Reloads the library from the folder and refills the list.
    void RefreshShapeList();
    /// Adds every shape file below folder to the library.
    void LoadShapes(const QString& folder);
    /// The tool tip of a list item: "Size: WxH\nPoints: N".
    static QString ShapeSummary(const Shape& shape);

    const QMap<QString, Shape>& Library() const { return m_library; }
    const QString& ShapesFolder() const { return m_shapesFolder; }

    QString SelectedShapeName;
    QString SelectedShapePath;

private Q_SLOTS:
    void shapeListSelectionChanged();
    void shapeItemDoubleClicked(QListWidgetItem* item);
    void on_addShapeButton_clicked();
    void on_removeShapeButton_clicked();

private:
    void Initialise();

    QString m_shapesFolder;
    QMap<QString, Shape> m_library;
};

} // namespace ka
