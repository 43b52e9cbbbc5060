#include "document/commands/ReplaceModelsById.h"

#include "document/Document.h"

#include <algorithm>

namespace ka {

namespace {

int IndexOfId(const QVector<Model>& models, int id)
{
    for (int i = 0; i < models.size(); ++i)
        if (models[i].Id() == id)
            return i;
    return -1;
}

bool HoldsId(const QVector<ReplaceModelsById::Placed>& state, int id)
{
    return std::any_of(state.cbegin(), state.cend(),
                       [id](const ReplaceModelsById::Placed& placed) { return placed.model.Id() == id; });
}

} // namespace

QVector<ReplaceModelsById::Placed> ReplaceModelsById::Current(const Document& document, const QVector<int>& ids)
{
    QVector<Placed> state;
    for (int i = 0; i < document.models.size(); ++i)
        if (ids.contains(document.models[i].Id()))
            state.append({document.models[i], i});
    return state;
}

ReplaceModelsById::ReplaceModelsById(const QSharedPointer<Document>& document, const QString& text,
                                     const QVector<Placed>& before, const QVector<Placed>& after)
    : DocCmd(document, nullptr), m_before(before), m_after(after)
{
    setText(text);
}

void ReplaceModelsById::Show(const QVector<Placed>& shown, const QVector<Placed>& other)
{
    // The models only the other state holds go first, from the end of the list, so that the
    // positions of the shown state are those of a list without them.
    for (int i = other.size() - 1; i >= 0; --i) {
        const int id = other[i].model.Id();
        const int at = IndexOfId(document->models, id);
        if (!HoldsId(shown, id) && at >= 0)
            document->RemoveModel(uint(at));
    }
    // In list order: each model inserted lands at its own position.
    for (const Placed& placed : shown) {
        const int at = IndexOfId(document->models, placed.model.Id());
        if (at >= 0)
            document->ReplaceModel(placed.model, at, -1);
        else
            document->ReplaceModel(placed.model, -1, std::min(placed.index, int(document->models.size())));
    }
    for (Model& model : document->models)
        if (HoldsId(shown, model.Id()))
            model.EnsureMeshTrees();
}

void ReplaceModelsById::redo()
{
    Run([this] { Show(m_after, m_before); });
}

void ReplaceModelsById::undo()
{
    Run([this] { Show(m_before, m_after); });
}

} // namespace ka
