#pragma once

#include "model/core/Serialise.h"

#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief One key frame of the animation time line: pins one animated quantity (the transform of
/// some nodes, a hinge angle, the camera or a carton fold angle) to a value at a moment in seconds.
///
/// A value type held by value in ka::TimeLine. Node and model references are unique ids at run
/// time and cross the file as positions through ka::SerialiseIdTable, so the time line is written
/// and read after the models.
class TimeLineElement : public Serialise
{
public:
    enum Type {
        NodeTransform = 0,
        HingeAngle = 1,
        Camera = 4,
        CartonFold = 6,
        None = 7,
    };
    /// Bits of validtransforms for node transforms.
    enum ValidTransform { ValidTranslation = 1, ValidRotation = 2 };

    TimeLineElement();
    /// A camera key frame.
    TimeLineElement(float time, float pitch, float yaw, const QVector3D& position, const QVector3D& pivot);
    /// A node transform keying only the translation.
    TimeLineElement(float time, const QVector<int>& ids, int modelID, const QVector3D& translation);
    /// A node transform keying only the rotation (with its centre offset).
    TimeLineElement(float time, const QVector<int>& ids, int modelID, const QVector3D& rotation,
                    const QVector3D& rotationOffset);
    /// A node transform keying both channels.
    TimeLineElement(const QVector<int>& ids, int modelID, float time, const QVector3D& translation,
                    const QVector3D& rotation, const QVector3D& rotationOffset);
    /// A hinge angle.
    TimeLineElement(float time, float angle, const QVector<int>& ids, int modelID);
    /// A carton fold angle; the first edge id is the edge driven.
    TimeLineElement(float time, float angle, const QVector<int>& ids, int modelID, const QVector<uint>& edgeIDs);

    /// Copies every field, the serial number included.
    TimeLineElement(const TimeLineElement& other) = default;
    /// Copies every field but the serial number, which stays this element's.
    TimeLineElement& operator=(const TimeLineElement& other);

    /// Node ids come back from stored positions in the model named by "modelID"; a model position
    /// of -1 (or none stored) gives an empty node list. Node transforms from files that predate
    /// "validtransforms" key both channels.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Whether the element animates id: its nodes hold it, or for hinges and folds its model is it.
    bool RefersTo(int id) const;

    int SerialNumber() const { return m_serialNumber; }

    qint32 type = None;
    float time = 0.0f;
    qint32 validtransforms = 0;
    QVector3D translation;
    /// Degrees about x, y and z.
    QVector3D rotation;
    QVector3D rotationOffset;
    float pitch = 0.0f;
    float yaw = 0.0f;
    QVector3D position;
    QVector3D pivot;
    float angle = 0.0f;
    QVector<int> nodeIDs;
    /// 0 none; for hinges and folds the id of the first node of the model.
    qint32 modelID = 0;
    QVector<uint> edgeIDs;

private:
    int m_serialNumber;
};

} // namespace ka
