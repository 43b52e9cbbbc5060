/*
 * Recognises an unchanged model by the addresses and sizes of its arrays plus its blend, compared
 * with the source stored at the same position. The copies and their sources are replaced together,
 * so equal indices keep matching.
 */
#include "shrink/PackTrees.h"

namespace ka {

PackTrees::Source PackTrees::SourceOf(const Model& model)
{
    Source source;
    const auto add = [&source](const Mesh& mesh) {
        source.arrays << mesh.vertices.constData() << mesh.faces.Stream().constData();
        source.sizes << mesh.vertices.size() << mesh.faces.Stream().size();
    };
    for (const Mesh& mesh : model.meshes)
        add(mesh);
    // No array size is negative, so this marks where the plain meshes end: a mesh moved between
    // the two lists changes the source.
    source.sizes << -1;
    for (const Mesh& mesh : model.animMeshes)
        add(mesh);
    source.interpolation = model.metadata.interpolation;
    return source;
}

const QVector<Model>& PackTrees::For(const QVector<Model>& models, const QVector<int>& indices)
{
    QVector<Model> pack;
    QVector<Source> sources;
    int kept = 0;
    for (int index : indices) {
        if (index < 0 || index >= models.size())
            continue;
        const Model& model = models[index];
        Source source = SourceOf(model);
        const int at = pack.size();
        if (at < m_sources.size() && m_sources[at] == source) {
            pack.append(m_pack[at]);
            ++kept;
        } else {
            pack.append(model);
            pack.last().EnsureMeshTrees();
        }
        sources.append(std::move(source));
    }
    // A shorter selection must replace the pack even when all its models matched, such as 2 kept
    // of 3 stored.
    if (kept != pack.size() || pack.size() != m_pack.size()) {
        m_pack = std::move(pack);
        m_sources = std::move(sources);
    }
    return m_pack;
}

} // namespace ka
