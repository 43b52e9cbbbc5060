#pragma once

#include "document/commands/DocCmd.h"
#include "model/Model.h"
#include "scene/ShelfData.h"
#include "scene/TimeLineElement.h"

#include <QVector3D>
#include <QVector>

namespace ka {

/// Fills a grid of packs with copies of the selected models: across in x, in depth towards -z,
/// in layers upwards, optionally in staggered ("barefoot") columns and centred on the origin.
/// The first redo makes the copies; undo takes them out and later redos put the same copies
/// back, so their identifiers, which later edits on the undo stack name, stay valid. Undo also
/// gives the source models back the trees they had before (a centred or staggered grid moves
/// them, a copy at a transformed root gives them a new root node).
class DuplicateModel : public DocCmd
{
public:
    DuplicateModel(const QSharedPointer<Document>& document, const QVector<uint>& ids, int numberWide,
                   int numberDeep, int numberHigh, bool barefootFront, bool barefootBack, bool centred);
    void redo() override;
    void undo() override;

private:
    /// What the first redo does.
    void MakeCopies();
    /// A copy taken out by undo, for the next redo.
    struct TakenCopy
    {
        uint id = 0;
        Model model;
        int index = -1;
        QVector<TimeLineElement> keyFrames;
        QVector<ShelfData> shelves;
    };
    /// A source model as it was before the first redo and as that redo left it.
    struct SourceState
    {
        int index = -1;
        Model before;
        Model after;
    };

    QVector<uint> m_ids;
    int m_numberWide;
    int m_numberDeep;
    int m_numberHigh;
    bool m_barefootFront;
    bool m_barefootBack;
    QVector<int> m_copies;
    QVector<uint> m_sources;
    QVector3D m_centring;
    bool m_centred;

    bool m_made = false;
    QVector<TakenCopy> m_taken;
    QVector<SourceState> m_sourceStates;
};

} // namespace ka
