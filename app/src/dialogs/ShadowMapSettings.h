#pragma once

#include "scene/ShadowLight.h"
#include "scene/ShadowMap.h"

#include <QDialog>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QSlider;
class QSpinBox;

namespace Ui {
class shadowMapSettingsClass;
}

namespace ka {

class ShadowMapOwner;

/// \brief "Shadow Map Editor": edits the lights of one shadow map (add, delete, rename, and for the
/// selected light its position, opacity, softness and fade as slider and spin box pairs).
///
/// The dialog works on a copy of the map's lights. Every value change, addition and deletion is
/// shown at once in the document's current shadow map (unless read-only); Save writes the lights
/// into the given map, Save As writes them and a new name, and both accept. Cancelling or closing
/// leaves the map as it was and gives the document back the shadow map it had when the dialog
/// opened. The dialog writes no files and records nothing for undo: after acceptance the caller
/// saves the map and records the change.
///
/// Read-only (the built-in default map): Save is unavailable and the document is not changed;
/// the user can still edit the list and use Save As.
class ShadowMapSettings : public QDialog
{
    Q_OBJECT
public:
    /// Asks the user for a file name only, proposing proposed (shown selected); true with the
    /// entered name in name when the user confirmed one. The caller supplies the program's
    /// name-only save dialog.
    using NameRequest = std::function<bool(QWidget* parent, const QString& proposed, QString* name)>;

    /// map is edited in place on Save and Save As and must stay valid while the dialog lives;
    /// document may be null (nothing is previewed then). Without a name request Save As is
    /// unavailable.
    ShadowMapSettings(QSharedPointer<ShadowMapOwner> document, ShadowMap* map, bool readOnly,
                      QWidget* parent = nullptr, NameRequest askName = {});
    ~ShadowMapSettings() override;

    /// The working copy of the lights the controls edit.
    const QVector<ShadowLight>& Lights() const { return lights; }

public Q_SLOTS:
    /// Gives the document back the shadow map it had when the dialog opened.
    void reject() override;

private Q_SLOTS:
    void on_vertPosSlider_valueChanged(int value);
    void on_horizPosSlider_valueChanged(int value);
    void on_opacitySlider_valueChanged(int value);
    void on_softnessSlider_valueChanged(int value);
    void on_fadeSlider_valueChanged(int value);
    void on_vertPosSpinBox_valueChanged(int value);
    void on_horizPosSpinBox_valueChanged(int value);
    void on_opacitySpinBox_valueChanged(int value);
    void on_softnessSpinBox_valueChanged(int value);
    void on_fadeSpinBox_valueChanged(int value);
    void on_addLightButton_clicked();
    void on_deleteLightButton_clicked();
    void on_saveButton_clicked();
    void on_saveAsButton_clicked();
    void on_lightNameLineEdit_editingFinished();
    void lightSelectionChanged();

private:
    /// Stores value in field of the selected light, shows it on both controls of the field and
    /// previews it in the document.
    void ValueChanged(qint32 ShadowLight::*field, int value, QSlider* slider, QSpinBox* spinBox);
    /// Lists the working lights and selects the first.
    void FillList();
    /// The row of the selected light, or -1.
    int SelectedRow() const;
    /// Hands the document its own map with the working lights in place of its lights.
    void PreviewLights();
    /// Save needs lights and a writable map, Save As lights and a name request.
    void UpdateSaveButtons();

    std::unique_ptr<Ui::shadowMapSettingsClass> form;
    QSharedPointer<ShadowMapOwner> document;
    ShadowMap* map = nullptr;
    bool readOnly = false;
    bool updating = false;
    QVector<ShadowLight> lights;
    NameRequest askName;
    // The document's map as the dialog found it, put back on cancel once the dialog changed it.
    ShadowMap documentOnOpen;
    bool documentChanged = false;
};

} // namespace ka
