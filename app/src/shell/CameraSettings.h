#pragma once

#include <QDialog>
#include <QHash>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <memory>

class Ui_cameraSettingsClass;

namespace ka {

class Document;

/// \brief "Camera Settings": a tool window to read and type the live camera of the open document
/// (pitch, yaw, zoom, field of view, pan), with a lens list and named presets kept as .icp files.
///
/// Every change goes straight to the document; when the camera changes elsewhere the fields follow.
class CameraSettings : public QDialog
{
    Q_OBJECT
public:
    CameraSettings(const QSharedPointer<Document>& document, QWidget* parent);
    ~CameraSettings() override;

    /// Whether the document came from a file, so that "Document Camera Settings" can be offered.
    void SetDocumentLoadedFromDisk(bool loaded) { m_loadedFromDisk = loaded; }
    /// The preset names found, in listing order.
    const QStringList& PresetNames() const { return m_presetNames; }
    /// The field of view of each lens entry ("Custom" first).
    static const QVector<float>& LensFovTable();

public Q_SLOTS:
    void updateCameraSettings();
    void close();

private Q_SLOTS:
    void on_pitchSpinBox_valueChanged(double value);
    void on_yawSpinBox_valueChanged(double value);
    void on_zoomSpinBox_valueChanged(double value);
    void on_fovSpinBox_valueChanged(double value);
    void on_panXSpinBox_valueChanged(double value);
    void on_panYSpinBox_valueChanged(double value);
    void on_resetButton_clicked();
    void on_savePresetButton_clicked();
    void on_presetsComboBox_currentIndexChanged(int index);
    void on_editPresetButton_clicked();
    void on_revertButton_clicked();
    void on_fovComboBox_currentIndexChanged(int index);

private:
    struct Camera
    {
        float pitch = 0.0f;
        float yaw = 0.0f;
        float zoom = 300.0f;
        float fov = 30.0f;
        float panX = 0.0f;
        float panY = 0.0f;
    };
    void RefreshPresets();
    void SyncLensCombo();
    /// Shows a camera field by field, each change reaching the document; zoom last so that the
    /// field-of-view rule cannot change the chosen zoom.
    void ShowCamera(const Camera& camera);
    void ShowDocumentCamera();

    std::unique_ptr<Ui_cameraSettingsClass> ui;
    QSharedPointer<Document> m_document;
    bool m_guard = false;
    bool m_loadedFromDisk = false;
    QStringList m_presetNames;
    /// The file each listed preset was read from (presets of sub-folders too).
    QHash<QString, QString> m_presetPaths;
    QString m_presetsFolder;
    Camera m_snapshot;
};

} // namespace ka
