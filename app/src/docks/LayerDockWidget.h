#pragma once

#include "model/MaterialMetaData.h"
#include "ui_layerDW.h"

#include <QDateTime>
#include <QDockWidget>
#include <QHash>
#include <QMap>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

class QScrollArea;
class QUndoCommand;
class QVBoxLayout;

namespace ka {

class Document;
class LayerWidget;
class LiveMaterialEdit;
class MaterialEditor;

/// \brief The "Layers" panel: the layers of one label, front first, where effect layers bound to
/// the label's spot colours are added, changed, moved, deleted and given a material. It keeps no
/// layer data: it reads the document, changes it only through undo commands and rebuilds its rows
/// from the document after every change.
class LayerDockWidget : public QDockWidget, public Ui_layerDWClass
{
    Q_OBJECT

public:
    LayerDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~LayerDockWidget() override;

    void SetDocument(const QSharedPointer<Document>& document);
    /// Lists the label objectId names, or the only label of the model it names; tabIndex is kept.
    void RebuildLayerList(uint objectId, int tabIndex);
    /// For the main window's tabs: the label a tab shows (0 for none).
    void ShowLabelLayers(uint labelId, int tabIndex) { RebuildLayerList(labelId, tabIndex); }
    void SetupLayerList();
    void UpdateButtons();
    /// The highlighted row's layer, 0 when none.
    uint SelectedLayerId() const;
    /// layerId 0 with newLayer adds a layer; true when a command was pushed.
    bool EditEffectLayer(uint layerId, bool newLayer);
    /// Reads the metadata of every ".mat" below folder into the material map (each sub-folder is a
    /// category); a file whose metadata cannot be read is left out with a status message.
    void ScanMaterials(const QString& folder, bool recursive);
    void EditLayerMaterial(uint layerId);

    uint CurrentLabel() const { return m_currentLabel; }
    const QVector<LayerWidget*>& Rows() const { return m_rows; }
    const QMap<QString, MaterialMetaData>& MaterialMap() const { return m_materialMap; }
    const QStringList& Categories() const { return m_categories; }
    /// The root materials are read from and written to: the alternative folder when it is on and
    /// exists, otherwise "Materials" under the shared data folder.
    static QString MaterialsRoot();
    LiveMaterialEdit* MaterialEdit() const { return m_materialEdit; }

public Q_SLOTS:
    void selectionChanged(const QVector<uint>& first, const QVector<uint>& second);
    void externalLayerUpdate();
    void layerSelected(uint layerId);
    void effectEdited(uint layerId);
    void materialEdited(uint layerId);
    void layerMatEditClose();
    void on_moveUpButton_clicked();
    void on_moveDownButton_clicked();
    void on_addFXLayerButton_clicked();
    void on_delLayerButton_clicked();

private:
    void Move(bool up);
    void Push(QUndoCommand* command);

    QSharedPointer<Document> m_document;
    QWidget* m_mainWindow;
    QVector<LayerWidget*> m_rows;
    QScrollArea* m_scrollArea = nullptr;
    QWidget* m_listWidget = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QString m_materialsFolder;
    QMap<QString, MaterialMetaData> m_materialMap;
    QStringList m_categories;
    struct ScannedMeta
    {
        QDateTime modified;
        qint64 size = -1;
        MaterialMetaData meta;
    };
    // Metadata already read, by path; a file is read again when it changes.
    QHash<QString, ScannedMeta> m_scanCache;
    int m_tabIndex = 0;
    uint m_currentLabel = 0;
    LiveMaterialEdit* m_materialEdit;
    QVector<QMetaObject::Connection> m_connections;
};

} // namespace ka
