/*
 * Gives bump sources an equality, a sort order and a hash that agree with one another, so that a
 * set holds a material source once and OrderedTargets lists a set in an order that hashing does
 * not influence.
 */
#include "templates/displacement/DisplacementTarget.h"

#include <algorithm>
#include <tuple>

namespace ka {

bool DisplacementTarget::operator==(const DisplacementTarget& other) const
{
    if (kind != LabelSource)
        return kind == other.kind && modelIndex == other.modelIndex && index == other.index;
    return kind == other.kind && modelIndex == other.modelIndex && index == other.index &&
           layerIndex == other.layerIndex && side == other.side;
}

bool DisplacementTarget::operator<(const DisplacementTarget& other) const
{
    // Material sources compare by their three identifying fields only, matching operator==.
    const bool material = kind != LabelSource;
    const bool otherMaterial = other.kind != LabelSource;
    // A material's layer and side are replaced by -1 and 0, so two material targets that
    // operator== calls equal are neither less than the other.
    return std::make_tuple(modelIndex, kind, index, material ? -1 : layerIndex, material ? 0 : side) <
           std::make_tuple(other.modelIndex, other.kind, other.index, otherMaterial ? -1 : other.layerIndex,
                           otherMaterial ? 0 : other.side);
}

uint qHash(const DisplacementTarget& target, uint seed)
{
    Q_UNUSED(seed);
    const qint32 fields[5] = {target.kind, target.modelIndex, target.index, target.layerIndex, target.side};
    // The three identifying fields lead the array, so 12 bytes cover a material source and 20 a
    // label source.
    return qHashBits(fields, target.kind == DisplacementTarget::LabelSource ? sizeof(fields) : 3 * sizeof(qint32), 0);
}

QVector<DisplacementTarget> OrderedTargets(const DisplacementTargetSet& targets)
{
    QVector<DisplacementTarget> ordered(targets.begin(), targets.end());
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

} // namespace ka
