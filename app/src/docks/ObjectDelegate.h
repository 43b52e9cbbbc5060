#pragma once

#include <QItemDelegate>
#include <QSharedPointer>

namespace ka {

class Document;

/// \brief The object tree's in-place editor: model and node rows are renamed in a line edit that
/// holds the object's own name; the other rows open no editor here.
class ObjectDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    /// Names are typed up to this length; a longer stored name is shown whole and may be shortened.
    static constexpr int kMaxTypedName = 30;

    explicit ObjectDelegate(QObject* parent);
    ~ObjectDelegate() override;

    void SetDocument(const QSharedPointer<Document>& document) { m_document = document; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    /// Whether the row may be renamed in place: a model or node row that names an object.
    static bool IsRenamable(const QModelIndex& index);

private:
    QSharedPointer<Document> m_document;
};

} // namespace ka
