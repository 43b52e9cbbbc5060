/*
 * Links the camera fields of the dialog with the document in both directions. A typed value passes
 * through its field's slot into the document, and the document's change signal brings values back
 * through updateCameraSettings. Both directions share m_guard: while it is set, the field and list
 * slots return at once, so filling a widget does not write to the document. Lens entries and
 * presets work by setting fields with the guard off, so they take the same path as typing. The
 * camera found at opening is kept as a snapshot for reverting.
 */
#include "shell/CameraSettings.h"

#include "ui_CameraSettings.h"

#include "common/AppGlobals.h"
#include "dialogs/DialogWindow.h"
#include "dialogs/EditPresets.h"
#include "dialogs/prompt/Prompt.h"
#include "dialogs/SaveAsNoCat.h"
#include "document/Document.h"
#include "model/core/Exception.h"
#include "model/SingleObjectFile.h"
#include "scene/CameraPreset.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>

#include <cmath>

namespace ka {

namespace {

// These positions must match the order in which RefreshPresets fills the list: the two fixed
// entries, then the presets.
constexpr int kCurrentEntry = 0;
constexpr int kDocumentEntry = 1;
constexpr int kFirstPresetEntry = 2;

// Lets the guard flag be set for one block and restored on every way out.
struct CameraGuardScope
{
    // Keeping the old value instead of clearing to false lets scopes nest: when an inner one ends,
    // the outer one's guard stays on.
    explicit CameraGuardScope(bool& flag) : flag(flag), old(flag) { flag = true; }
    ~CameraGuardScope() { flag = old; }
    bool& flag;
    bool old;
};

double CameraRadians(double degrees)
{
    return degrees * M_PI / 180.0;
}

} // namespace

// An entry's position here is its index in the lens list, so the two must keep the same order and
// length. SyncLensCombo treats entry 0 as the fallback for angles that match no other entry.
const QVector<float>& CameraSettings::LensFovTable()
{
    static const QVector<float> table = {30.0f,  100.38f, 83.97f, 73.74f, 65.47f,
                                         54.43f, 39.59f,  23.91f, 15.19f, 10.29f};
    return table;
}

CameraSettings::CameraSettings(const QSharedPointer<Document>& document, QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , ui(std::make_unique<Ui_cameraSettingsClass>())
    , m_document(document)
{
    {
        // The form's own values must not reach the document while it is built.
        const CameraGuardScope guard(m_guard);
        // The form setup connects the on_<object>_<signal> slots by name, so renaming a widget or
        // a slot drops the connection without a compile error.
        ui->setupUi(this);
    }
    PrepareDialogWindow(this);
    connect(ui->closeButton, &QPushButton::clicked, this, &QDialog::accept);
    if (const QSettings* settings = AppGlobals::Settings()) {
        // A restored position left of or above the origin is pulled back, for example x = -40
        // becomes 0; without stored geometry the window is not moved.
        if (restoreGeometry(settings->value(QStringLiteral("cameraGeom")).toByteArray()))
            move(qMax(0, x()), qMax(0, y()));
    }
    connect(m_document.data(), &Document::cameraSettingsChanged, this, &CameraSettings::updateCameraSettings);

    m_presetsFolder = EditPresets::PresetFolder();
    QDir().mkpath(m_presetsFolder);
    {
        // The snapshot is taken once, here; the revert button and the "Current Camera Settings"
        // entry both return to it, not to the camera as it is when they are used.
        const CameraGuardScope guard(m_guard);
        m_snapshot.pitch = m_document->cameraPitch;
        m_snapshot.yaw = m_document->cameraYaw;
        m_snapshot.zoom = m_document->CameraZoom();
        m_snapshot.fov = m_document->CameraFov();
        m_snapshot.panX = m_document->cameraPosition.x();
        m_snapshot.panY = m_document->cameraPosition.y();
        ui->pitchSpinBox->setValue(double(m_snapshot.pitch));
        ui->yawSpinBox->setValue(double(m_snapshot.yaw));
        ui->zoomSpinBox->setValue(double(m_snapshot.zoom));
        ui->fovSpinBox->setValue(double(m_snapshot.fov));
        ui->panXSpinBox->setValue(double(m_snapshot.panX));
        ui->panYSpinBox->setValue(double(m_snapshot.panY));
    }
    RefreshPresets();
    // Reads the field of view from its spin box, so it has to follow the filling of the fields.
    SyncLensCombo();
}

CameraSettings::~CameraSettings() = default;

void CameraSettings::RefreshPresets()
{
    m_presetNames.clear();
    m_presetPaths.clear();
    QDirIterator it(m_presetsFolder, {QStringLiteral("*.icp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The iterator's name filter ignores case by default, so a file ending in ".ICP" gets past
        // it and is dropped here.
        if (it.fileInfo().suffix() != QLatin1String("icp"))
            continue;
        CameraPreset preset;
        try {
            LoadSingleObject(path, preset);
        } catch (const Exception&) {
            continue; // a damaged preset file is left out of the list
        }
        // Names are the keys of the list, so when two files hold the same preset name the first
        // one found wins.
        if (m_presetPaths.contains(preset.name))
            continue;
        m_presetNames << preset.name;
        m_presetPaths.insert(preset.name, path);
    }
    // Clearing and refilling the list changes its current index; unguarded, that would load a
    // camera into the document.
    const CameraGuardScope guard(m_guard);
    const QString current = ui->presetsComboBox->currentText();
    ui->presetsComboBox->clear();
    ui->presetsComboBox->addItems(
        QStringList{tr("Current Camera Settings"), tr("Document Camera Settings")} + m_presetNames);
    // The selection is restored by text because added or removed presets shift the indices. If the
    // name is gone, entry 0 is selected without its camera being applied.
    const int found = ui->presetsComboBox->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui->presetsComboBox->setCurrentIndex(found >= 0 ? found : 0);
}

void CameraSettings::SyncLensCombo()
{
    const QVector<float>& table = LensFovTable();
    const double fov = ui->fovSpinBox->value();
    int index = 0;
    // Starts at 1 so that entry 0 is left for "no match": 39.59 gives index 6, while 45 gives 0.
    // The tolerance absorbs the difference between the float table and the spin box's double.
    for (int i = 1; i < table.size(); ++i) {
        if (std::fabs(double(table[i]) - fov) <= 0.001) {
            index = i;
            break;
        }
    }
    if (ui->fovComboBox->currentIndex() != index) {
        // Without the guard, falling back to entry 0 would run on_fovComboBox_currentIndexChanged
        // and replace a typed angle such as 45 with 30.
        const CameraGuardScope guard(m_guard);
        ui->fovComboBox->setCurrentIndex(index);
    }
}

void CameraSettings::on_pitchSpinBox_valueChanged(double value)
{
    if (!m_guard)
        m_document->SetCameraPitch(float(value));
}

void CameraSettings::on_yawSpinBox_valueChanged(double value)
{
    if (!m_guard)
        m_document->SetCameraYaw(float(value));
}

void CameraSettings::on_zoomSpinBox_valueChanged(double value)
{
    if (m_guard)
        return;
    if (float(value) != m_document->CameraZoom()) {
        m_document->SetCameraZoom(float(value));
        // If the document settles on another zoom than the one asked for, the field shows that
        // one. The guard is off here, so this slot runs again, and stops at the comparison above
        // once field and document agree.
        if (m_document->CameraZoom() != float(value))
            ui->zoomSpinBox->setValue(double(m_document->CameraZoom()));
    }
}

void CameraSettings::on_fovSpinBox_valueChanged(double value)
{
    if (m_guard)
        return;
    const float f = float(value);
    // The old zoom and angle must be read before SetCameraFov, since the size rule below needs
    // both.
    const float z = m_document->CameraZoom();
    const float f0 = m_document->CameraFov();
    if (f != f0) {
        m_document->SetCameraFov(f);
        if (m_document->CameraFov() != f) {
            const CameraGuardScope guard(m_guard);
            ui->fovSpinBox->setValue(double(m_document->CameraFov()));
        }
    }
    // Keep the picture's size: the same width of the scene at the pivot under the new angle.
    const float fNew = m_document->CameraFov();
    const double tanNew = std::fabs(std::tan(CameraRadians(fNew) / 2.0));
    // An angle of 0 has no tangent to divide by; the zoom is then left as it is.
    if (tanNew > 0.0) {
        // Keeps (zoom - 2) * tan(fov / 2) constant. From zoom 302 at 30 degrees to 60 degrees: 300
        // * 0.268 / 0.577 + 2 is about 141.2.
        const double zNew = std::fabs((double(z) - 2.0) * std::tan(CameraRadians(f0) / 2.0)) / tanNew + 2.0;
        const CameraGuardScope guard(m_guard);
        ui->zoomSpinBox->setValue(zNew);
        // The document gets the computed zoom directly, because the guarded field does not pass it
        // on and may round it to its own decimals.
        m_document->SetCameraZoom(float(zNew));
    }
    SyncLensCombo();
}

void CameraSettings::on_panXSpinBox_valueChanged(double value)
{
    if (m_guard)
        return;
    // Only x changes; z has to be carried over because it holds the zoom, as the revert button and
    // ShowDocumentCamera also assume.
    const QVector3D p = m_document->cameraPosition;
    m_document->SetCameraPosition(QVector3D(float(value), p.y(), p.z()));
}

void CameraSettings::on_panYSpinBox_valueChanged(double value)
{
    if (m_guard)
        return;
    const QVector3D p = m_document->cameraPosition;
    m_document->SetCameraPosition(QVector3D(p.x(), float(value), p.z()));
}

void CameraSettings::updateCameraSettings()
{
    // Unguarded, each field set here would write back to the document, and a new field of view
    // would also rescale the zoom.
    const CameraGuardScope guard(m_guard);
    ui->pitchSpinBox->setValue(double(m_document->cameraPitch));
    ui->yawSpinBox->setValue(double(m_document->cameraYaw));
    ui->zoomSpinBox->setValue(double(m_document->CameraZoom()));
    ui->fovSpinBox->setValue(double(m_document->CameraFov()));
    ui->panXSpinBox->setValue(double(m_document->cameraPosition.x()));
    ui->panYSpinBox->setValue(double(m_document->cameraPosition.y()));
}

void CameraSettings::on_resetButton_clicked()
{
    {
        const CameraGuardScope guard(m_guard);
        m_document->SetCameraPitch(0.0f);
        m_document->SetCameraYaw(0.0f);
        Q_EMIT m_document->updateFitToScreen();
        // z is read after the fit signal, so a zoom set by a directly connected slot is kept while
        // the pan returns to 0.
        m_document->SetCameraPosition(QVector3D(0.0f, 0.0f, m_document->cameraPosition.z()));
    }
    updateCameraSettings();
    SyncLensCombo();
}

void CameraSettings::on_revertButton_clicked()
{
    // Writes to the document instead of the fields, so the field-of-view slot does not rescale the
    // restored zoom. The signal below then refreshes the fields, which SyncLensCombo needs to be
    // current.
    m_document->SetCameraPitch(m_snapshot.pitch);
    m_document->SetCameraYaw(m_snapshot.yaw);
    m_document->SetCameraZoom(m_snapshot.zoom);
    m_document->SetCameraFov(m_snapshot.fov);
    m_document->SetCameraPosition(QVector3D(m_snapshot.panX, m_snapshot.panY, m_snapshot.zoom));
    Q_EMIT m_document->cameraSettingsChanged();
    SyncLensCombo();
}

void CameraSettings::ShowCamera(const Camera& camera)
{
    // Callers must have the guard off, otherwise only the widgets change. A field that already
    // shows the value emits nothing.
    ui->pitchSpinBox->setValue(double(camera.pitch));
    ui->yawSpinBox->setValue(double(camera.yaw));
    ui->fovSpinBox->setValue(double(camera.fov));
    ui->panXSpinBox->setValue(double(camera.panX));
    ui->panYSpinBox->setValue(double(camera.panY));
    SyncLensCombo();
    // Going from zoom 302 at 30 degrees to a camera of zoom 200 at 60 degrees, the angle's slot
    // first sets about 141.2; this line then sets 200.
    ui->zoomSpinBox->setValue(double(camera.zoom));
}

void CameraSettings::ShowDocumentCamera()
{
    if (!m_loadedFromDisk) {
        Prompt::Warning(this, tr("No Document Camera Settings"),
                        tr("The document was not loaded from disk, so has no 'Document Camera Settings' to load. "));
        return;
    }
    const Document::LoadedCamera& loaded = m_document->loadedCamera;
    Camera camera;
    camera.pitch = loaded.pitch;
    camera.yaw = loaded.yaw;
    camera.zoom = loaded.position.z();
    camera.fov = loaded.fov;
    camera.panX = loaded.position.x();
    camera.panY = loaded.position.y();
    ShowCamera(camera);
}

void CameraSettings::on_presetsComboBox_currentIndexChanged(int index)
{
    if (m_guard || index < 0)
        return;
    if (index == kCurrentEntry) {
        ShowCamera(m_snapshot);
        return;
    }
    if (index == kDocumentEntry) {
        ShowDocumentCamera();
        return;
    }
    const QString name = ui->presetsComboBox->itemText(index);
    // The recorded path comes first because a preset in a sub-folder, or in a file named
    // differently from the preset, is not found by building a path from its name.
    const QString path = m_presetPaths.value(name, EditPresets::PresetPath(m_presetsFolder, name));
    if (!QFileInfo::exists(path))
        return;
    CameraPreset preset;
    try {
        LoadSingleObject(path, preset);
    } catch (const Exception&) {
        return; // damaged since it was listed: nothing changes
    }
    Camera camera;
    camera.pitch = preset.pitch;
    camera.yaw = preset.yaw;
    camera.zoom = preset.zoom;
    camera.fov = preset.fov;
    camera.panX = preset.panX;
    camera.panY = preset.panY;
    ShowCamera(camera);
}

void CameraSettings::on_savePresetButton_clicked()
{
    const QString proposed = ui->presetsComboBox->currentIndex() > 0 ? ui->presetsComboBox->currentText()
                                                                     : tr("New Camera Preset");
    SaveAsNoCat ask(proposed, this);
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString name = ask.Name();
    const QString path = EditPresets::PresetPath(m_presetsFolder, name);
    if (QFileInfo::exists(path)
        && Prompt::Warning(this, tr("File Overwrite Warning"),
                           tr("The selected file already exists.\n\nAre you sure you want to overwrite?"),
                           PromptButton::Yes | PromptButton::No, PromptButton::No)
               == PromptButton::No)
        return;
    CameraPreset preset;
    preset.name = name;
    preset.filename = path;
    // The values come from the fields, so the preset holds what the dialog shows, including any
    // rounding by the spin boxes.
    preset.pitch = float(ui->pitchSpinBox->value());
    preset.yaw = float(ui->yawSpinBox->value());
    preset.zoom = float(ui->zoomSpinBox->value());
    preset.fov = float(ui->fovSpinBox->value());
    preset.panX = float(ui->panXSpinBox->value());
    preset.panY = float(ui->panYSpinBox->value());
    bool saved = true;
    try {
        SaveSingleObject(path, preset, {}, 4);
    } catch (const Exception&) {
        saved = false;
    }
    // A save that threw nothing but left no file also counts as failed.
    if (!saved || !QFileInfo::exists(path)) {
        Prompt::Critical(this, tr("Preset Save Failed"), tr("Failed to save camera preset?"));
        return;
    }
    RefreshPresets();
    // The new preset is only selected, not applied: its values were just taken from the fields.
    const CameraGuardScope guard(m_guard);
    const int found = ui->presetsComboBox->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ui->presetsComboBox->setCurrentIndex(found >= 0 ? found : 0);
}

void CameraSettings::on_editPresetButton_clicked()
{
    EditPresets edit(m_presetNames, this);
    edit.exec();
    // The list is read again whatever the dialog returned, so that it follows the files on disk.
    RefreshPresets();
}

void CameraSettings::on_fovComboBox_currentIndexChanged(int index)
{
    if (m_guard || index < 0 || index >= LensFovTable().size())
        return;
    // Set with the guard off, so the lens goes through on_fovSpinBox_valueChanged and gets the
    // same zoom adjustment as a typed angle.
    ui->fovSpinBox->setValue(double(LensFovTable()[index]));
}

void CameraSettings::close()
{
    // The qualified name is needed, as a plain close() would call this slot again without end.
    QDialog::close();
}

} // namespace ka
