#pragma once

#include "model/Model.h"

#include <QVector>

namespace ka {

/// \brief Copies of the pack models a simulation fits its film to, with their mesh trees built,
/// kept across the simulation's ticks.
///
/// The program builds a model's trees on its first query, so a model of the document may have
/// none; For copies the selected models (their arrays are shared, not duplicated), builds the
/// copies' trees and hands out the same copies while the models stay as they are, so a shrink
/// builds each model's trees once and not at every tick. A model that changed (its meshes' arrays,
/// its animation blend) is copied again. A copy of the cache starts empty. Call For on one thread,
/// before a parallel pass.
class PackTrees
{
public:
    PackTrees() = default;
    PackTrees(const PackTrees&) {}
    PackTrees& operator=(const PackTrees&)
    {
        m_pack.clear();
        m_sources.clear();
        return *this;
    }

    const QVector<Model>& For(const QVector<Model>& models, const QVector<int>& indices);

private:
    /// What a copy's trees were built from: each mesh's vertex and face arrays, by address (the
    /// copy holds them, so an address cannot come back for other data), and the blend.
    struct Source
    {
        QVector<const void*> arrays;
        QVector<int> sizes;
        float interpolation = 0.0f;
        bool operator==(const Source& other) const
        {
            return arrays == other.arrays && sizes == other.sizes && interpolation == other.interpolation;
        }
    };
    static Source SourceOf(const Model& model);

    QVector<Model> m_pack;
    QVector<Source> m_sources;
};

} // namespace ka
