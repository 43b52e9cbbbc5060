#pragma once

#include "document/Document.h"

#include "ui_HiRes.h"

#include <QDialog>
#include <QSharedPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace ka {

/// \brief The "HiRes Image Export" dialog: the size, resolution, renderer, alpha, colour profile and
/// camera of a print-ready still, saved option sets, and the output file.
///
/// It renders nothing: Export validates the pixel size, asks for the file and leaves its choices in
/// the result fields below and in the "HiRes/..." settings keys, for the main window to render and
/// write. Choosing a camera preset moves the document's camera at once so the view previews it;
/// Cancel puts back the camera the dialog found.
class HiRes : public QDialog, public Ui_hiResClass
{
    Q_OBJECT
public:
    /// The four sizes are the current pixel sizes of the real-time view and of the ray-trace view.
    HiRes(const QSharedPointer<Document>& document, QWidget* parent, float standardWidth, float standardHeight,
          float raytraceWidth, float raytraceHeight);
    ~HiRes() override;

    /// Brings the fields in line after a change: keeps the proportions, clamps the resolution or
    /// converts values to a new unit (only the first change found), then refreshes the read-out.
    void UpdateDimensions();
    /// The image size in pixels the fields describe (not truncated).
    QSizeF ComputePixelSize() const;

    // Option files and colour profiles. Each list entry keeps the full path of its file as item
    // data, so files in subfolders and names with several dots are applied as listed.
    void ScanOptionFiles(const QString& folder);
    void FillOutputPresets();
    /// False for an empty path; throws ka::Exception when the file cannot be read.
    bool ApplySettingsFile(const QString& path);
    bool SaveSettingsFile(const QString& path);
    void ScanIccProfiles(const QString& folder);
    void FillIccProfiles();
    // Camera presets: the names stored in the files, with each file's path as item data.
    void ScanCameraPresets(const QString& folder);
    void FillCameraPresets();

    // Result fields, valid once the dialog was accepted.
    int outputWidth = 0;
    int outputHeight = 0;
    QString outputFileName;
    /// "JPG", "PNG", "TIF" or "TGA".
    QString outputFormat = QStringLiteral("JPG");
    /// Always pixels per inch.
    float resolution = 72.0f;
    bool exportAlpha = false;
    bool constrainProportions = true;
    /// 0 "Standard", 1 "Lumo Raytracer".
    int rendererType = 0;
    int samples = 128;
    /// Empty for no profile.
    QString iccProfilePath;
    bool hideRearFacing = false;
    bool applyPresetFov = false;

    /// Where the three kinds of files are looked for.
    QString IccProfilesFolder() const { return m_iccFolder; }
    QString SettingsFolder() const { return m_settingsFolder; }
    QString CameraPresetsFolder() const { return m_cameraFolder; }

public Q_SLOTS:
    /// Export: checks the size, asks for the file and closes Accepted.
    void accept() override;
    /// Cancel or close: puts the document's camera back as the dialog found it.
    void reject() override;

private Q_SLOTS:
    void on_dimWidthCombo_currentIndexChanged(int index);
    void on_dimHeightCombo_currentIndexChanged(int index);
    void on_resolutionCombo_currentIndexChanged(int index);
    void on_dimWidthSpinBox_valueChanged(double value);
    void on_dimHeightSpinBox_valueChanged(double value);
    void on_resolutionSpinBox_valueChanged(double value);
    void on_presetsComboBox_currentIndexChanged(int index);
    void on_rendererComboBox_currentIndexChanged(int index);
    void on_constrainCheckBox_toggled(bool checked);
    void on_alphaCheckBox_toggled(bool checked);
    void on_iccComboBox_currentIndexChanged(int index);
    void on_saveButton_clicked();
    void on_cameraListButton_clicked();
    void on_usePresetZoomRadio_toggled(bool checked);
    void on_useFileZoomRadio_toggled(bool checked);
    void on_useFTVZoomRadio_toggled(bool checked);
    void on_supressWarningsCheckBox_toggled(bool checked);
    void on_outputPresetsCombo_currentIndexChanged(int index);

private:
    struct NamedPath
    {
        QString name;
        QString path;
    };

    void Initialise();
    /// Remembers the fields and lists as the state the next reconciliation compares against, and
    /// shows the pixel size.
    void StoreLastState();
    void ShowPixelSize();
    /// Sets the resolution field without running its reaction, remembering the unrounded value so
    /// that converting back and forth between the units returns the value the user had.
    void SetResolutionQuietly(double value);
    /// The field's value, or the unrounded value it was last set to when that still shows.
    float ExactResolution() const;
    void SetResolutionRange(int unit);
    void ApplyPresetEntry(int index);
    void ApplyOptionEntry(int index);
    void SetZoomType(int type);
    /// Puts the camera the dialog found back, exactly (the stored camera and its key frames).
    void RestoreFoundCamera();
    /// Lists the files of folder and its subfolders whose suffix is exactly suffix.
    static QStringList ScanFolder(const QString& folder, const QString& suffix);
    /// One warning naming the files that could not be read while the lists were filled.
    void ReportUnreadableFiles();

    QSharedPointer<Document> m_document;
    int m_standardWidth = 0;
    int m_standardHeight = 0;
    int m_raytraceWidth = 0;
    int m_raytraceHeight = 0;
    bool m_updating = false;
    bool m_radiosUpdating = false;
    bool m_suppressWarnings = false;
    int m_presetZoomType = 0;
    QString m_noProfileText;
    QString m_iccFolder;
    QString m_settingsFolder;
    QString m_cameraFolder;
    QVector<NamedPath> m_cameraPresets;
    QVector<NamedPath> m_iccProfiles;
    QVector<NamedPath> m_optionPresets;
    QStringList m_exportCameraPresets;
    QStringList m_unreadableFiles;

    // The camera as the dialog found it.
    float m_savedPitch = 0.0f;
    float m_savedYaw = 0.0f;
    float m_savedZoom = 0.0f;
    float m_savedFov = 0.0f;
    QVector3D m_savedPosition;
    Document::CameraState m_foundCamera;
    bool m_cameraMoved = false;

    // The fields and lists as of the last reconciliation.
    int m_lastWidthUnit = 2;
    int m_lastHeightUnit = 2;
    int m_lastResolutionUnit = 1;
    float m_lastWidth = 0.0f;
    float m_lastHeight = 0.0f;
    float m_lastResolution = 0.0f;
    double m_exactResolution = -1.0;
};

} // namespace ka
