#include "docks/TemplateListWidget.h"

TemplateListWidget::TemplateListWidget(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setMovement(QListView::Snap);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMinimumSize(0, 160);
}
