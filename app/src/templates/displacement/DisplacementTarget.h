#pragma once

#include <QHashFunctions>
#include <QSet>
#include <QVector>

namespace ka {

/// \brief One bump source of one model that the displacement template can turn into relief: the
/// bump of a label's own material, of one of a label's effect layers, or of a model's material.
struct DisplacementTarget
{
    enum Kind : qint32 { LabelSource = 0, MaterialSource = 1 };

    qint32 kind = LabelSource;
    qint32 modelIndex = -1;
    /// The label's index in the model's labels (label sources) or the material's index.
    qint32 index = -1;
    /// Label sources: the effect layer's index, -1 for the label's own material; material: -1.
    qint32 layerIndex = -1;
    /// 0 front, 1 back; material sources are always 0.
    qint32 side = 0;

    /// Material sources are one source whatever their layer and side say.
    bool operator==(const DisplacementTarget& other) const;
    bool operator!=(const DisplacementTarget& other) const { return !(*this == other); }
    /// The order the dialog picks its target in: model, kind, index, layer, side. A set's own
    /// iteration order depends on the hash seed and must not decide what gets displaced.
    bool operator<(const DisplacementTarget& other) const;
};

/// Over the first three fields for material sources, all five for label sources; seed 0 always,
/// so that equal targets hash alike whatever seed the set passes.
uint qHash(const DisplacementTarget& target, uint seed = 0);

using DisplacementTargetSet = QSet<DisplacementTarget>;

/// The set's targets in the defined order of DisplacementTarget::operator<.
QVector<DisplacementTarget> OrderedTargets(const DisplacementTargetSet& targets);

} // namespace ka
