#include "docks/LiveMaterialEdit.h"

#include "common/AppGlobals.h"
#include "docks/MaterialEditor.h"
#include "materials/EditableMaterial.h"

#include <QUndoStack>

namespace ka {

namespace {
// The one edit open in the whole program: the docks each have theirs, and a second edit anywhere
// first records the open one.
LiveMaterialEdit* s_openEdit = nullptr;
} // namespace

LiveMaterialEdit::LiveMaterialEdit(QWidget* editorParent) : QObject(nullptr), m_editorParent(editorParent)
{
}

LiveMaterialEdit::~LiveMaterialEdit()
{
    if (s_openEdit == this)
        s_openEdit = nullptr;
    // The editor goes with its edit, also where it has no window to belong to.
    if (m_editor) {
        m_editor->disconnect(this);
        delete m_editor;
    }
}

MaterialEditor* LiveMaterialEdit::Editor() const
{
    return m_editor.data();
}

bool LiveMaterialEdit::Open(const QSharedPointer<Document>& document, std::unique_ptr<EditableMaterial> proxy,
                            Target target, const QString& libraryFolder, bool noBump)
{
    Close(true);
    if (s_openEdit)
        s_openEdit->Close(true);
    if (!proxy || !proxy->HasTarget())
        return false;
    if (m_editor) {
        m_editor->disconnect(this);
        delete m_editor;
    }
    m_proxy = std::move(proxy);
    m_target = std::move(target);
    m_saved = m_target.current();
    m_editor = new MaterialEditor(document, m_proxy.get(), libraryFolder, false, true, noBump, m_editorParent);
    connect(m_editor, &QDialog::finished, this, &LiveMaterialEdit::EditorClosed);
    m_editor->show();
    s_openEdit = this;
    return true;
}

void LiveMaterialEdit::EditorClosed()
{
    if (m_editor)
        Close(m_editor->result() == QDialog::Accepted);
}

void LiveMaterialEdit::Close(bool accepted)
{
    if (!m_proxy)
        return;
    // Taken first: the commands and signals below may reach code that opens the next edit.
    std::unique_ptr<EditableMaterial> proxy = std::move(m_proxy);
    if (s_openEdit == this)
        s_openEdit = nullptr;
    const Target target = std::move(m_target);
    m_target = Target();
    // Hiding does not finish the dialog: an edit ended from outside is not ended twice.
    if (m_editor)
        m_editor->hide();
    bool pushed = false;
    if (proxy->HasTarget()) {
        const Material edited = target.current();
        if (accepted && edited != m_saved) {
            target.put(m_saved);
            QUndoCommand* command = target.command(edited);
            if (QUndoStack* stack = AppGlobals::UndoStack()) {
                stack->push(command);
                pushed = true;
            } else {
                delete command;
            }
        } else if (edited != m_saved) {
            target.put(m_saved);
        }
    }
    Q_EMIT finished(pushed);
}

} // namespace ka
