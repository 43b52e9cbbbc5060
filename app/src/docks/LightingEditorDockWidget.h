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

#include <memory>

namespace ka {

class CLLightingRig;
class LightMapEditorScene;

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

    /// Rebuilds the editing state from the document's environment without changing it.
    void LoadFromDocument();
    /// Renders the editing state into the light map; outside a load it then stores the result and
    /// the project in the document's environment (and pushes it when updating interactively).
    void UpdateLightMap(bool refreshMarkers);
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

private:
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
};

} // namespace ka
