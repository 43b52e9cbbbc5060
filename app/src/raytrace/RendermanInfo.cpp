#include "raytrace/RendermanInfo.h"

#include "formats/io/SaveFileCommit.h"
#include "model/SingleObjectFile.h"
#include "model/core/ArchiveFormat.h"
#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/Exception.h"

#include <QSaveFile>

namespace ka {

RendermanInfo::RendermanInfo(const QString& jobname, const QString& inputFilename, const QString& outputFilename,
                             int type, int renderWidth, int renderHeight, int samples, const QString& vantryServer,
                             const QString& vantryUser, const QString& vantryPass, const QString& vantryModelname,
                             const QString& vantryJobID, const QString& vantryCustomer, bool doRotation, bool doAnim,
                             bool doSpin, bool doAlpha, const QByteArray& iccProfile)
    : jobname(jobname)
    , inputFilename(inputFilename)
    , outputFilename(outputFilename)
    , type(type)
    , renderWidth(renderWidth)
    , renderHeight(renderHeight)
    , samples(samples)
    , vantryServer(vantryServer)
    , vantryUser(vantryUser)
    , vantryPass(vantryPass)
    , vantryModelname(vantryModelname)
    , vantryJobID(vantryJobID)
    , vantryCustomer(vantryCustomer)
    , doRotation(doRotation)
    , doAnim(doAnim)
    , doSpin(doSpin)
    , doAlpha(doAlpha)
    , iccProfile(iccProfile)
{
}

RendermanInfo::RendermanInfo(const QString& jobname, const QString& inputFilename, const QString& outputFilename,
                             int type, int renderWidth, int renderHeight, int samples,
                             const QVector<float>& pitchData, const QVector<float>& yawData,
                             const QVector<float>& zoomData, const QVector<QVector3D>& positionData,
                             const QVector<QVector3D>& pivotData, int quality, int recType, int fps)
    : jobname(jobname)
    , inputFilename(inputFilename)
    , outputFilename(outputFilename)
    , type(type)
    , renderWidth(renderWidth)
    , renderHeight(renderHeight)
    , samples(samples)
    , quality(quality)
    , recType(recType)
    , fps(fps)
    , pitchData(pitchData)
    , yawData(yawData)
    , zoomData(zoomData)
    , positionData(positionData)
    , pivotData(pivotData)
{
}

void RendermanInfo::Read(DocumentReader& reader)
{
    version = 1;
    dpi = 72;
    hideRearFacingRTElements = false;
    applyPresetFOV = false;
    clickCode.clear();
    qint32 code = 0;
    reader.ReadValue(QStringLiteral("version"), version);
    reader.ReadValue(QStringLiteral("jobname"), jobname);
    reader.ReadValue(QStringLiteral("inputFilename"), inputFilename);
    reader.ReadValue(QStringLiteral("outputFilename"), outputFilename);
    if (reader.ReadValue(QStringLiteral("type"), code))
        type = code;
    reader.ReadValue(QStringLiteral("renderWidth"), renderWidth);
    reader.ReadValue(QStringLiteral("renderHeight"), renderHeight);
    reader.ReadValue(QStringLiteral("samples"), samples);
    reader.ReadValue(QStringLiteral("vantryServer"), vantryServer);
    reader.ReadValue(QStringLiteral("vantryUser"), vantryUser);
    reader.ReadValue(QStringLiteral("vantryPass"), vantryPass);
    reader.ReadValue(QStringLiteral("vantryModelname"), vantryModelname);
    reader.ReadValue(QStringLiteral("vantryJobID"), vantryJobID);
    reader.ReadValue(QStringLiteral("vantryCustomer"), vantryCustomer);
    reader.ReadValue(QStringLiteral("doRotation"), doRotation);
    reader.ReadValue(QStringLiteral("doAnim"), doAnim);
    reader.ReadValue(QStringLiteral("doSpin"), doSpin);
    reader.ReadValue(QStringLiteral("doAlpha"), doAlpha);
    reader.ReadValue(QStringLiteral("cameraPreset"), cameraPreset);
    if (reader.ReadValue(QStringLiteral("jobState"), code))
        jobState = code;
    reader.ReadValue(QStringLiteral("rendermanFilename"), rendermanFilename);
    reader.ReadValue(QStringLiteral("quality"), quality);
    if (reader.ReadValue(QStringLiteral("recType"), code))
        recType = code;
    reader.ReadValue(QStringLiteral("fps"), fps);
    reader.ReadValue(QStringLiteral("pitchData"), pitchData);
    reader.ReadValue(QStringLiteral("yawData"), yawData);
    reader.ReadValue(QStringLiteral("zoomData"), zoomData);
    reader.ReadValue(QStringLiteral("positionData"), positionData);
    reader.ReadValue(QStringLiteral("pivotData"), pivotData);
    reader.ReadValue(QStringLiteral("iccProfile"), iccProfile);
    reader.ReadValue(QStringLiteral("transparancyMask"), transparancyMask);
    reader.ReadValue(QStringLiteral("renderStandardRTRes"), renderStandardRTRes);
    reader.ReadValue(QStringLiteral("dpi"), dpi);
    reader.ReadValue(QStringLiteral("jobID"), jobID);
    reader.ReadValue(QStringLiteral("clickCode"), clickCode);
    reader.ReadValue(QStringLiteral("hideRearFacingRTElements"), hideRearFacingRTElements);
    reader.ReadValue(QStringLiteral("applyPresetFOV"), applyPresetFOV);
}

void RendermanInfo::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("version"), version);
    writer.WriteValue(QStringLiteral("jobname"), jobname);
    writer.WriteValue(QStringLiteral("inputFilename"), inputFilename);
    writer.WriteValue(QStringLiteral("outputFilename"), outputFilename);
    writer.WriteValue(QStringLiteral("type"), type);
    writer.WriteValue(QStringLiteral("renderWidth"), renderWidth);
    writer.WriteValue(QStringLiteral("renderHeight"), renderHeight);
    writer.WriteValue(QStringLiteral("samples"), samples);
    writer.WriteValue(QStringLiteral("vantryServer"), vantryServer);
    writer.WriteValue(QStringLiteral("vantryUser"), vantryUser);
    writer.WriteValue(QStringLiteral("vantryPass"), QString());
    writer.WriteValue(QStringLiteral("vantryModelname"), vantryModelname);
    writer.WriteValue(QStringLiteral("vantryJobID"), vantryJobID);
    writer.WriteValue(QStringLiteral("vantryCustomer"), vantryCustomer);
    writer.WriteValue(QStringLiteral("doRotation"), doRotation);
    writer.WriteValue(QStringLiteral("doAnim"), doAnim);
    writer.WriteValue(QStringLiteral("doSpin"), doSpin);
    writer.WriteValue(QStringLiteral("doAlpha"), doAlpha);
    writer.WriteValue(QStringLiteral("cameraPreset"), cameraPreset);
    writer.WriteValue(QStringLiteral("jobState"), jobState);
    writer.WriteValue(QStringLiteral("rendermanFilename"), rendermanFilename);
    writer.WriteValue(QStringLiteral("quality"), quality);
    writer.WriteValue(QStringLiteral("recType"), recType);
    writer.WriteValue(QStringLiteral("fps"), fps);
    writer.WriteValue(QStringLiteral("pitchData"), pitchData);
    writer.WriteValue(QStringLiteral("yawData"), yawData);
    writer.WriteValue(QStringLiteral("zoomData"), zoomData);
    writer.WriteValue(QStringLiteral("positionData"), positionData);
    writer.WriteValue(QStringLiteral("pivotData"), pivotData);
    writer.WriteValue(QStringLiteral("iccProfile"), iccProfile);
    writer.WriteValue(QStringLiteral("transparancyMask"), transparancyMask);
    writer.WriteValue(QStringLiteral("renderStandardRTRes"), renderStandardRTRes);
    writer.WriteValue(QStringLiteral("dpi"), dpi);
    writer.WriteValue(QStringLiteral("jobID"), jobID);
    writer.WriteValue(QStringLiteral("clickCode"), clickCode);
    writer.WriteValue(QStringLiteral("hideRearFacingRTElements"), hideRearFacingRTElements);
    writer.WriteValue(QStringLiteral("applyPresetFOV"), applyPresetFOV);
}

bool RendermanInfo::operator==(const RendermanInfo& o) const
{
    // QVector's comparison is element by element with the elements' own ==, so NaN != NaN.
    return version == o.version && jobname == o.jobname && inputFilename == o.inputFilename
        && outputFilename == o.outputFilename && type == o.type && renderWidth == o.renderWidth
        && renderHeight == o.renderHeight && samples == o.samples && vantryServer == o.vantryServer
        && vantryUser == o.vantryUser && vantryPass == o.vantryPass && vantryModelname == o.vantryModelname
        && vantryJobID == o.vantryJobID && vantryCustomer == o.vantryCustomer && doRotation == o.doRotation
        && doAnim == o.doAnim && doSpin == o.doSpin && doAlpha == o.doAlpha && cameraPreset == o.cameraPreset
        && jobState == o.jobState && rendermanFilename == o.rendermanFilename && quality == o.quality
        && recType == o.recType && fps == o.fps && pitchData == o.pitchData && yawData == o.yawData
        && zoomData == o.zoomData && positionData == o.positionData && pivotData == o.pivotData
        && iccProfile == o.iccProfile && transparancyMask == o.transparancyMask
        && renderStandardRTRes == o.renderStandardRTRes && dpi == o.dpi && jobID == o.jobID
        && clickCode == o.clickCode && hideRearFacingRTElements == o.hideRearFacingRTElements
        && applyPresetFOV == o.applyPresetFOV;
}

QString RendermanInfo::SharingPasswordItem(const QString& server, const QString& user)
{
    return QStringLiteral("Renderman/vantryPassword/") + user + QLatin1Char('@') + server;
}

void WriteRendermanJob(const QString& path, const RendermanInfo& info)
{
    QByteArray bytes;
    SaveSingleObjectToBytes(bytes, info);
    QSaveFile file(path);
    // The permissions go on the temporary file before any byte is written, so the job never lies in
    // the hot folder readable by others, not even for a moment.
    const bool written = file.open(QIODevice::WriteOnly)
                      && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                      && file.write(bytes) == bytes.size() && CommitSaveFile(file);
    if (!written) {
        file.cancelWriting();
        throw Exception(archive::Tr("Unable to write to %1").arg(path), 0);
    }
}

} // namespace ka
