#include "docks/ObjectStandardItemModel.h"

#include <QMimeData>

namespace ka {

ObjectStandardItemModel::ObjectStandardItemModel(int rows, int columns, QObject* parent)
    : QStandardItemModel(rows, columns, parent)
{
}

ObjectStandardItemModel::~ObjectStandardItemModel() = default;

bool ObjectStandardItemModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                           const QModelIndex& parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!data || !data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")))
        return false;
    const QStandardItem* target = itemFromIndex(parent);
    if (!target)
        return false;
    const int kind = target->data(ObjectRole::KindRole).toInt();
    return kind == MaterialItem || kind == LabelMaterialItem;
}

} // namespace ka
