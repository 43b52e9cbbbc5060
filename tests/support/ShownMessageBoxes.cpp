#include "support/ShownMessageBoxes.h"

#include "support/ScriptedPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace ka::testing {

ShownMessageBoxes::ShownMessageBoxes(std::function<void(QMessageBox&)> answer) : m_answer(std::move(answer))
{
    Prompt::SetHandler(nullptr);
    m_shown = Prompt::Handler();
    Prompt::SetHandler(this);
}

ShownMessageBoxes::~ShownMessageBoxes()
{
    Prompt::SetHandler(&ScriptedPrompts::Instance());
}

int ShownMessageBoxes::Message(const MessageRequest& request)
{
    // The box runs its own event loop: the answer comes from inside it, once it is on screen.
    QTimer::singleShot(0, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        for (int wait = 0; !box && wait < 500; ++wait) {
            QTest::qWait(10);
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        }
        if (!box)
            return;
        m_titles << box->windowTitle();
        m_answer(*box);
    });
    return m_shown->Message(request);
}

QStringList ShownMessageBoxes::Files(const FileRequest& request, QString* selectedFilter)
{
    return ScriptedPrompts::Instance().Files(request, selectedFilter);
}

int ShownMessageBoxes::Dialog(QDialog& dialog)
{
    return ScriptedPrompts::Instance().Dialog(dialog);
}

} // namespace ka::testing
