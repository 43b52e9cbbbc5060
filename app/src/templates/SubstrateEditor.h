#pragma once

#include "model/Material.h"
#include "model/MaterialMetaData.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;

namespace Ui {
class substrateEditorClass;
}

namespace ka {

class Substrate;

/// \brief "Substrate Editor": composes a substrate from materials of the material library and
/// saves it under a name in the shared "/Substrates" folder.
///
/// Accepted means a substrate was written; the caller then takes Name() (the encoded file name)
/// as the substrate just saved. A failed write is reported and leaves the editor open.
class SubstrateEditor : public QDialog
{
    Q_OBJECT
public:
    SubstrateEditor(Substrate* substrate, const QString& name, bool allowSave);
    ~SubstrateEditor() override;

    const QString& Name() const { return m_name; }
    /// The file a substrate of this name is stored in.
    QString SubstratePath(const QString& encodedName) const;

private Q_SLOTS:
    void on_saveButton_clicked();
    void on_saveAsButton_clicked();
    void on_frontCombo_currentIndexChanged(int index);
    void on_backCombo_currentIndexChanged(int index);
    void on_sideCombo_currentIndexChanged(int index);
    void on_frontCombo_highlighted(int index);
    void on_backCombo_highlighted(int index);
    void on_sideCombo_highlighted(int index);
    void on_sideCheckBox_stateChanged(int state);

private:
    /// A face's material when its name is not in the library: kept as the substrate had it.
    struct KeptMaterial
    {
        QString name;
        Material material;
    };

    void ScanLibrary();
    void SelectFace(QComboBox* combo, const Material& material, KeptMaterial& kept);
    void ShowPreview(QComboBox* combo, QLabel* preview, const KeptMaterial& kept, int index);
    Material ResolveFace(QComboBox* combo, const KeptMaterial& kept) const;
    bool SaveUnder(const QString& name);

    std::unique_ptr<Ui::substrateEditorClass> ui;
    Substrate* m_substrate = nullptr;
    QString m_name;
    bool m_allowSave = false;
    QString m_substratesFolder;
    QString m_materialsFolder;
    QMap<QString, MaterialMetaData> m_library;
    KeptMaterial m_keptFront;
    KeptMaterial m_keptBack;
    KeptMaterial m_keptSide;
};

} // namespace ka
