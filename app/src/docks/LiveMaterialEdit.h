#pragma once

#include "model/Material.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

#include <functional>
#include <memory>

class QUndoCommand;
class QWidget;

namespace ka {

class Document;
class EditableMaterial;
class MaterialEditor;

/// \brief One material of the project edited live in the material editor, recorded as one undo
/// step: every change reaches the project at once (so the views follow), and on accept the
/// material as it was is put back and a command carries the whole edit.
///
/// The target is found again on every access through its EditableMaterial; when it goes away the
/// editor closes as Cancel and nothing is written anywhere. Opening another edit first ends the
/// open one as accepted, so no change is left unrecorded.
class LiveMaterialEdit : public QObject
{
    Q_OBJECT

public:
    struct Target
    {
        /// The target's material now.
        std::function<Material()> current;
        /// Writes a material into the target (and tells the views).
        std::function<void(const Material&)> put;
        /// The command that sets the edited material.
        std::function<QUndoCommand*(const Material& edited)> command;
    };

    explicit LiveMaterialEdit(QWidget* editorParent);
    ~LiveMaterialEdit() override;

    /// Opens the live editor on proxy's target; false (and nothing opened) when it has none.
    bool Open(const QSharedPointer<Document>& document, std::unique_ptr<EditableMaterial> proxy, Target target,
              const QString& libraryFolder, bool noBump);
    /// Ends the open edit; does nothing when none is open.
    void Close(bool accepted);

    bool IsOpen() const { return m_proxy != nullptr; }
    /// The editor of the open or the last edit; it stays, hidden, until the next edit.
    MaterialEditor* Editor() const;

Q_SIGNALS:
    /// The edit ended; pushed tells whether a command was pushed.
    void finished(bool pushed);

private:
    void EditorClosed();

    QWidget* m_editorParent;
    QPointer<MaterialEditor> m_editor;
    std::unique_ptr<EditableMaterial> m_proxy;
    Target m_target;
    Material m_saved{false, false};
};

} // namespace ka
