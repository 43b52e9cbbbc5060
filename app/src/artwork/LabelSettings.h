#pragma once

#include <QDialog>
#include <QMap>
#include <QVector>

#include <memory>

class QListWidgetItem;

namespace Ui {
class labelDimsClass;
}

namespace ka {

class Model;

/// \brief The "Label dimensions" dialog: a label's name and size, its double-sided and overlap
/// choices and the model meshes it may flow across.
///
/// The dialog changes no document data; after an accepted dialog the caller reads the results.
class LabelSettings : public QDialog
{
    Q_OBJECT
public:
    LabelSettings(const QString& name, Model* model, const QVector<uint>& includedNodes, bool nameEditable,
                  bool doubleSided, bool disableDoubleSided, bool gapJumping, bool overlapRight, bool twoInchDefault,
                  QWidget* parent, float width, float height, float gapDistance);
    ~LabelSettings() override;

    float width;
    float height;
    float resultWidth = 0.0f;
    float resultHeight = 0.0f;
    QString name;
    QString resultName;
    bool nameEditable;
    Model* model;
    /// The nodes the label may flow across, as edited in the dialog.
    QVector<uint> includedNodes;
    /// Display name of each listable mesh to the ID of the node holding it; a name already taken by
    /// another node gets a " (n)" suffix.
    QMap<QString, uint> meshMap;
    bool doubleSided;
    bool gapJumping;
    float gapDistance;
    bool overlapRight;
    bool twoInchDefault;

    Ui::labelDimsClass* Form() const { return m_form.get(); }

public Q_SLOTS:
    void accept() override;
    void on_excludeButton_clicked();
    void on_includeButton_clicked();
    void on_meshIncludeListWidget_itemSelectionChanged();
    void on_meshExcludeListWidget_itemSelectionChanged();
    void on_meshIncludeListWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_meshExcludeListWidget_itemDoubleClicked(QListWidgetItem* item);
    void on_doubleSidedCheckBox_stateChanged(int state);
    void on_gapCheckBox_stateChanged(int state);
    void on_gapSpinBox_valueChanged(int value);
    void on_overlapRightCheckBox_toggled(bool checked);

private:
    void Initialise();
    void BuildMeshMap();
    void AddMeshEntry(const QString& display, uint nodeId);
    void FillLists();
    void Exclude(const QList<QListWidgetItem*>& items);
    void Include(const QList<QListWidgetItem*>& items);

    std::unique_ptr<Ui::labelDimsClass> m_form;
};

} // namespace ka
