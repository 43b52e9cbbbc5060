#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVector>

class QUndoStack;

namespace ka {

class Document;
class Model;

/// Adds copies of the models at the end of the model list as one undo step: a macro with the
/// given text of one AddModel per model, so one undo takes them all away again and an earlier
/// addition's undo still finds its own model. No models push nothing.
void AddModelsAsOneStep(QUndoStack& stack, const QSharedPointer<Document>& document, const QVector<Model>& models,
                        const QString& text);

} // namespace ka
