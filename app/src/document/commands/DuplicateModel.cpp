#include "document/commands/DuplicateModel.h"

#include "document/Document.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

// The half-diagonal factor of the staggered column spacing.
constexpr double kGridHalfDiagonal = 0.70710678;

} // namespace

DuplicateModel::DuplicateModel(const QSharedPointer<Document>& document, const QVector<uint>& ids, int numberWide,
                               int numberDeep, int numberHigh, bool barefootFront, bool barefootBack, bool centred)
    : DocCmd(document, nullptr), m_ids(ids), m_numberWide(numberWide), m_numberDeep(numberDeep),
      m_numberHigh(numberHigh == 0 ? 1 : numberHigh), m_barefootFront(barefootFront), m_barefootBack(barefootBack),
      m_centred(centred)
{
    for (uint id : ids) {
        int modelIndex = -1;
        uint modelId = 0;
        document->FindOwningModel(id, &modelIndex, &modelId);
        if (modelIndex >= 0 && modelId != 0 && !m_sources.contains(modelId))
            m_sources.append(modelId);
    }
    setText(UndoText("Duplicate Model"));
}

void DuplicateModel::MakeCopies()
{
    m_copies.clear();
    m_sourceStates.clear();
    AABoundingBox box;
    for (uint id : qAsConst(m_sources)) {
        int index = -1;
        document->ModelIndexById(id, &index);
        if (index < 0)
            continue;
        box = box.United(document->models[index].BoundingBox());
        m_sourceStates.append({index, document->models[index], Model()});
    }
    const QVector3D size = box.valid ? box.Size() : QVector3D();
    const double w = size.x();
    const double h = size.y();
    const double d = size.z();
    const bool barefoot = m_barefootFront || m_barefootBack;

    m_centring = QVector3D();
    if (m_centred) {
        const double s = barefoot ? d / 2 : 0.0;
        m_centring.setX(float((m_numberWide - 1) * w / 2));
        m_centring.setZ(float(((m_numberDeep - 1) * d + s) / 2));
    }
    const double r = std::hypot(w / 2 * kGridHalfDiagonal, d / 2 * kGridHalfDiagonal);
    const double spacing = std::sqrt(std::max(0.0, 4 * r * r - d * d / 4));

    for (uint sourceId : qAsConst(m_sources)) {
        for (int c = 0; c < m_numberHigh; ++c) {
            for (int a = 0; a < m_numberWide; ++a) {
                for (int b = 0; b < m_numberDeep; ++b) {
                    if (a == 0 && b == 0 && c == 0)
                        continue;
                    double x = a * w;
                    double z = b * d;
                    if (barefoot) {
                        x = a * spacing;
                        const bool odd = a % 2 == 1;
                        if ((m_barefootFront && odd) || (m_barefootBack && !odd))
                            z += d / 2;
                    }
                    const QVector3D offset(float(x - m_centring.x()), float(c * h), float(m_centring.z() - z));
                    int index = -1;
                    document->DuplicateModel(offset, sourceId, &index);
                    if (index >= 0)
                        m_copies.append(index);
                }
            }
        }
        int index = -1;
        document->ModelIndexById(sourceId, &index);
        if (!m_centring.isNull() && index >= 0)
            document->SetNodeTranslation(sourceId, -m_centring.x(), 0.0f, m_centring.z());
    }
    if (m_barefootBack && !m_sources.isEmpty() && document->RootNodeIdOfModel(m_sources.first()) != 0)
        document->SetNodeTranslation(document->RootNodeIdOfModel(m_sources.first()), 0.0f, 0.0f, float(-d / 2));
    for (SourceState& state : m_sourceStates)
        state.after = document->models[state.index];
}

void DuplicateModel::redo()
{
    Run([this] {
        if (!m_made) {
            m_made = true;
            MakeCopies();
        } else {
            for (const SourceState& state : qAsConst(m_sourceStates))
                document->ReplaceModelAt(state.after, state.index);
            // In the order they were made, each with the shelf records of its time.
            m_copies.clear();
            for (auto copy = m_taken.rbegin(); copy != m_taken.rend(); ++copy) {
                document->ReinsertModel(copy->model, &copy->index, copy->keyFrames, &copy->shelves);
                m_copies.append(copy->index);
            }
        }
        document->NotifyModelChanged();
    });
}

void DuplicateModel::undo()
{
    Run([this] {
        QVector<int> indices = m_copies;
        std::sort(indices.begin(), indices.end(), std::greater<int>());
        m_taken.clear();
        for (int index : qAsConst(indices)) {
            if (index < 0 || index >= document->models.size())
                continue;
            TakenCopy copy;
            copy.id = uint(document->models[index].Id());
            document->TakeModel(copy.id, copy.model, &copy.index, &copy.keyFrames, &copy.shelves);
            m_taken.append(copy);
        }
        for (const SourceState& state : qAsConst(m_sourceStates))
            document->ReplaceModelAt(state.before, state.index);
        document->NotifyModelChanged();
        Q_EMIT document->updateFitToScreen();
    });
}

} // namespace ka
