#pragma once

#include "model/core/Serialise.h"

#include <QIcon>
#include <QLineF>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QVector>
#include <QVector3D>

namespace ka {

/// \brief A stored outline: what the shape library lists and the shaped bags and profile templates
/// sweep.
///
/// The outline is kept twice, as 2-D segments (painterPath) and as points in the x-z plane
/// (path3D); a 2-D point (x, y) is the 3-D point (x, 0, y). One shape per ".shp" file.
class Shape : public Serialise
{
public:
    Shape();
    explicit Shape(const QString& filename);
    Shape(const Shape& other) = default;
    /// Copies everything but the version, which stays the target's own.
    Shape& operator=(const Shape& other);

    /// Reads a record; one without a version is a legacy record whose outline is only the segments,
    /// and is converted to the current form.
    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// Compares the outline and the describing fields; the file name and the icon do not count.
    bool operator==(const Shape& other) const;
    bool operator!=(const Shape& other) const { return !(*this == other); }

    QPainterPath ToPainterPath() const;
    /// Sets the points and appends their segments behind any already held.
    void SetPath3D(const QVector<QVector3D>& points);
    /// Whether the points leave the height of the first one.
    bool VariesInHeight() const;

    quint32 version = 2;
    QString filename;
    QString name;
    QIcon icon;
    qint32 type = 0;
    QVector<QLineF> painterPath;
    QVector<QVector3D> path3D;
    QPointF centrePoint;
    QVector3D centrePoint3D;
    bool isPath3D = false;
    QVector<QVector3D> editPath;
    QVector<QVector3D> resetPath;
};

} // namespace ka
