#include "docks/LightingEditorDockWidget.h"

#include "common/AppGlobals.h"
#include "common/LibraryItemName.h"
#include "common/SharedDataFolder.h"
#include "dialogs/SplitProgressBar.h"
#include "dialogs/prompt/Prompt.h"
#include "document/commands/ChangeEnvironment.h"
#include "geometry/aaCubicSpline.h"
#include "gl/LightingMaps.h"
#include "lighting/CLLightingRig.h"
#include "lighting/editors/LightMapEditorScene.h"
#include "lighting/image/EquirectangularProjection.h"
#include "model/SingleObjectFile.h"
#include "model/core/Exception.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QGraphicsView>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSettings>
#include <QStyleFactory>
#include <QUndoStack>
#include <QVector2D>

#include <algorithm>
#include <cmath>
#include <exception>

namespace ka {

namespace {

constexpr int kTemporaryRole = Qt::UserRole + 1;
const QString kInteractiveKey = QStringLiteral("Lighting/InteractiveMode");
const QString kDefaultMapKey = QStringLiteral("Lighting/DefaultMapName");

// A guard flag set for the lifetime of the object, restored to its old value afterwards, so that
// nested fills keep the outer one's state.
class FlagSetter
{
public:
    explicit FlagSetter(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagSetter() { m_flag = m_old; }
    FlagSetter(const FlagSetter&) = delete;
    FlagSetter& operator=(const FlagSetter&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

QImage BlackMap()
{
    QImage map(LightingEditorDockWidget::kMapWidth, LightingEditorDockWidget::kMapHeight, QImage::Format_ARGB32);
    map.fill(QColor(0, 0, 0, 255));
    return map;
}

bool IsMapSized(const QImage& image)
{
    return image.width() == LightingEditorDockWidget::kMapWidth &&
           image.height() == LightingEditorDockWidget::kMapHeight && image.format() == QImage::Format_ARGB32;
}

// The renderer writes exactly 2048 x 1024 ARGB32 pixels, so anything else is reshaped first: a
// null picture becomes black, another size is scaled.
QImage MapSized(const QImage& image)
{
    if (image.isNull())
        return BlackMap();
    if (IsMapSized(image))
        return image;
    return image.convertToFormat(QImage::Format_ARGB32)
        .scaled(LightingEditorDockWidget::kMapWidth, LightingEditorDockWidget::kMapHeight, Qt::IgnoreAspectRatio,
                Qt::FastTransformation);
}

void SetSliderAndSpin(QSlider* slider, QSpinBox* spin, int value)
{
    slider->setValue(value);
    spin->setValue(value);
}

} // namespace

LightingEditorDockWidget::LightingEditorDockWidget(const QSharedPointer<Document>& document, const QString& title,
                                                   QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    setupUi(this);
    // A widget does not own the style it is given.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"))) {
        fusion->setParent(previewProgressBar);
        previewProgressBar->setStyle(fusion);
    }
    previewProgressBar->hide();
    progressLabel->setText(tr("Updating"));
    progressLabel->hide();
    // Wide enough for a light's default name ("Scene Light 12") in a narrow dock.
    lightComboBox->setMinimumContentsLength(14);
    lightComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lmGraphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lmGraphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_newEnvironmentName = tr("New Environment");
    // Enter and leave of the map view light the markers up; the view itself is watched rather
    // than every event of the program.
    lmGraphicsView->installEventFilter(this);
    {
        FlagSetter initialising(m_initialising);
        m_lightingFolder = SharedDataFolder() + QStringLiteral("/Lighting/");
        m_mapsFolder = SharedDataFolder() + QStringLiteral("/Maps");
        RefreshEnvironmentList();
        m_rig = std::make_unique<CLLightingRig>();
    }
    SetDocument(document);
    const QSettings* settings = AppGlobals::Settings();
    SetInteractiveMode(settings ? settings->value(kInteractiveKey, false).toBool() : false);
}

LightingEditorDockWidget::~LightingEditorDockWidget()
{
    lmGraphicsView->removeEventFilter(this);
    lmGraphicsView->setScene(nullptr);
    delete m_scene;
}

Environment* LightingEditorDockWidget::DocumentEnvironment() const
{
    return m_document ? &m_document->environment : nullptr;
}

bool LightingEditorDockWidget::IsLightingRigValid() const
{
    return m_rig && m_rig->Initialised();
}

QString LightingEditorDockWidget::LightingRigError() const
{
    return m_rig ? m_rig->FailureReport() : QString();
}

void LightingEditorDockWidget::ReportLightingRigError(QWidget* parent, const QString& details)
{
    MessageRequest request;
    request.parent = parent;
    request.icon = PromptIcon::Critical;
    request.title = tr("Error launching Zuno");
    request.text = tr("An error occurred while constructing one of the controls, this is likely to have occurred due to "
                      "a hardware incompatibility.  Please contact support with the details below.");
    request.detailedText = details;
    request.buttons = PromptButton::Ok;
    Prompt::Show(request);
}

void LightingEditorDockWidget::ReportRendererError(const QString& details)
{
    ReportLightingRigError(this, details);
}

bool LightingEditorDockWidget::IsTemporaryEntry(int index) const
{
    return index >= 0 && index < envComboBox->count() && envComboBox->itemData(index, kTemporaryRole).toBool();
}

int LightingEditorDockWidget::AppendEntry(const QString& name, bool temporary)
{
    FlagSetter guard(m_guard);
    envComboBox->addItem(name);
    const int index = envComboBox->count() - 1;
    envComboBox->setItemData(index, temporary, kTemporaryRole);
    return index;
}

int LightingEditorDockWidget::EntryForName(const QString& name)
{
    const int found = envComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return found >= 0 ? found : AppendEntry(name, true);
}

int LightingEditorDockWidget::SelectEntryQuietly(int index)
{
    FlagSetter guard(m_guard);
    if (index != m_currentEntryIndex && IsTemporaryEntry(m_currentEntryIndex)) {
        envComboBox->removeItem(m_currentEntryIndex);
        if (m_currentEntryIndex < index)
            --index;
    }
    envComboBox->setCurrentIndex(index);
    m_currentEntryIndex = index;
    m_currentEntryName = envComboBox->itemText(index);
    return index;
}

void LightingEditorDockWidget::SetRotationControls(float yaw, float pitch)
{
    FlagSetter guard(m_guard);
    backHorizRotationSpinBox->setValue(int(yaw));
    backVertRotationSpinBox->setValue(int(pitch));
}

void LightingEditorDockWidget::SetDynamicRangeControls(float dynamicRange)
{
    FlagSetter guard(m_guard);
    dynamicSlider->setValue(DynamicSliderPosition(dynamicRange));
    dynamicSpinBox->setValue(dynamicRange);
}

void LightingEditorDockWidget::SetDocument(const QSharedPointer<Document>& document)
{
    if (m_document)
        disconnect(m_document.data(), nullptr, this, nullptr);
    m_document = document;
    if (!m_document)
        return;
    FlagSetter initialising(m_initialising);
    Environment& environment = m_document->environment;
    const QString name = m_document->environmentName;
    int found = envComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    m_currentEntryIndex = -1;
    m_currentEntryName.clear();
    m_newEnvironment = false;
    m_unsavedEdits = false;
    // A temporary entry of the previous document gives way to this one's entry.
    for (int i = envComboBox->count() - 1; i >= 0; --i)
        if (IsTemporaryEntry(i) && i != found) {
            FlagSetter guard(m_guard);
            envComboBox->removeItem(i);
            if (found > i)
                --found;
        }
    if (found < 0) {
        found = AppendEntry(name, true);
        environment.isNewAndUnsaved = true;
        m_currentEntryIndex = found;
        m_currentEntryName = name;
    }
    if (envComboBox->currentIndex() == found)
        on_envComboBox_currentIndexChanged(found);
    else
        envComboBox->setCurrentIndex(found);
    SetRotationControls(environment.yaw, environment.pitch);

    connect(m_document.data(), &Document::environmentChanged, this, &LightingEditorDockWidget::EnvironmentChanged);
    connect(m_document.data(), &Document::newEnvironmentAdded, this,
            &LightingEditorDockWidget::UserNewEnvironmentAdded);
    connect(m_document.data(), &Document::newDocumentCreated, this, &LightingEditorDockWidget::UserNewDocumentCreated);
    connect(m_document.data(), &Document::envRotationChanged, this,
            &LightingEditorDockWidget::externalEnvRotationChanged);

    LoadFromDocument();
    PushLightingToDocument();
    {
        FlagSetter guard(m_guard);
        lockToCameraCheckBox->setChecked(m_document->lockLightingToRotation);
    }
}

void LightingEditorDockWidget::LoadFromDocument()
{
    if (!m_document)
        return;
    // Held at start-up: the conversions of the environment's pictures wait with the render.
    if (LightingMaps::Held()) {
        m_loadHeld = true;
        return;
    }
    m_loadHeld = false;
    FlagSetter initialising(m_initialising);
    const Environment& environment = m_document->environment;
    m_dynamicRange = 1.0f;
    if (!m_newEnvironment) {
        m_mapName = m_document->environmentName;
        const QImage strip = environment.BackgroundImage();
        m_lightMapImage = environment.backgroundIsEquirectangular
                              ? MapSized(strip)
                              : MapSized(CubeStripToEquirectangular(strip, kMapWidth, kMapHeight));
        m_backgroundSourceImage = m_lightMapImage;
        float low = 0.0f;
        FindValueRange(environment.SourceImage(), low, m_dynamicRange);
        SetDynamicRangeControls(m_dynamicRange);
    } else {
        m_mapName = m_newEnvironmentName;
        m_lightMapImage = BlackMap();
        m_backgroundSourceImage = m_lightMapImage;
        FlagSetter guard(m_guard);
        backColourRadio->setChecked(true);
        backStyleGroup->setEnabled(true);
        imageOpenButton->setEnabled(false);
        sphericalOpenButton->setEnabled(false);
    }
    if (!m_scene) {
        m_scene = new LightMapEditorScene();
        lmGraphicsView->setScene(m_scene);
        lmGraphicsView->setMouseTracking(true);
        connect(m_scene, &LightMapEditorScene::userLightPositionChanged, this,
                &LightingEditorDockWidget::UserLightPositionChanged);
        connect(m_scene, &LightMapEditorScene::userLightSelectionChanged, this,
                &LightingEditorDockWidget::UserLightSelectionChanged);
        connect(m_scene, &LightMapEditorScene::lightMoveComplete, this, &LightingEditorDockWidget::UserLightMoveComplete);
    } else {
        ResetLights();
        FlagSetter guard(m_guard);
        backColourRadio->setChecked(true);
        backStyleColourRadio->setChecked(true);
        backColorWidget->SetColor(QColor(0, 0, 0, 255));
        SetSliderAndSpin(contrastSlider, contrastSpinBox, 0);
        SetSliderAndSpin(brightnessSlider, brightnessSpinBox, 0);
        SetSliderAndSpin(saturationSlider, saturationSpinBox, 0);
        SetSliderAndSpin(blurSlider, blurSpinBox, 0);
        dynamicSlider->setValue(0);
        dynamicSpinBox->setValue(1.0);
        m_scene->ClearLightMarkers();
        m_scene->clear();
    }
    m_picturesChanged = m_lightsChanged = m_backgroundChanged = m_dynamicRangeChanged = true;
    m_backgroundImage = m_lightMapImage;
    // The working copy starts afresh; the renderer fills it from this environment's inputs.
    m_sourceImage = FloatImage();
    m_hasProject = environment.hasProject;
    m_project = LightMapProject();
    lightColorWidget->SetColor(QColor(255, 255, 255, 255));
    backColorWidget->SetColor(QColor(0, 0, 0, 255));
    backGradWidget->SetStops({ColorSlot(QColor(128, 128, 128, 255), 0.0f), ColorSlot(QColor(0, 0, 0, 255), 1.0f)});
    if (!m_lightComboConfigured) {
        lightComboBox->setInsertPolicy(QComboBox::NoInsert);
        if (QLineEdit* edit = lightComboBox->lineEdit())
            connect(edit, &QLineEdit::editingFinished, this, &LightingEditorDockWidget::lightNameEditFinished);
        m_lightComboConfigured = true;
    }
    SetRotationControls(environment.yaw, environment.pitch);
    UpdateEnabledState();
    if (!environment.hasProject || m_newEnvironment)
        UpdateLightMap(true);
    else
        ApplyProject(LightMapProject(environment.project));
    lightGroup->UpdateCollapsed();
}

bool LightingEditorDockWidget::RenderLightMap()
{
    try {
        if (m_backgroundChanged) {
            m_backgroundImage = MapSized(m_backgroundImage);
            m_rig->SetBackground(m_backgroundImage);
            m_backgroundChanged = false;
        }
        if (m_lightsChanged) {
            m_rig->SetLights(m_lights);
            m_lightsChanged = false;
        }
        if (m_picturesChanged) {
            m_rig->SetLightImages(m_lightPictures);
            m_picturesChanged = false;
        }
        if (m_dynamicRangeChanged) {
            m_dynamicRangeTable = DynamicRangeCurve(float(dynamicSpinBox->value()));
            m_rig->SetDynamicRange(float(dynamicSpinBox->value()), m_dynamicRangeTable);
            m_dynamicRangeChanged = false;
        }
        m_rig->SetColourAdjustment(float(contrastSlider->value()) / 100.0f + 1.0f,
                                   float(brightnessSlider->value()) / 100.0f,
                                   float(saturationSlider->value()) / 100.0f + 1.0f);
        const int blur = blurSlider->value();
        m_rig->SetBlur(float(BlurRadius(blur)), blur != 0);
    } catch (const std::exception& e) {
        ReportRendererError(QString::fromLocal8Bit(e.what()) + QLatin1Char('\n') + LightingRigError());
        return false;
    }
    // The renderer writes 2048 x 1024 pixels into both buffers, so neither may be of another size.
    m_lightMapImage = MapSized(m_lightMapImage);
    if (m_sourceImage.Width() != kMapWidth || m_sourceImage.Height() != kMapHeight || m_sourceImage.Channels() != 3) {
        if (m_lights.isEmpty()) {
            m_sourceImage = FloatImage(m_backgroundImage.convertToFormat(QImage::Format_RGB32), FloatImage::ConvertColour);
        } else {
            m_sourceImage = FloatImage(kMapWidth, kMapHeight, 3, FloatImage::Tags::Colour);
            m_sourceImage.Fill(0.0f);
        }
    }
    m_rig->UpdateLightingRig(m_lightMapImage, m_sourceImage);
    return true;
}

void LightingEditorDockWidget::UpdateLightMap(bool refreshMarkers)
{
    // Held at start-up: with the load waiting there is nothing to render yet (the load renders),
    // and a load's own render waits too.
    if (!m_document || !m_rig || m_loadHeld)
        return;
    if (m_initialising && LightingMaps::Held()) {
        m_lightMapHeld = true;
        m_heldMarkers = m_heldMarkers || refreshMarkers;
        return;
    }
    // Every render draws all of the editing state, so none is left waiting after this one.
    m_lightMapHeld = false;
    m_heldMarkers = false;
    bool rendered = false;
    {
        FlagSetter guard(m_guard);
        const int lightIndex = lightComboBox->currentIndex();
        rendered = RenderLightMap();
        LightMapProject project = BuildProject(m_mapName);
        if (!m_hasProject && !m_backgroundImage.isNull()) {
            // An environment without a project is adopted: its own picture becomes the spherical
            // backdrop it can be edited from.
            project.backgroundImage = m_backgroundImage;
            project.backgroundType = 1;
            project.dynamicRange = float(dynamicSpinBox->value());
            backSphericalImageRadio->setChecked(true);
            UpdateEnabledState();
        }
        m_project = project;
        m_hasProject = true;
        UpdateMapView();
        lightComboBox->setCurrentIndex(lightIndex);
    }
    if (refreshMarkers && m_scene) {
        QVector<QVector2D> angles;
        angles.reserve(m_lights.size());
        for (const ShadowLight& light : m_lights)
            angles << QVector2D(float(light.horizPos), float(light.vertPos));
        m_scene->SetLightMarkers(angles);
    }
    update();
    if (m_initialising || !rendered)
        return;
    StoreInEnvironment();
    m_unsavedEdits = true;
    if (interactiveCheckBox->isChecked())
        PushLightingToDocument();
}

void LightingEditorDockWidget::RenderHeldLightMap()
{
    // A load renders as it goes.
    if (m_loadHeld) {
        LoadFromDocument();
        return;
    }
    if (!m_lightMapHeld)
        return;
    // As the load it was left by: the document's environment is not written.
    FlagSetter initialising(m_initialising);
    UpdateLightMap(m_heldMarkers);
}

void LightingEditorDockWidget::StoreInEnvironment()
{
    Environment& environment = m_document->environment;
    environment.SetSourceImage(m_sourceImage);
    environment.project = m_project;
    environment.hasProject = true;
    Q_EMIT m_document->modified(true);
}

void LightingEditorDockWidget::PushLightingToDocument()
{
    if (!m_document)
        return;
    Environment& environment = m_document->environment;
    environment.lightEditing = m_scene && m_scene->Dragging();
    environment.MarkChanged();
    Q_EMIT m_document->interactiveEnvironmentChanged();
}

void LightingEditorDockWidget::SetInteractiveMode(bool on)
{
    previewButton->setEnabled(!on);
    if (QSettings* settings = AppGlobals::Settings())
        settings->setValue(kInteractiveKey, on);
    FlagSetter guard(m_guard);
    interactiveCheckBox->setChecked(on);
}

void LightingEditorDockWidget::on_interactiveCheckBox_toggled()
{
    if (m_guard)
        return;
    SetInteractiveMode(interactiveCheckBox->isChecked());
}

void LightingEditorDockWidget::on_previewButton_clicked()
{
    PushLightingToDocument();
}

void LightingEditorDockWidget::SetLights(const QVector<ShadowLight>& lights)
{
    m_lights = lights;
    m_lightPictures.clear();
    for (int i = 0; i < m_lights.size(); ++i)
        RenderLightImage(i);
    m_lightsChanged = m_picturesChanged = true;
}

void LightingEditorDockWidget::ApplyProject(const LightMapProject& applied)
{
    // Projects are shared files: every value is taken inside its control's range.
    const LightMapProject project = ProjectWithinRanges(applied);
    {
        FlagSetter guard(m_guard);
        m_lights = project.lights;
        lightComboBox->clear();
        m_lightPictures.clear();
        for (int i = 0; i < m_lights.size(); ++i) {
            lightComboBox->addItem(m_lights[i].name);
            RenderLightImage(i);
        }
        switch (project.backgroundType) {
        case 0: backColourRadio->setChecked(true); break;
        case 1: backSphericalImageRadio->setChecked(true); break;
        case 2: backImageRadio->setChecked(true); break;
        default: break;
        }
        if (project.backgroundStyle == 0)
            backStyleColourRadio->setChecked(true);
        else if (project.backgroundStyle == 1)
            backStyleGradRadio->setChecked(true);
        backGradWidget->SetStops(project.backgroundGradient);
        backColorWidget->SetColor(project.backgroundColor);
        backColorWidget->update();
        m_backgroundSourceImage = project.backgroundImage;
        SetSliderAndSpin(contrastSlider, contrastSpinBox, int(100.0f * project.contrast));
        SetSliderAndSpin(brightnessSlider, brightnessSpinBox, int(100.0f * project.brightness));
        SetSliderAndSpin(saturationSlider, saturationSpinBox, int(100.0f * project.saturation));
        SetSliderAndSpin(blurSlider, blurSpinBox, int(100.0f * project.blur));
        m_dynamicRange = project.dynamicRange;
        if (!(m_dynamicRange >= 1.0f && m_dynamicRange <= kMaxDynamicRange)) {
            float low = 0.0f;
            m_dynamicRange = 1.0f;
            if (m_document && !m_document->environment.SourceImage().IsNull())
                FindValueRange(m_document->environment.SourceImage(), low, m_dynamicRange);
            m_dynamicRange = std::min(m_dynamicRange, kMaxDynamicRange);
        }
        SetDynamicRangeControls(m_dynamicRange);
        UpdateEnabledState();
        m_picturesChanged = m_lightsChanged = m_backgroundChanged = m_dynamicRangeChanged = true;
    }
    RebuildBackgroundImage();
    m_unsavedEdits = false;
    if (!m_lights.isEmpty() && lightComboBox->count() > 0)
        on_lightComboBox_currentIndexChanged(0);
}

LightMapProject LightingEditorDockWidget::BuildProject(const QString& name) const
{
    LightMapProject project;
    project.projectName = name;
    project.lights = m_lights;
    project.backgroundType = backImageRadio->isChecked() ? 2 : backSphericalImageRadio->isChecked() ? 1 : 0;
    project.backgroundStyle = backStyleColourRadio->isChecked() ? 0 : 1;
    project.backgroundGradient = backGradWidget->Stops();
    project.backgroundColor = backColorWidget->Color();
    project.backgroundImage = m_backgroundSourceImage;
    project.contrast = float(contrastSlider->value()) / 100.0f;
    project.brightness = float(brightnessSlider->value()) / 100.0f;
    project.saturation = float(saturationSlider->value()) / 100.0f;
    project.blur = float(blurSlider->value()) / 100.0f;
    project.dynamicRange = float(dynamicSpinBox->value());
    project.hasHDRBackImage = false;
    return project;
}

void LightingEditorDockWidget::on_envComboBox_currentIndexChanged(int index)
{
    if (m_guard)
        return;
    if (m_unsavedEdits && index != m_currentEntryIndex) {
        if (Prompt::Warning(this, tr("Loss of Edits Warning"),
                            tr("The current lighting has edits that will be lost if you change environments. \n\nDo "
                               "you wish to continue?"),
                            PromptButton::Yes | PromptButton::No, PromptButton::No) != PromptButton::Yes) {
            FlagSetter guard(m_guard);
            envComboBox->setCurrentIndex(m_currentEntryIndex);
            return;
        }
    }
    if (index == -1 || index == m_currentEntryIndex)
        return;
    const QString name = envComboBox->itemText(index);
    if (!m_initialising && m_document) {
        // A temporary entry names an environment that has no library file (it may come from a
        // project), so its name never becomes a path.
        Environment environment;
        bool read = false;
        const QString path = IsTemporaryEntry(index) ? QString() : EntryPath(index);
        if (!path.isEmpty()) {
            SplitProgressBar progress(previewProgressBar, progressLabel, nullptr);
            progress.setProgress(0.25f);
            try {
                LoadSingleObject(path, environment);
                read = true;
            } catch (const Exception& e) {
                progress.finished();
                Prompt::Warning(this, tr("Environment Library"),
                                tr("The environment %1 could not be read:\n%2").arg(name, e.Message()));
                FlagSetter guard(m_guard);
                envComboBox->setCurrentIndex(m_currentEntryIndex);
                return;
            }
            progress.setProgress(0.75f);
            progress.finished();
        }
        if (read) {
            // Recorded first: the command's signal brings the dock back to this entry.
            const int position = SelectEntryQuietly(index);
            if (m_document->environmentName != name) {
                if (QUndoStack* stack = AppGlobals::UndoStack())
                    stack->push(new ChangeEnvironment(m_document, name, environment));
            }
            SetRotationControls(environment.yaw, environment.pitch);
            m_currentEntryIndex = position;
            m_currentEntryName = name;
            return;
        }
    }
    SelectEntryQuietly(index);
}

void LightingEditorDockWidget::EnvironmentChanged()
{
    if (!m_document)
        return;
    const QString name = m_document->environmentName;
    m_newEnvironment = false;
    if (name == envComboBox->currentText()) {
        LoadFromDocument();
        return;
    }
    const int found = envComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    const bool generated = name == tr("Preview") || name.startsWith(QStringLiteral("Dynamic"));
    if (found >= 0 && !generated) {
        // Selected under the guard: the document already holds this environment, so there is
        // nothing to read and no edits to warn about (an undo must not ask).
        SelectEntryQuietly(found);
        LoadFromDocument();
        return;
    }
    if (generated) {
        LoadFromDocument();
        const int index = SelectEntryQuietly(found >= 0 ? found : AppendEntry(name, true));
        envComboBox->setItemData(index, true, kTemporaryRole);
        SetRotationControls(m_document->environment.yaw, m_document->environment.pitch);
        m_newEnvironment = false;
        m_unsavedEdits = false;
        return;
    }
    // An environment without a library file (the undo of a choice made from a temporary entry):
    // the dock shows it under a temporary entry rather than go on editing the one it replaced.
    SelectEntryQuietly(AppendEntry(name, true));
    LoadFromDocument();
}

void LightingEditorDockWidget::UserNewEnvironmentAdded(const QString& name, bool setAsCurrent)
{
    if (!m_document)
        return;
    const QString remembered = envComboBox->currentText();
    {
        FlagSetter guard(m_guard);
        RefreshEnvironmentList();
        m_currentEntryIndex = -1;
        SelectEntryQuietly(EntryForName(m_document->environmentName));
    }
    if (!setAsCurrent)
        return;
    int index = envComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        index = envComboBox->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        envComboBox->setCurrentIndex(index);
    LoadFromDocument();
}

void LightingEditorDockWidget::UserNewDocumentCreated()
{
    if (!m_document)
        return;
    const QSettings* settings = AppGlobals::Settings();
    const QString name =
        settings ? settings->value(kDefaultMapKey, m_document->environmentName).toString() : m_document->environmentName;
    const int index = envComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        if (envComboBox->currentIndex() == index)
            on_envComboBox_currentIndexChanged(index);
        else
            envComboBox->setCurrentIndex(index);
    }
}

void LightingEditorDockWidget::externalEnvRotationChanged()
{
    if (m_guard || !m_document)
        return;
    SetRotationControls(m_document->environment.yaw, m_document->environment.pitch);
}

void LightingEditorDockWidget::on_lockToCameraCheckBox_toggled(bool)
{
    if (m_guard || !m_document)
        return;
    const bool locked = lockToCameraCheckBox->isChecked();
    if (m_document->lockLightingToRotation == locked)
        return;
    // Stored with the project and no undo step: the project counts as changed all the same.
    m_document->lockLightingToRotation = locked;
    Q_EMIT m_document->modified(true);
}

void LightingEditorDockWidget::FitMapView(int width)
{
    if (width == -1) {
        // Before the view is shown its width is a default, not the one the dock's layout gives
        // it, and a height made from it would hold the whole main window up.
        if (!lmGraphicsView->isVisible())
            return;
        width = lmGraphicsView->width();
    }
    const int height = width / 2 - 1;
    // The view takes the whole height whenever the dock has room, but may give way down to the
    // form's 100 pixels: as a hard minimum it would hold the main window taller than the screen.
    lmGraphicsView->setMinimumHeight(std::min(height, kMinimumMapViewHeight));
    lmGraphicsView->setMaximumHeight(height);
    const QRectF map(0, 0, kMapWidth, kMapHeight);
    lmGraphicsView->setSceneRect(map);
    lmGraphicsView->fitInView(map, Qt::KeepAspectRatioByExpanding);
}

void LightingEditorDockWidget::UpdateMapView()
{
    if (!m_scene)
        return;
    m_scene->setBackgroundBrush(QBrush(m_lightMapImage));
    lmGraphicsView->fitInView(QRectF(0, 0, kMapWidth, kMapHeight), Qt::KeepAspectRatioByExpanding);
    lmGraphicsView->viewport()->update();
}

void LightingEditorDockWidget::resizeEvent(QResizeEvent* event)
{
    QDockWidget::resizeEvent(event);
    FitMapView(-1);
}

void LightingEditorDockWidget::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    FitMapView(-1);
    if (m_scene)
        UpdateMapView();
    FlagSetter initialising(m_initialising);
    UpdateLightMap(true);
}

bool LightingEditorDockWidget::eventFilter(QObject* object, QEvent* event)
{
    // The layout may change the view's width without resizing the dock (a scroll bar, a
    // neighbouring widget), so the view's own width changes refit it too.
    if (object == lmGraphicsView && event->type() == QEvent::Resize &&
        lmGraphicsView->maximumHeight() != lmGraphicsView->width() / 2 - 1)
        FitMapView(-1);
    if (object == lmGraphicsView && m_scene) {
        if (event->type() == QEvent::Enter)
            m_scene->SetMarkersVisible(true);
        else if (event->type() == QEvent::Leave)
            m_scene->SetMarkersVisible(false);
    }
    return QDockWidget::eventFilter(object, event);
}

void LightingEditorDockWidget::RenderLightImage(int index)
{
    if (index < 0 || index >= m_lights.size())
        return;
    const ShadowLight& light = m_lights[index];
    // Projects are applied within the controls' 0..300; the renderer takes at most 4096 a side.
    const int width = std::clamp(int(light.width), 0, 4096);
    const int height = std::clamp(int(light.height), 0, 4096);
    const int size = std::max({width, height, 1});
    QBrush brush(light.lightColour);
    if (light.isGrad) {
        QGradient gradient;
        if (light.gradStyle == 2)
            gradient = QLinearGradient(0, 0, 0, size);
        else if (light.gradStyle == 1)
            gradient = QLinearGradient(0, 0, size, 0);
        else
            gradient = QRadialGradient(size / 2, size / 2, size / 2);
        for (const ColorSlot& stop : light.lightGradient)
            gradient.setColorAt(qBound(0.0, double(stop.position), 1.0), stop.color);
        brush = QBrush(gradient);
    }
    QImage picture(size, size, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QImage painted = picture;
    {
        QPainter painter(&painted);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        const QRect box(QPoint(0, 0), QPoint(size - 1, size - 1));
        if (light.isCircular)
            painter.drawEllipse(box);
        else
            painter.drawRect(box);
    }
    if (width == height) {
        picture = painted;
    } else {
        QPainter painter(&picture);
        if (width < height)
            painter.drawImage(QRect((height - width) / 2, 0, width, height), painted.scaledToWidth(width));
        else
            painter.drawImage(QRect(0, (width - height) / 2, width, height), painted.scaledToHeight(height));
    }
    const int opacity = light.opacity;
    if (opacity < 100) {
        const int cap = int(std::max(0, opacity) * 2.55);
        for (int y = 0; y < picture.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(row[x]) >= cap)
                    row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), cap);
        }
    }
    if (index < m_lightPictures.size())
        m_lightPictures[index] = picture;
    else
        m_lightPictures.append(picture);
}

void LightingEditorDockWidget::RebuildBackgroundImage()
{
    backGradWidget->setEnabled(backStyleGradRadio->isChecked());
    backColorWidget->setEnabled(backStyleColourRadio->isChecked());
    m_backgroundImage = BlackMap();
    if (!backColourRadio->isChecked()) {
        // A missing picture (a project without one, a cancelled load) leaves the black map.
        if (!m_backgroundSourceImage.isNull())
            m_backgroundImage = MapSized(m_backgroundSourceImage);
    } else {
        m_backgroundImage.fill(backColorWidget->Color());
        if (backStyleGradRadio->isChecked()) {
            QLinearGradient gradient(0, 0, 0, m_backgroundImage.height());
            for (const ColorSlot& stop : backGradWidget->Stops())
                gradient.setColorAt(qBound(0.0, double(stop.position), 1.0), stop.color);
            QPainter painter(&m_backgroundImage);
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawRect(QRect(QPoint(0, 0), QPoint(m_backgroundImage.width() - 1, m_backgroundImage.height() - 1)));
        }
    }
    m_backgroundChanged = true;
    UpdateLightMap(true);
}

QVector<float> LightingEditorDockWidget::DynamicRangeCurve(float d)
{
    aaAaa::aaCurveDefinition definition;
    definition.kind = 0;
    definition.points = {{0.0f, 0.0f}, {143.202f, 29.7712f}, {211.159f, 101.405f}, {255.0f, 255.0f}};
    const aaAaa::aaCubicSpline spline(definition);
    const auto at = [&spline](double x) {
        double value = 0.0;
        spline.Evaluate(x, &value);
        return value;
    };
    const double target = 25.5 * std::clamp(double(d), 1.0, double(kMaxDynamicRange));
    double top = 255.0;
    // Beyond the curve's end (a range above 10) the whole curve is raised, so every range the
    // controls offer ends at half its value rather than all ranges above 10 at 5.
    double lift = 1.0;
    if (target >= at(255.0)) {
        lift = target / at(255.0);
    } else {
        double low = 0.0;
        double high = 255.0;
        double x = 0.0;
        for (int step = 0; step < 50; ++step) {
            const double value = at(x);
            if (value == target)
                break;
            if (value < target) {
                low = x;
                x += (high - x) / 2.0;
            } else {
                high = x;
                x = low;
            }
        }
        top = (x + high) / 2.0;
    }
    QVector<float> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = float(lift * at(double(i) * top / 255.0) / 51.0);
    return table;
}

void LightingEditorDockWidget::FindValueRange(const FloatImage& image, float& low, float& high)
{
    low = 0.0f;
    high = 1.0f;
    const int channels = image.Channels();
    if (image.IsNull() || channels < 3)
        return;
    const int width = image.Width();
    const int height = image.Height();
    for (int y = 0; y < height; ++y) {
        const float* pixel = image.ConstScanLine(y);
        const float* const end = pixel + qsizetype(width) * channels;
        for (; pixel != end; pixel += channels) {
            low = std::min({low, pixel[0], pixel[1], pixel[2]});
            high = std::max({high, pixel[0], pixel[1], pixel[2]});
        }
    }
}

int LightingEditorDockWidget::BlurRadius(int sliderValue)
{
    const int radius = sliderValue / 2;
    return radius % 2 == 0 ? radius + 1 : radius;
}

int LightingEditorDockWidget::DynamicSliderPosition(float dynamicRange)
{
    return int(dynamicRange * 1000.0f - 1000.0f);
}

void LightingEditorDockWidget::ResetLights()
{
    FlagSetter guard(m_guard);
    m_lights.clear();
    m_lightPictures.clear();
    lightComboBox->clear();
    lightComboBox->setEnabled(false);
    lightShapeRectRadio->setChecked(true);
    apProportionSlider->setValue(0);
    apAngleSlider->setValue(30);
    apAngleSpinBox->setValue(30);
    shapeGroup->setEnabled(false);
    apGroup->setEnabled(false);
    vertPosSlider->setValue(0);
    horizPosSlider->setValue(0);
    rotationSlider->setValue(0);
    positionGroup->setEnabled(false);
    lightColourRadio->setChecked(true);
    lightColorWidget->SetColor(QColor(255, 255, 255, 255));
    lightGradWidget->SetStops({ColorSlot(QColor(255, 255, 255, 255), 0.0f), ColorSlot(QColor(0, 0, 0, 255), 1.0f)});
    lightGradWidget->setEnabled(false);
    SetSliderAndSpin(opacitySlider, opacitySpinBox, 100);
    SetSliderAndSpin(powerSlider, powerSpinBox, 1);
    styleGroup->setEnabled(false);
    m_lightsChanged = m_picturesChanged = true;
}

void LightingEditorDockWidget::UpdateEnabledState()
{
    const bool lights = !m_lights.isEmpty();
    for (QWidget* widget : {static_cast<QWidget*>(dupLightButton), static_cast<QWidget*>(removeLightButton),
                            static_cast<QWidget*>(lightComboBox), static_cast<QWidget*>(shapeGroup),
                            static_cast<QWidget*>(apGroup), static_cast<QWidget*>(positionGroup),
                            static_cast<QWidget*>(styleGroup)})
        widget->setEnabled(lights);
    backStyleGroup->setEnabled(backColourRadio->isChecked());
    sphericalOpenButton->setEnabled(backSphericalImageRadio->isChecked());
    imageOpenButton->setEnabled(backImageRadio->isChecked());
}

} // namespace ka
