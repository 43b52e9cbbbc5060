/*
 * Builds, copies and stores single key frames. Each constructor sets the type and, for node
 * transforms, the bits that say which channels TimeLineFrame should use. A new element draws a
 * fresh serial number for the running program; copy construction takes it over and assignment does
 * not. Read and Write exchange node and model ids for positions through SerialiseIdTable, so the
 * models must be known to it before either runs.
 */
#include "scene/TimeLineElement.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"
#include "model/core/SerialiseIdTable.h"

#include <atomic>

namespace ka {

namespace {

// The atomic counter gives distinct numbers even when elements are created on several threads. The
// first is 1, and the number is never written to the file.
int NextTimeLineSerial()
{
    static std::atomic<int> counter{0};
    return ++counter;
}

} // namespace

TimeLineElement::TimeLineElement() : m_serialNumber(NextTimeLineSerial()) {}

// Pitch comes before yaw here. The node list stays empty, which is why TimeLine recognises camera
// key frames by type.
TimeLineElement::TimeLineElement(float time, float pitch, float yaw, const QVector3D& position, const QVector3D& pivot)
    : type(Camera), time(time), pitch(pitch), yaw(yaw), position(position), pivot(pivot),
      m_serialNumber(NextTimeLineSerial())
{
}

// With the translation bit alone, the key frame leaves the rotation track untouched. At 0 s
// TimeLineFrame ignores the bits and uses it for both channels.
TimeLineElement::TimeLineElement(float time, const QVector<int>& ids, int modelID, const QVector3D& translation)
    : type(NodeTransform), time(time), validtransforms(ValidTranslation), translation(translation), nodeIDs(ids),
      modelID(modelID), m_serialNumber(NextTimeLineSerial())
{
}

TimeLineElement::TimeLineElement(float time, const QVector<int>& ids, int modelID, const QVector3D& rotation,
                                 const QVector3D& rotationOffset)
    : type(NodeTransform), time(time), validtransforms(ValidRotation), rotation(rotation),
      rotationOffset(rotationOffset), nodeIDs(ids), modelID(modelID), m_serialNumber(NextTimeLineSerial())
{
}

// The ids come before the time here, unlike in the other constructors.
TimeLineElement::TimeLineElement(const QVector<int>& ids, int modelID, float time, const QVector3D& translation,
                                 const QVector3D& rotation, const QVector3D& rotationOffset)
    : type(NodeTransform), time(time), validtransforms(ValidTranslation | ValidRotation), translation(translation),
      rotation(rotation), rotationOffset(rotationOffset), nodeIDs(ids), modelID(modelID),
      m_serialNumber(NextTimeLineSerial())
{
}

TimeLineElement::TimeLineElement(float time, float angle, const QVector<int>& ids, int modelID)
    : type(HingeAngle), time(time), angle(angle), nodeIDs(ids), modelID(modelID), m_serialNumber(NextTimeLineSerial())
{
}

// The edge list is what tells this call apart from a hinge angle; the remaining arguments are the
// same.
TimeLineElement::TimeLineElement(float time, float angle, const QVector<int>& ids, int modelID,
                                 const QVector<uint>& edgeIDs)
    : type(CartonFold), time(time), angle(angle), nodeIDs(ids), modelID(modelID), edgeIDs(edgeIDs),
      m_serialNumber(NextTimeLineSerial())
{
}

// Assigning gives an element new contents but leaves it its own number. The fields are copied by
// hand, so a field added to the class must be added here too, or assignment would silently drop it
// while copy construction kept it.
TimeLineElement& TimeLineElement::operator=(const TimeLineElement& other)
{
    if (this == &other)
        return *this;
    const int serial = m_serialNumber;
    Serialise::operator=(other);
    type = other.type;
    time = other.time;
    validtransforms = other.validtransforms;
    translation = other.translation;
    rotation = other.rotation;
    rotationOffset = other.rotationOffset;
    pitch = other.pitch;
    yaw = other.yaw;
    position = other.position;
    pivot = other.pivot;
    angle = other.angle;
    nodeIDs = other.nodeIDs;
    modelID = other.modelID;
    edgeIDs = other.edgeIDs;
    m_serialNumber = serial;
    return *this;
}

bool TimeLineElement::RefersTo(int id) const
{
    // Hinges and folds also match on modelID, which after a read holds the id of the model's first
    // node. For node transforms modelID is not considered, so asking for the first node does not
    // catch key frames of other nodes.
    return nodeIDs.contains(id) || ((type == HingeAngle || type == CartonFold) && modelID == id);
}

void TimeLineElement::Read(DocumentReader& reader)
{
    const SerialiseIdTable& table = SerialiseIdTable::Instance();
    reader.ReadValue(QStringLiteral("type"), type);
    reader.ReadValue(QStringLiteral("time"), time);
    reader.ReadValue(QStringLiteral("translation"), translation);
    reader.ReadValue(QStringLiteral("rotation"), rotation);
    reader.ReadValue(QStringLiteral("rotationOffset"), rotationOffset);
    reader.ReadValue(QStringLiteral("pitch"), pitch);
    reader.ReadValue(QStringLiteral("yaw"), yaw);
    reader.ReadValue(QStringLiteral("angle"), angle);

    // Node positions mean something only within the model the element names; without one (this
    // program always writes the key) the positions cannot be resolved.
    qint32 modelPosition = -1;
    reader.ReadValue(QStringLiteral("modelID"), modelPosition);
    if (modelPosition == -1) {
        nodeIDs.clear();
    } else {
        const int model = table.ModelId(modelPosition);
        QVector<int> positions;
        // If the key is missing, the node list keeps its earlier contents, but the model reference
        // below is still set.
        if (reader.ReadValue(QStringLiteral("nodeIDs"), positions))
            nodeIDs = table.NodeIds(model, positions);
        // The id of the model's first node is kept instead of the model's own, because
        // TimeLineFrame looks modelID up as a node. If the model at position 2 starts with node
        // 41, modelID becomes 41.
        modelID = table.NodeId(model, 0);
    }

    reader.ReadValue(QStringLiteral("position"), position);
    reader.ReadValue(QStringLiteral("pivot"), pivot);
    reader.ReadValue(QStringLiteral("validtransforms"), validtransforms);
    reader.ReadValue(QStringLiteral("edgeIDs"), edgeIDs);
    // Without any bit the key frame would count only at 0 s. Setting both gives 1 | 2 = 3, so
    // translation and rotation are both animated.
    if (type == NodeTransform && validtransforms == 0)
        validtransforms = ValidTranslation | ValidRotation;
}

void TimeLineElement::Write(DocumentWriter& writer) const
{
    const SerialiseIdTable& table = SerialiseIdTable::Instance();
    writer.WriteValue(QStringLiteral("type"), type);
    writer.WriteValue(QStringLiteral("time"), time);
    writer.WriteValue(QStringLiteral("translation"), translation);
    writer.WriteValue(QStringLiteral("rotation"), rotation);
    writer.WriteValue(QStringLiteral("rotationOffset"), rotationOffset);
    writer.WriteValue(QStringLiteral("pitch"), pitch);
    writer.WriteValue(QStringLiteral("yaw"), yaw);
    writer.WriteValue(QStringLiteral("nodeIDs"), table.NodeIndices(nodeIDs));
    writer.WriteValue(QStringLiteral("angle"), angle);
    // The table accepts a node id or a model id here, so elements built in memory and elements
    // read from a file are stored alike. A modelID of 0 becomes -1, and Read then empties the node
    // list, so an element that names nodes needs a model to survive saving.
    writer.WriteValue(QStringLiteral("modelID"), qint32(modelID == 0 ? -1 : table.ModelIndexOfNodeOrModel(modelID)));
    writer.WriteValue(QStringLiteral("position"), position);
    writer.WriteValue(QStringLiteral("pivot"), pivot);
    writer.WriteValue(QStringLiteral("validtransforms"), validtransforms);
    writer.WriteValue(QStringLiteral("edgeIDs"), edgeIDs);
}

} // namespace ka
