#include "document/commands/AddModel.h"

#include "document/Document.h"

namespace ka {

AddModel::AddModel(const QSharedPointer<Document>& document, const Model& model)
    : DocCmd(document, nullptr), m_model(model)
{
    setText(UndoText("Add Model", "Undo"));
}

void AddModel::redo()
{
    Run([this] { document->AddModel(m_model, &m_index); });
}

void AddModel::undo()
{
    Run([this] {
        if (m_index >= 0)
            document->RemoveModel(uint(m_index));
        m_index = -1;
    });
}

} // namespace ka
