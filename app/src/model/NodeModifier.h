#pragma once

#include "geometry/primitives/AABoundingBox.h"
#include "model/Material.h"
#include "model/core/Serialise.h"

#include <QColor>
#include <QVector3D>

namespace ka {

/// \brief One per-node effect read by the renderers and the folding code: a liquid fill, one of
/// two kinds of embossing driven by a material channel, or the fold of a carton panel.
///
/// Each type owns a group of fields; assignment and equality look only at the group of the type
/// (besides enabled and type), so copying a fold onto a liquid fill keeps the fill's colours.
/// Every field is stored whatever the type.
class NodeModifier : public Serialise
{
public:
    enum Type : qint32 {
        LiquidFill = 0,
        EmbossA = 1,
        EmbossB = 2,
        Fold = 3,
    };

    explicit NodeModifier(int type = LiquidFill);
    NodeModifier(const NodeModifier& other) = default;
    /// Copies enabled and type, then only the fields of the copied type's group.
    NodeModifier& operator=(const NodeModifier& other);

    void Read(DocumentReader& reader) override;
    void Write(DocumentWriter& writer) const override;

    /// enabled, type and the fields of the type's group; floats compare exactly.
    bool operator==(const NodeModifier& other) const;
    bool operator!=(const NodeModifier& other) const { return !(*this == other); }

    bool enabled = false;
    qint32 type = LiquidFill;
    // Liquid fill.
    QColor diffuse;
    QColor specular;
    float opacity = 0.0f;
    /// Liquid level, 0 to 1.
    float filllevel = 0.0f;
    // Embossing: the material channel that drives it.
    Material::ColourSource embossCS;
    // Liquid fill.
    bool internals = false;
    // Fold.
    /// The die-line edge of the fold; 0xFFFFFFFF none.
    quint32 edgeid = 0;
    /// Direction of the fold axis and a point on it.
    QVector3D foldvec;
    QVector3D pointonfold;
    /// Degrees.
    float foldangle = 0.0f;
    /// The box kept with the fold; the carton code takes the pivot height from it.
    AABoundingBox aabb;
    qint32 foldtype = 0;
    /// The curved face of the fold; 0xFFFFFFFF none.
    quint32 curvedFaceID = 0xFFFFFFFFu;
};

} // namespace ka

// Moved in memory when a node's list grows or shrinks, never through the group-wise assignment.
Q_DECLARE_TYPEINFO(ka::NodeModifier, Q_MOVABLE_TYPE);
