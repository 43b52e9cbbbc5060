#pragma once

#include <QStandardItemModel>

namespace ka {

/// What a row of the object tree stands for (the value under ObjectRole::KindRole).
enum ObjectItemKind : int {
    ModelItem = 0,
    /// A node, a mesh (the node in IdRole, the mesh in OwnerRole), a carton face or a shelf row.
    NodeItem = 1,
    MaterialItem = 3,
    LabelItem = 4,
    LabelMaterialItem = 5,
};

/// The data roles of an object tree row besides its text and icon.
namespace ObjectRole {
/// The primary identifier or index: a model, node, label identifier, a material index.
constexpr int IdRole = Qt::UserRole;
constexpr int KindRole = Qt::UserRole + 1;
/// A second identifier or index: the mesh of a mesh row, the model index of a material row.
constexpr int OwnerRole = Qt::UserRole + 2;
/// The material index of a mesh row; true for a label's front material row, false for its back.
constexpr int ExtraRole = Qt::UserRole + 3;
/// The object's own name, which the in-place editor edits; the shown text may carry a prefix.
constexpr int NameRole = Qt::UserRole + 4;
/// The identifier a rename of the row goes to: the object whose name the row shows.
constexpr int RenameIdRole = Qt::UserRole + 5;
/// True on the rows of a shelf's copies.
constexpr int CopyRole = Qt::UserRole + 8;
} // namespace ObjectRole

/// \brief The rows of the object dock's tree. Rows are rebuilt from the document, never edited as
/// project data; the only behaviour of its own is which drops the tree accepts.
class ObjectStandardItemModel : public QStandardItemModel
{
    Q_OBJECT

public:
    ObjectStandardItemModel(int rows, int columns, QObject* parent);
    ~ObjectStandardItemModel() override;

    /// Accepts item-view drops onto material rows (a library material dragged there); changes
    /// nothing in the rows or the project.
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
};

} // namespace ka
