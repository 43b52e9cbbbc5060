#pragma once

#include "document/Document.h"
#include "scene/ShadowMap.h"

#include "ui_sfxDW.h"

#include <QDockWidget>
#include <QMap>
#include <QMetaObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class QSlider;
class QUndoCommand;

namespace ka {

/// \brief "Special FX": the scene-wide effects of the open project (colour correction of the
/// environment, floor reflections, ambient occlusion, the shadow map and its library, how artwork
/// with all four process inks at zero is treated) and the fill of the selected flexible pack with
/// its rear seal.
///
/// Every change the user makes is one undoable command on the program's stack, except the fill
/// level while its slider is dragged (one command on release), the white-handling switch (a direct
/// write that marks the project modified) and the shadow map editor's live preview. What the
/// controls show always comes from the bound document: filling them never writes back, so binding a
/// project, undoing or redoing never adds a command of its own.
class SFXDockWidget : public QDockWidget, public Ui_sfxDWClass
{
    Q_OBJECT
public:
    /// The five colour-correction values of the environment.
    enum ColourValue
    {
        DiffuseContribution,
        Brightness,
        Contrast,
        Saturation,
        Hue,
    };

    SFXDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                  Qt::WindowFlags flags = Qt::WindowFlags());

    void SetDocument(const QSharedPointer<Document>& document);

    /// The stored value a position of a colour-correction control of that range stands for (the hue
    /// slider's tenths of a degree included).
    static float ColourValueOf(ColourValue which, int position, int minimum, int maximum);
    /// The position of a control of that range nearest to a stored value, so that every position
    /// survives a value round trip.
    static int ColourPositionOf(ColourValue which, float value, int minimum, int maximum);

    const QString& ShadowMapFolderPath() const { return m_shadowMapFolder; }
    const QString& DefaultMapName() const { return m_defaultMapName; }
    /// The maps listed, by name.
    const QMap<QString, ShadowMap>& ShadowMapLibrary() const { return m_shadowMaps; }
    uint SelectedModelId() const { return m_selectedModelId; }
    uint RearSealLabelId() const { return m_rearSealLabelId; }
    bool ArtworkEditorConnected() const { return m_artworkEditorConnected; }

private Q_SLOTS:
    void updateSelection(const QVector<uint>& selected, const QVector<uint>& other);
    void ModifierChanged(uint modelId, uint nodeId);
    void updateControls(uint modelId, float value);
    void aiConnectionStatusChanged(int status);
    void floorReflectionsChanged();
    void ambientOcclusionChanged();
    void ShadowLightsChanged();
    void FlexibilityChanged();
    void RearSealChanged(uint labelId);
    void DiffuseBrightnessChanged(float value);
    void BrightnessChanged(float value);
    void ContrastChanged(float value);
    void SaturationChanged(float value);
    void HueChanged(float value);
    void EnvironmentChanged();
    void UserNewEnvironmentAdded(const QString& name, bool select);

    void on_flexiSlider_valueChanged(int value);
    void on_flexiSlider_sliderPressed();
    void on_flexiSlider_sliderReleased();
    void on_rearSealDirectionComboBox_currentIndexChanged(int index);
    void on_liquidGroup_clicked();
    void on_fillColorWidget_colorChanged();
    void on_specularColorWidget_colorChanged();
    void on_transparencySlider_valueChanged(int value);
    void on_fillLevelSlider_valueChanged(int value);
    void on_floorReflectionsCheckBox_clicked(bool checked);
    void on_reflectOpacitySlider_valueChanged(int value);
    void on_reflectDepthSlider_valueChanged(int value);
    void on_floorOffsetSpinBox_valueChanged(double value);
    void on_ambientOcclusionCheckBox_clicked(bool checked);
    void on_ambientOpacitySlider_valueChanged(int value);
    void on_cmyk0HandlingCombo_currentIndexChanged(int index);
    void on_diffuseContribSlider_valueChanged(int value);
    void on_diffuseContribSlider_sliderPressed();
    void on_diffuseContribSpinBox_valueChanged(int value);
    void on_brightnessSlider_valueChanged(int value);
    void on_brightnessSlider_sliderPressed();
    void on_brightnessSpinBox_valueChanged(int value);
    void on_contrastSlider_valueChanged(int value);
    void on_contrastSlider_sliderPressed();
    void on_contrastSpinBox_valueChanged(int value);
    void on_saturationSlider_valueChanged(int value);
    void on_saturationSlider_sliderPressed();
    void on_saturationSpinBox_valueChanged(int value);
    void on_hueSlider_valueChanged(int value);
    void on_hueSlider_sliderPressed();
    void on_hueSpinBox_valueChanged(double value);
    void on_resetColorCorrectionButton_clicked();
    void on_fresnelEditorButton_clicked();
    void on_patternEditorButton_clicked();

    void on_showShadowsCheckBox_clicked(bool checked);
    void on_shadowMapCombo_currentIndexChanged(int index);
    void on_newShadowMapButton_clicked();
    void on_editShadowMapButton_clicked();
    void on_deleteShadowMapButton_clicked();

private:
    void Push(QUndoCommand* command);
    QSlider* ColourSlider(ColourValue which) const;
    float StoredColourValue(ColourValue which) const;
    /// Shows a stored value on the slider and its spin box.
    void ShowColourValue(ColourValue which, float value);
    void ColourSliderPressed(ColourValue which);
    void ColourSliderMoved(ColourValue which, int position);
    /// A spin box entry; value is the stored value it stands for.
    void ColourEntered(ColourValue which, float value);
    void PushColourChange(ColourValue which, float value, int mergeGroup);
    void ShowFloorReflections();
    void ShowAmbientOcclusion();
    void ShowFlexibleModel(const Model& model);
    /// The first special-effect modifier of the selected node, or null.
    const NodeModifier* SelectedModifier() const;
    void PushModifier(const NodeModifier& modifier, bool mergeable);

    void SetUpShadowMaps();
    void RefreshShadowMaps();
    void EnableShadowMapButtons();
    /// Saves a map the dock made or edited; false (after telling the user) when it cannot be.
    bool SaveMap(const ShadowMap& map);

    QSharedPointer<Document> m_document;
    bool m_updating = false;
    uint m_selectedModelId = 0;
    uint m_selectedNodeId = 0;
    uint m_rearSealLabelId = 0;
    float m_fillStart = 0.0f;
    bool m_artworkEditorConnected = false;
    int m_mergeGroups[Hue + 1] = {};

    QMap<QString, ShadowMap> m_shadowMaps;
    QString m_shadowMapFolder;
    QString m_defaultMapName;
    QString m_defaultMapPath;
    /// Library files already reported as unreadable, so each is reported once.
    QSet<QString> m_reportedShadowMapFiles;
    QMetaObject::Connection m_shadowLightsConnection;
};

} // namespace ka
