#pragma once

#include "document/Document.h"
#include "lighting/image/FloatImage.h"
#include "scene/LightMapProject.h"
#include "scene/ShadowLight.h"

#include "ui_lightingEditorDW.h"

#include <QDockWidget>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

namespace ka {

class CLLightingRig;
class LightMapEditorScene;
class Progress;

/// \brief "Lighting Editor": edits the lighting of the open project's environment by painting
/// lights over a 2048 x 1024 light map, and picks environments from the "Maps" library.
///
/// The dock keeps its own working copy of the lighting (light map, HDR result, project). Binding a
/// document or loading one of its environments only reads it; the HDR result and the project reach
/// the document's environment at the first real lighting edit, which marks the project modified.
/// The render views take the new lighting when the dock pushes it: after every edit with "Update
/// Interactively" checked, otherwise on Update. Choosing a library environment is an undoable
/// "Change Environment"; lighting edits are not commands.
class LightingEditorDockWidget : public QDockWidget, public Ui_lightingEditorDWClass
{
    Q_OBJECT
public:
    /// The map size the renderer works at.
    static constexpr int kMapWidth = 2048;
    static constexpr int kMapHeight = 1024;
    /// The map view's height may shrink to this when the dock is short.
    static constexpr int kMinimumMapViewHeight = 100;
    /// The dynamic range runs from 1 to this, in the controls, in projects and in the tone curve.
    static constexpr float kMaxDynamicRange = 25.0f;
    /// The most lights a project brings in; projects and maps are shared files, so a project with
    /// more is cut to this many.
    static constexpr int kMaxLights = 64;

    LightingEditorDockWidget(const QSharedPointer<Document>& document, const QString& title, QWidget* parent = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~LightingEditorDockWidget() override;

    void SetDocument(const QSharedPointer<Document>& document);
    /// Makes the map view half as high as it is wide (width -1: the view's own width), or less
    /// (down to kMinimumMapViewHeight) while the dock has no room for that.
    void FitMapView(int width = -1);
    /// Whether the light-map renderer can render at all (on its OpenCL device or on the processor).
    bool IsLightingRigValid() const;
    /// Why the renderer's OpenCL device could not be used (the failing call and the devices found);
    /// empty when the device renders.
    QString LightingRigError() const;
    /// The program's "Error launching Zuno" box with details as its detailed text: the renderer
    /// could not start, or refused an input.
    static void ReportLightingRigError(QWidget* parent, const QString& details);
    /// The editing state differs from the environment file it came from.
    bool HasUnsavedEdits() const { return m_unsavedEdits; }
    /// Whether the user stepped back from the last save (its name, the overwrite question or its
    /// progress window's Cancel): nothing was written and nothing failed.
    bool LastSaveCancelled() const { return m_saveCancelled; }
    /// Writes the edited lighting into the library under the document's environment name (a new
    /// environment asks for a name first); false when nothing was written.
    bool SaveCurrentEnvironment();

    // The environment library ("Maps" of the shared data folder).
    /// Takes a 2:1 map or a 4:3 / 3:4 cube cross as a new environment and offers to save it;
    /// false when the file cannot be read or has another shape (nothing is changed then).
    bool ImportMap(const QString& path);
    /// Asks for a name (proposing name, else the map's) and writes the environment under it;
    /// false when the write failed or the prefilter was cancelled. A cancelled question counts as
    /// done.
    bool SaveEnvironmentAs(const QString& name);
    /// Writes map, hdr and the prefiltered images of hdr as the library's environment name. The
    /// prefilter runs on a worker under the program's progress window; its Cancel writes nothing
    /// and leaves the document as it was (false, with no message). False (after telling the user)
    /// when the file could not be written. A document whose source is hdr takes the saved maps, so
    /// the views light from them.
    bool WriteEnvironmentFile(const QImage& map, const FloatImage& hdr, int faceSize, bool usesDynamicRange,
                              const QString& name, Progress& progress);
    /// The ".env" file of an environment name inside the maps folder; empty for a name that could
    /// reach outside it (a path separator, a leading dot, a control character).
    QString MapPath(const QString& name) const;

    /// Rebuilds the editing state from the document's environment without changing it; while the
    /// start-up holds the lighting maps (LightingMaps::Held) it waits for RenderHeldLightMap.
    void LoadFromDocument();
    /// Renders the editing state into the light map; outside a load it then stores the result and
    /// the project in the document's environment (and pushes it when updating interactively).
    /// A load's render waits while the start-up holds the lighting maps (LightingMaps::Held).
    void UpdateLightMap(bool refreshMarkers);
    /// Makes the load or the light map left waiting for the start-up hold, if any.
    void RenderHeldLightMap();
    /// Whether a load or its light map waits for RenderHeldLightMap.
    bool LightMapHeld() const { return m_loadHeld || m_lightMapHeld; }
    /// Hands the environment's current lighting to the render views.
    void PushLightingToDocument();
    void SetInteractiveMode(bool on);
    void ApplyProject(const LightMapProject& project);
    LightMapProject BuildProject(const QString& name) const;
    void RenderLightImage(int index);
    /// Composes the backdrop from the background controls, then updates the light map.
    void RebuildBackgroundImage();
    void ResetLights();
    void UpdateEnabledState();
    void UpdateMapView();
    void RefreshEnvironmentList();

    /// The 256-entry tone table of a dynamic range d (the rig's curve input).
    static QVector<float> DynamicRangeCurve(float d);
    /// Darkest and brightest channel value of an image of 3 or 4 channels; low never above 0 and
    /// high never below 1.
    static void FindValueRange(const FloatImage& image, float& low, float& high);
    /// The blur radius of a blur slider value: always odd, 1 for 0 (blur off).
    static int BlurRadius(int sliderValue);
    /// The dynamic-range slider position of a dynamic range.
    static int DynamicSliderPosition(float dynamicRange);
    /// The proportion slider (-100 wider .. 100 taller) to a light's width and height and back.
    static void ProportionToSize(int proportion, int& width, int& height);
    static int SizeToProportion(int width, int height);
    /// The project with every value inside the range its control offers and at most kMaxLights
    /// lights, as it is applied (project files come from anywhere).
    static LightMapProject ProjectWithinRanges(const LightMapProject& project);

    // The editing state, for the parts of the program that extend the editor and for tests.
    const QImage& LightMapImage() const { return m_lightMapImage; }
    const QImage& BackgroundImage() const { return m_backgroundImage; }
    const FloatImage& WorkingSourceImage() const { return m_sourceImage; }
    const LightMapProject& WorkingProject() const { return m_project; }
    const QVector<ShadowLight>& Lights() const { return m_lights; }
    void SetLights(const QVector<ShadowLight>& lights);
    const QVector<QImage>& LightPictures() const { return m_lightPictures; }
    const QVector<float>& DynamicRangeTable() const { return m_dynamicRangeTable; }
    LightMapEditorScene* EditorScene() const { return m_scene; }
    const QString& MapName() const { return m_mapName; }
    float DynamicRange() const { return m_dynamicRange; }
    const QImage& BackgroundSourceImage() const { return m_backgroundSourceImage; }
    const QString& MapsFolder() const { return m_mapsFolder; }
    int CurrentEntryIndex() const { return m_currentEntryIndex; }
    const QString& CurrentEntryName() const { return m_currentEntryName; }
    /// Whether the selector's entry stands for an environment without a library file.
    bool IsTemporaryEntry(int index) const;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private Q_SLOTS:
    void on_envComboBox_currentIndexChanged(int index);
    void on_interactiveCheckBox_toggled();
    void on_previewButton_clicked();
    void on_lockToCameraCheckBox_toggled(bool checked);
    void EnvironmentChanged();
    void UserNewEnvironmentAdded(const QString& name, bool setAsCurrent);
    void UserNewDocumentCreated();
    void externalEnvRotationChanged();

    // Lights.
    void on_addLightButton_clicked();
    void on_dupLightButton_clicked();
    void on_removeLightButton_clicked();
    void on_lightComboBox_currentIndexChanged(int index);
    void on_lightComboBox_editTextChanged(const QString& text);
    void lightNameEditFinished();
    void on_vertPosSlider_valueChanged(int value);
    void on_vertPosSpinBox_valueChanged(int value);
    void on_horizPosSlider_valueChanged(int value);
    void on_horizPosSpinBox_valueChanged(int value);
    void on_rotationSlider_valueChanged(int value);
    void on_rotationSpinBox_valueChanged(int value);
    void on_apProportionSlider_valueChanged(int value);
    void on_apAngleSlider_valueChanged(int value);
    void on_apAngleSpinBox_valueChanged(int value);
    void on_lightShapeCircRadio_toggled(bool checked);
    void on_lightShapeRectRadio_toggled(bool checked);
    void on_lightColourRadio_toggled(bool checked);
    void on_lightHGradRadio_toggled(bool checked);
    void on_lightVGradRadio_toggled(bool checked);
    void on_lightRadialGradRadio_toggled(bool checked);
    void on_lightColorWidget_colorChanged();
    void on_lightGradWidget_gradientChanged();
    void on_opacitySlider_valueChanged(int value);
    void on_opacitySpinBox_valueChanged(int value);
    void on_powerSlider_valueChanged(int value);
    void on_powerSpinBox_valueChanged(int value);
    void UserLightPositionChanged(int index, float horizontal, float vertical);
    void UserLightSelectionChanged(int index);
    void UserLightMoveComplete();

    // Backdrop, colour and effects, rotation and lighting projects.
    void on_backColourRadio_toggled(bool checked);
    void on_backSphericalImageRadio_toggled(bool checked);
    void on_backImageRadio_toggled(bool checked);
    void on_sphericalOpenButton_clicked();
    void on_imageOpenButton_clicked();
    void on_backStyleColourRadio_toggled(bool checked);
    void on_backStyleGradRadio_toggled(bool checked);
    void on_backColorWidget_colorChanged();
    void on_backGradWidget_gradientChanged();
    void on_contrastSlider_valueChanged(int value);
    void on_contrastSpinBox_valueChanged(int value);
    void on_brightnessSlider_valueChanged(int value);
    void on_brightnessSpinBox_valueChanged(int value);
    void on_saturationSlider_valueChanged(int value);
    void on_saturationSpinBox_valueChanged(int value);
    void on_resetCCButton_clicked();
    void on_blurSlider_valueChanged(int value);
    void on_blurSpinBox_valueChanged(int value);
    void on_dynamicSlider_valueChanged(int value);
    void on_dynamicSpinBox_valueChanged(double value);
    void on_backHorizRotationSpinBox_valueChanged(int value);
    void on_backVertRotationSpinBox_valueChanged(int value);
    void on_openProject_clicked();
    void on_saveProject_clicked();

    // The environment library.
    void on_newButton_clicked();
    void on_envOpenButton_clicked();
    void on_saveAsButton_clicked();
    void on_envDelButton_clicked();
    void on_revertButton_clicked();
    void on_envSetDefaultButton_clicked();
    void on_exportButton_clicked();

private:
    /// Writes a change into the selected light, marks it for the renderer (and remakes its
    /// picture) and updates the light map; false when no light is selected.
    bool ChangeSelectedLight(const std::function<void(ShadowLight&)>& change, bool remakePicture);
    /// A fill style radio (0 colour, 1 horizontal, 2 vertical, 3 radial gradient) became checked.
    void SetLightFill(bool checked, int gradStyle);
    /// A value of the program's settings store, and a value stored there.
    static QString Setting(const QString& key, const QString& fallback = QString());
    static void StoreSetting(const QString& key, const QString& value);
    /// Keeps a slider and its spin box at one value without either reporting it.
    void SetPair(QAbstractSlider* slider, QSpinBox* spin, int value);
    /// A colour-correction or blur control moved: its partner follows and the map is updated.
    void ColourControlChanged(QAbstractSlider* slider, QSpinBox* spin, int value);
    /// Whether the lighting may be replaced: true without a word when it has no unsaved edits,
    /// else the user's Yes to "Loss of edits warning" (No keeps the edits).
    bool EditsMayBeLost();
    /// The controls of a fresh backdrop (New, Add): colour correction and blur neutral.
    void ResetColourControls();
    void LoadBackgroundImage();
    void LoadSphericalImage();
    void LoadFlatImage();
    /// Reads a library file into environment; false (after telling the user) when it cannot.
    bool ReadEnvironmentFile(const QString& path, Environment& environment);
    /// The file behind a selector entry: the listed file, or the name's file in the maps folder;
    /// empty when the name could reach outside it.
    QString EntryPath(int index) const;
    /// The HDR picture of the edited lighting: the environment's source image, or the light map.
    FloatImage HdrSourceImage() const;
    /// Appends a selector entry; temporary entries stand for environments without a file.
    int AppendEntry(const QString& name, bool temporary);
    /// Selects an entry under the controls guard and records it as the current one, removing the
    /// temporary entry it replaces; returns the entry's position afterwards.
    int SelectEntryQuietly(int index);
    /// The entry of name, appended as a temporary one when the library has no such file.
    int EntryForName(const QString& name);
    void SetRotationControls(float yaw, float pitch);
    void SetDynamicRangeControls(float dynamicRange);
    /// Writes the working HDR result and project into the document's environment.
    void StoreInEnvironment();
    /// Hands the changed inputs and settings to the renderer and renders; false (after telling
    /// the user) when the renderer refused an input, the light map then stays as it was.
    bool RenderLightMap();
    void ReportRendererError(const QString& details);
    Environment* DocumentEnvironment() const;

    QSharedPointer<Document> m_document;
    bool m_initialising = false;
    QList<QFileInfo> m_environmentFiles;
    QString m_mapsFolder;
    bool m_guard = false;
    QString m_lightingFolder;
    QImage m_lightMapImage;
    QImage m_backgroundSourceImage;
    QImage m_backgroundImage;
    LightMapEditorScene* m_scene = nullptr;
    QVector<ShadowLight> m_lights;
    QString m_hdrBackgroundPath;
    bool m_newEnvironment = false;
    QString m_mapName;
    bool m_unsavedEdits = false;
    bool m_saveCancelled = false;
    float m_dynamicRange = 1.0f;
    std::unique_ptr<CLLightingRig> m_rig;
    QVector<QImage> m_lightPictures;
    bool m_picturesChanged = false;
    bool m_lightsChanged = false;
    bool m_backgroundChanged = false;
    bool m_dynamicRangeChanged = false;
    QVector<float> m_dynamicRangeTable;
    int m_currentEntryIndex = -1;
    QString m_currentEntryName;
    QString m_newEnvironmentName;
    /// The working copy of the lighting: the renderer's HDR result and the project it was built
    /// from, written into the document's environment by lighting edits only.
    FloatImage m_sourceImage;
    LightMapProject m_project;
    bool m_hasProject = false;
    bool m_lightComboConfigured = false;
    /// A load, or a load's render, waiting for the start-up hold, and whether the render
    /// refreshes the light markers.
    bool m_loadHeld = false;
    bool m_lightMapHeld = false;
    bool m_heldMarkers = false;
};

} // namespace ka
