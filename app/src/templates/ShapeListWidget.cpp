#include "templates/ShapeListWidget.h"

#include "common/ZUNOShapeDropEvent.h"
#include "templates/Shape.h"
#include "templates/ShapeLibraryOwner.h"

#include <QFileInfo>
#include <QMouseEvent>

ShapeListWidget::ShapeListWidget(QWidget* parent) : QListWidget(parent), m_owner(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setMovement(QListView::Snap);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMinimumSize(0, 150);
}

void ShapeListWidget::mousePressEvent(QMouseEvent* event)
{
    m_press.Press(*event);
    QListWidget::mousePressEvent(event);
}

void ShapeListWidget::mouseMoveEvent(QMouseEvent* event)
{
    // The list's own move handling never runs: it would start the list's item drag instead.
    if (!m_press.Moved(*event))
        return;
    const QList<QListWidgetItem*> selected = selectedItems();
    if (selected.isEmpty())
        return;
    const auto* owner = dynamic_cast<const ka::ShapeLibraryOwner*>(m_owner);
    ka::Shape shape;
    if (!owner || !owner->FindLibraryShape(selected.first()->text(), shape))
        return;
    // The file the library read the shape from, never one built from the name stored inside it.
    if (shape.filename.isEmpty() || !QFileInfo(shape.filename).isFile())
        return;
    const QPixmap pixmap = shape.icon.pixmap(64, 71, QIcon::Normal, QIcon::Off);
    ka::LibraryDrag::Start(this, QLatin1String(ka::ZUNOShapeDropEvent::kPrefix) + shape.filename, false, pixmap,
                           false);
}
