#include "templates/turned/BottleStoreCommand.h"

#include "model/SingleObjectFile.h"
#include "templates/turned/BottleScene.h"
#include "templates/turned/BottleTemplate.h"
#include "templates/turned/DrawPointWriter.h"

namespace ka {

BottleStoreCommand::BottleStoreCommand(const QString& text, BottleTemplate* dialog, const QUndoCommand* current)
    : BottleCommand(text, dialog)
{
    if (current && current->id() == kId)
        m_before = static_cast<const BottleStoreCommand*>(current)->After();
    else if (m_dialog && m_dialog->Scene())
        Capture(*m_dialog->Scene(), m_before);
}

BottleStoreCommand::~BottleStoreCommand() = default;

void BottleStoreCommand::redo()
{
    if (!m_dialog || !m_dialog->Scene())
        return;
    if (m_after.isEmpty()) {
        Capture(*m_dialog->Scene(), m_after);
        setObsolete(m_after == m_before);
        return;
    }
    Restore(*m_dialog->Scene(), m_after);
}

void BottleStoreCommand::undo()
{
    if (!m_dialog || !m_dialog->Scene())
        return;
    Restore(*m_dialog->Scene(), m_before);
}

void BottleStoreCommand::Capture(const BottleScene& scene, QByteArray& out)
{
    DrawPointWriter record;
    record.SetPoints(scene.Points());
    SaveSingleObjectToBytes(out, record, 4);
}

void BottleStoreCommand::Restore(BottleScene& scene, const QByteArray& snapshot)
{
    DrawPointWriter record;
    LoadSingleObjectFromBytes(snapshot, record);
    scene.RestorePoints(record);
}

} // namespace ka
