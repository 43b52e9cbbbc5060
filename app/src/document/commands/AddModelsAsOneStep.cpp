#include "document/commands/AddModelsAsOneStep.h"

#include "document/commands/AddModel.h"

#include <QUndoStack>

namespace ka {

void AddModelsAsOneStep(QUndoStack& stack, const QSharedPointer<Document>& document, const QVector<Model>& models,
                        const QString& text)
{
    if (models.isEmpty())
        return;
    stack.beginMacro(text);
    for (const Model& model : models)
        stack.push(new AddModel(document, model));
    stack.endMacro();
}

} // namespace ka
