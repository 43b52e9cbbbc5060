#pragma once

#include "model/core/Serialise.h"
#include "scene/CameraPreset.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief One job for the separate render manager program: what to render, where to, at what size
/// and sample count, with which camera, and the job-sharing service's account and job data.
///
/// The main window writes one as a ".nfo" file into the render manager's hot folder beside the
/// project copy it renders; the render manager reads it with the same keys.
class RendermanInfo : public Serialise
{
public:
    RendermanInfo() = default;
    /// A job that ends on the job-sharing service.
    RendermanInfo(const QString& jobname, const QString& inputFilename, const QString& outputFilename, int type,
                  int renderWidth, int renderHeight, int samples, const QString& vantryServer,
                  const QString& vantryUser, const QString& vantryPass, const QString& vantryModelname,
                  const QString& vantryJobID, const QString& vantryCustomer, bool doRotation, bool doAnim,
                  bool doSpin, bool doAlpha, const QByteArray& iccProfile);
    /// A recording: the camera of every frame.
    RendermanInfo(const QString& jobname, const QString& inputFilename, const QString& outputFilename, int type,
                  int renderWidth, int renderHeight, int samples, const QVector<float>& pitchData,
                  const QVector<float>& yawData, const QVector<float>& zoomData,
                  const QVector<QVector3D>& positionData, const QVector<QVector3D>& pivotData, int quality,
                  int recType, int fps);
    RendermanInfo(const RendermanInfo& other) = default;
    RendermanInfo& operator=(const RendermanInfo& other) = default;

    /// Keys older writers did not know ("version", "dpi", "clickCode" and the two flags) read as
    /// those writers meant them; any other missing key leaves its field as it was.
    void Read(DocumentReader& reader) override;
    /// Every field under its key, except that "vantryPass" is always written empty: the job file
    /// lies in a shared hot folder, and the render manager takes the password from the keyring.
    void Write(DocumentWriter& writer) const override;

    /// All fields, the vectors element by element (so a NaN never compares equal).
    bool operator==(const RendermanInfo& other) const;
    bool operator!=(const RendermanInfo& other) const { return !(*this == other); }

    /// The credential-store item under which the main window leaves the password of a job-sharing
    /// job's account for the render manager (when the user has it remembered).
    static QString SharingPasswordItem(const QString& server, const QString& user);

    qint32 version = 2;
    QString jobname = QStringLiteral("New Job");
    QString inputFilename;
    QString outputFilename;
    qint32 type = 0;
    qint32 renderWidth = 0;
    qint32 renderHeight = 0;
    qint32 samples = 32;
    QString vantryServer;
    QString vantryUser;
    /// Kept in memory for the job-sharing export; never written to the job file.
    QString vantryPass;
    QString vantryModelname;
    QString vantryJobID;
    QString vantryCustomer;
    bool doRotation = false;
    bool doAnim = false;
    bool doSpin = false;
    bool doAlpha = false;
    CameraPreset cameraPreset;
    qint32 jobState = 0;
    QString rendermanFilename;
    qint32 quality = 0;
    qint32 recType = 1;
    qint32 fps = 10;
    QVector<float> pitchData;
    QVector<float> yawData;
    QVector<float> zoomData;
    QVector<QVector3D> positionData;
    QVector<QVector3D> pivotData;
    QByteArray iccProfile;
    QImage transparancyMask;
    bool renderStandardRTRes = true;
    quint32 dpi = 72;
    QString jobID;
    QString clickCode;
    bool hideRearFacingRTElements = false;
    bool applyPresetFOV = false;
};

/// Writes info as a job file (a single-object file) at path, readable and writable by its owner
/// alone, through a temporary file that replaces path only when complete. Throws ka::Exception
/// ("Unable to write to %1") on failure.
void WriteRendermanJob(const QString& path, const RendermanInfo& info);

} // namespace ka
