#include "docks/ObjectDelegate.h"

#include "docks/ObjectStandardItemModel.h"
#include "document/Document.h"

#include <QLineEdit>

#include <algorithm>

namespace ka {

ObjectDelegate::ObjectDelegate(QObject* parent) : QItemDelegate(parent) {}

ObjectDelegate::~ObjectDelegate() = default;

bool ObjectDelegate::IsRenamable(const QModelIndex& index)
{
    const int kind = index.data(ObjectRole::KindRole).toInt();
    // Shelf item rows carry no object (identifier 0); they have nothing a rename could reach.
    return (kind == ModelItem || kind == NodeItem) && index.data(ObjectRole::RenameIdRole).toUInt() != 0;
}

QWidget* ObjectDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (!IsRenamable(index))
        return nullptr;
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    return editor;
}

void ObjectDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line)
        return;
    // The bare name, so that a commit never carries the row's "Model - " prefix into the name,
    // and a name stored longer than the typing limit is not cut just by opening the editor.
    const QString name = index.data(ObjectRole::NameRole).toString();
    line->setMaxLength(std::max(kMaxTypedName, int(name.size())));
    line->setText(name);
}

void ObjectDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || !IsRenamable(index))
        return;
    if (line->text() != index.data(ObjectRole::NameRole).toString())
        model->setData(index, line->text(), ObjectRole::NameRole);
}

void ObjectDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}

bool ObjectDelegate::editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&)
{
    return false;
}

} // namespace ka
