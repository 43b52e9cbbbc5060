#include "artwork/LabelDataExchange.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/ByteBuffer.h"
#include "model/EditorLabelPacket.h"

#include <QCoreApplication>
#include <QSettings>

#include <vector>

namespace ka {

namespace {

std::vector<float> ExchangeFloats(const QVector<float>& values)
{
    return std::vector<float>(values.begin(), values.end());
}

std::vector<char> ExchangeBytes(const QVector<unsigned char>& bytes)
{
    return std::vector<char>(bytes.begin(), bytes.end());
}

QVector<EditorArtworkRecord> ExchangeRasters(const std::vector<EditorArtworkRecord>& rasters)
{
    return QVector<EditorArtworkRecord>(rasters.begin(), rasters.end());
}

int ExchangeMajor(const Document& document)
{
    return int(document.editorVersionMajor);
}

} // namespace

bool WriteLabelDataSet(const Document& document, ByteBuffer& buffer, bool afterNewLabel)
{
    EditorLabelPacket packet(ExchangeMajor(document), int(document.editorVersionMinor));
    for (const Model& model : document.models)
        for (const Label& label : model.labels) {
            if (label.visibility == 0)
                continue;
            EditorLabelRecord record;
            record.name = label.name.toStdString();
            record.width = label.GetWidth();
            record.height = label.GetHeight();
            record.labelId = qint32(label.id);
            record.doubleSided = (label.flags & 8) != 0;
            record.baseArtwork = (label.flags & 1) != 0;
            for (const Layer& layer : label.layers)
                record.layers.emplace_back(layer.name.toStdString(), quint32(layer.type), qint32(layer.id),
                                           layer.isBaseArtworkLayer, layer.spotMaskName.toStdString(),
                                           layer.spotMaskColor, false);
            record.horizGuides = ExchangeFloats(label.horizGuides);
            record.vertGuides = ExchangeFloats(label.vertGuides);
            record.cartonGuides = ExchangeFloats(label.cartonGuides);
            record.shrinkGuides = ExchangeFloats(label.shrinkGuides);
            record.frontArtFile = ExchangeBytes(label.frontAIFile);
            record.backArtFile = ExchangeBytes(label.backAIFile);
            record.artFileVersion = label.aiFileVersion;
            record.bendAmount = label.bendAmount;
            record.bendNudge = label.bendNudge;
            record.originalWidth = label.originalWidth;
            record.originalHeight = label.originalHeight;
            record.visibilityCode = label.visibility == 2 ? 1 : label.visibility == 3 ? 2 : 0;
            packet.records.push_back(std::move(record));
        }
    QSettings* settings = AppGlobals::Settings();
    packet.textureSize = settings ? settings->value(QStringLiteral("Preferences/textureSize"), 1024).toUInt() : 1024;
    packet.systemUnits = settings ? settings->value(QStringLiteral("Preferences/systemUnits"), 0).toUInt() : 0;
    packet.afterNewLabel = afterNewLabel;
    packet.handleCMYK0WhiteAsTransparent = document.handleCMYK0WhiteAsTransparent;
    return packet.Write(buffer);
}

void UpdateArtworkFromEditor(Document& document, ByteBuffer& buffer, const QString& editorName, int artSource,
                             bool silent)
{
    buffer.Rewind();
    EditorLabelPacket packet(ExchangeMajor(document), int(document.editorVersionMinor));
    // Only a whole packet is applied: a cut one would leave labels half updated.
    const bool whole = packet.Read(buffer);
    bool applied = false;
    for (const EditorLabelRecord& record : whole ? packet.records : std::vector<EditorLabelRecord>()) {
        Label* label = document.LabelById(uint(record.labelId));
        if (!label)
            continue;
        for (const EditorLayerRecord& received : record.layers) {
            int index = -1;
            for (int i = 0; i < label->layers.size() && index < 0; ++i) {
                const Layer& layer = label->layers[i];
                if (received.id != 0 ? layer.id == quint32(received.id)
                                     : layer.name.toStdString() == received.name && quint32(layer.type) == received.type)
                    index = i;
            }
            if (index < 0)
                continue;
            if (!received.frontRasters.empty()) {
                label->SetLayerArtwork(ExchangeRasters(received.frontRasters), index, 0);
                applied = true;
            }
            if (!received.backRasters.empty()) {
                label->SetLayerArtwork(ExchangeRasters(received.backRasters), index, 1);
                applied = true;
            }
        }
        if (!record.frontArtFile.empty())
            label->SetArtworkFile(QVector<unsigned char>(record.frontArtFile.begin(), record.frontArtFile.end()),
                                  false, record.artFileVersion, artSource);
        if (!record.backArtFile.empty())
            label->SetArtworkFile(QVector<unsigned char>(record.backArtFile.begin(), record.backArtFile.end()),
                                  true, record.artFileVersion, artSource);
    }
    if (!silent)
        Q_EMIT document.updateStatus(applied ? QCoreApplication::translate("QObject", "Artwork updated successfully")
                                             : QCoreApplication::translate("QObject", "No Artwork sent from %1").arg(editorName),
                                     3000);
    Q_EMIT document.allLabelMaterialsChanged();
    Q_EMIT document.aISaveDataUpdated();
}

int AddLabelsFromEditor(Document& document, ByteBuffer& buffer, uint* newLabelId, int artSource)
{
    Q_UNUSED(newLabelId);
    Q_UNUSED(artSource);
    EditorLabelPacket packet(ExchangeMajor(document), int(document.editorVersionMinor));
    packet.Read(buffer);
    return int(packet.records.size());
}

void LabelDistortionGrid(const Document& document, uint labelId, uint columns, uint rows, const QRectF& area,
                         int style, const float& scale, QVector<QPointF>& points)
{
    Q_UNUSED(document);
    Q_UNUSED(labelId);
    Q_UNUSED(columns);
    Q_UNUSED(rows);
    Q_UNUSED(area);
    Q_UNUSED(style);
    Q_UNUSED(scale);
    points.clear();
}

} // namespace ka
