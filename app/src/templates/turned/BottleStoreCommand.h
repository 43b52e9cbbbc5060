#pragma once

#include "templates/turned/BottleCommand.h"

#include <QByteArray>

namespace ka {

class BottleScene;

/// \brief One profile edit of the bottle dialog: the whole outline before and after it, as
/// single-object archives in memory.
///
/// Made before the edit and pushed after it: the push's redo takes the after copy and leaves the
/// scene alone; later redos and every undo rebuild the outline from a copy. A step that follows
/// another store step starts from that step's after copy, so an edit costs one snapshot. A step
/// whose edit changed nothing marks itself obsolete at its push, so the history holds no empty
/// steps.
class BottleStoreCommand : public BottleCommand
{
public:
    static constexpr int kId = 1;

    BottleStoreCommand(const QString& text, BottleTemplate* dialog, const QUndoCommand* current);
    ~BottleStoreCommand() override;

    void undo() override;
    void redo() override;
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand*) override { return false; }

    const QByteArray& Before() const { return m_before; }
    const QByteArray& After() const { return m_after; }

    /// The outline of scene (every point after the axis point) as a single-object archive.
    static void Capture(const BottleScene& scene, QByteArray& out);
    /// Rebuilds the outline of scene from a Capture.
    static void Restore(BottleScene& scene, const QByteArray& snapshot);

private:
    QByteArray m_before;
    QByteArray m_after;
};

} // namespace ka
