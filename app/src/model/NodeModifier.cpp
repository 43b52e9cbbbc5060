#include "model/NodeModifier.h"

#include "model/core/DocumentReader.h"
#include "model/core/DocumentWriter.h"

namespace ka {

NodeModifier::NodeModifier(int type) : type(type)
{
    if (type == LiquidFill) {
        diffuse = Qt::white;
        specular = Qt::white;
        opacity = 0.5f;
        filllevel = 0.5f;
    }
}

NodeModifier& NodeModifier::operator=(const NodeModifier& other)
{
    if (this == &other)
        return *this;
    enabled = other.enabled;
    type = other.type;
    switch (type) {
    case LiquidFill:
        diffuse = other.diffuse;
        specular = other.specular;
        opacity = other.opacity;
        filllevel = other.filllevel;
        internals = other.internals;
        break;
    case EmbossA:
    case EmbossB:
        embossCS = other.embossCS;
        break;
    case Fold:
        edgeid = other.edgeid;
        foldvec = other.foldvec;
        pointonfold = other.pointonfold;
        foldangle = other.foldangle;
        aabb = other.aabb;
        foldtype = other.foldtype;
        curvedFaceID = other.curvedFaceID;
        break;
    default:
        break;
    }
    return *this;
}

bool NodeModifier::operator==(const NodeModifier& other) const
{
    if (enabled != other.enabled || type != other.type)
        return false;
    switch (type) {
    case LiquidFill:
        return diffuse == other.diffuse && specular == other.specular && opacity == other.opacity
            && filllevel == other.filllevel && internals == other.internals;
    case EmbossA:
    case EmbossB:
        return embossCS == other.embossCS;
    case Fold:
        return edgeid == other.edgeid && foldvec == other.foldvec && pointonfold == other.pointonfold
            && foldangle == other.foldangle && aabb == other.aabb && foldtype == other.foldtype
            && curvedFaceID == other.curvedFaceID;
    default:
        return true;
    }
}

void NodeModifier::Read(DocumentReader& reader)
{
    reader.ReadValue(QStringLiteral("enabled"), enabled);
    reader.ReadValue(QStringLiteral("type"), type);
    reader.ReadValue(QStringLiteral("diffuse"), diffuse);
    reader.ReadValue(QStringLiteral("specular"), specular);
    reader.ReadValue(QStringLiteral("opacity"), opacity);
    reader.ReadValue(QStringLiteral("filllevel"), filllevel);
    reader.ReadValue(QStringLiteral("internals"), internals);
    reader.ReadValue(QStringLiteral("embossCS"), embossCS);
    reader.ReadValue(QStringLiteral("edgeid"), edgeid);
    reader.ReadValue(QStringLiteral("foldvec"), foldvec);
    reader.ReadValue(QStringLiteral("pointonfold"), pointonfold);
    reader.ReadValue(QStringLiteral("foldangle"), foldangle);
    reader.ReadValue(QStringLiteral("aabb"), aabb);
    reader.ReadValue(QStringLiteral("foldtype"), foldtype);
    reader.ReadValue(QStringLiteral("curvedFaceID"), curvedFaceID);
}

void NodeModifier::Write(DocumentWriter& writer) const
{
    writer.WriteValue(QStringLiteral("enabled"), enabled);
    writer.WriteValue(QStringLiteral("type"), type);
    writer.WriteValue(QStringLiteral("diffuse"), diffuse);
    writer.WriteValue(QStringLiteral("specular"), specular);
    writer.WriteValue(QStringLiteral("opacity"), opacity);
    writer.WriteValue(QStringLiteral("filllevel"), filllevel);
    writer.WriteValue(QStringLiteral("internals"), internals);
    writer.WriteValue(QStringLiteral("embossCS"), embossCS);
    writer.WriteValue(QStringLiteral("edgeid"), edgeid);
    writer.WriteValue(QStringLiteral("foldvec"), foldvec);
    writer.WriteValue(QStringLiteral("pointonfold"), pointonfold);
    writer.WriteValue(QStringLiteral("foldangle"), foldangle);
    writer.WriteValue(QStringLiteral("aabb"), aabb);
    writer.WriteValue(QStringLiteral("foldtype"), foldtype);
    writer.WriteValue(QStringLiteral("curvedFaceID"), curvedFaceID);
}

} // namespace ka
