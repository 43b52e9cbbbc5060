#include "common/AppGlobals.h"
#include "document/commands/CommandIds.h"
#include "document/commands/DocCmd.h"
#include "document/Document.h"
#include "document/DocumentTestUtil.h"
#include "model/core/Exception.h"
#include "model/Progress.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

using ka::Document;
using DocumentPtr = QSharedPointer<Document>;

// Probe commands: small edits of one of the document's stored camera values that follow the
// command rules (old state captured in the constructor, undo text in "QApplication", merge after a
// class check). The yaw and pitch probes are two classes sharing one merge identifier, as the
// scene-effect setters share 0.
template <float Document::*Field>
class ProbeCameraValue : public ka::DocCmd
{
public:
    ProbeCameraValue(const DocumentPtr& document, float value, const char* text, const char* comment = nullptr)
        : DocCmd(document, nullptr), m_new(value), m_old((*document).*Field)
    {
        setText(UndoText(text, comment));
    }
    void redo() override
    {
        Run([this] { (*document).*Field = m_new; });
    }
    void undo() override
    {
        Run([this] { (*document).*Field = m_old; });
    }
    int id() const override { return ka::CommandId::SceneEffectValue; }
    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* newer = NewerOfSameClass<ProbeCameraValue>(other);
        if (!newer)
            return false;
        m_new = newer->m_new;
        return true;
    }

private:
    float m_new;
    float m_old;
};

class ProbeYaw : public ProbeCameraValue<&Document::cameraYaw>
{
public:
    ProbeYaw(const DocumentPtr& document, float yaw) : ProbeCameraValue(document, yaw, "Turn Camera") {}
};

class ProbePitch : public ProbeCameraValue<&Document::cameraPitch>
{
public:
    ProbePitch(const DocumentPtr& document, float pitch) : ProbeCameraValue(document, pitch, "Add Model", "Undo") {}
};

// Writes what runs into a log; never merges.
class ProbeLog : public ka::DocCmd
{
public:
    ProbeLog(const DocumentPtr& document, const QString& name, QStringList* log)
        : DocCmd(document, nullptr), m_name(name), m_log(log)
    {
    }
    void redo() override
    {
        Run([this] { m_log->append(QStringLiteral("redo ") + m_name); });
    }
    void undo() override
    {
        Run([this] { m_log->append(QStringLiteral("undo ") + m_name); });
    }

private:
    QString m_name;
    QStringList* m_log;
};

// A document operation that fails: the redo or undo throws ka::Exception after changing the yaw.
class ProbeFailure : public ka::DocCmd
{
public:
    ProbeFailure(const DocumentPtr& document, bool failRedo) : DocCmd(document, nullptr), m_failRedo(failRedo)
    {
        setText(UndoText("Delete Model"));
    }
    void redo() override
    {
        Run([this] { Step(m_failRedo, 1.0f); });
    }
    void undo() override
    {
        Run([this] { Step(!m_failRedo, -1.0f); });
    }

private:
    void Step(bool fail, float change)
    {
        document->cameraYaw += change;
        if (fail)
            throw ka::Exception(QStringLiteral("Model index out of range"), 7);
    }
    bool m_failRedo;
};

class DocCmdTest : public ::testing::Test
{
protected:
    DocumentPtr document = DocumentPtr::create(false);
    QUndoStack stack;
};

TEST_F(DocCmdTest, OneClassMergesIntoOneStep)
{
    document->cameraYaw = 4.0f;
    for (float yaw : {10.0f, 20.0f, 30.0f})
        stack.push(new ProbeYaw(document, yaw));
    EXPECT_EQ(stack.count(), 1);
    EXPECT_FLOAT_EQ(document->cameraYaw, 30.0f);
    for (int round = 0; round < 3; ++round) {
        stack.undo();
        EXPECT_FLOAT_EQ(document->cameraYaw, 4.0f);
        stack.redo();
        EXPECT_FLOAT_EQ(document->cameraYaw, 30.0f);
    }
}

TEST_F(DocCmdTest, ClassesSharingAnIdentifierNeverMerge)
{
    stack.push(new ProbeYaw(document, 10.0f));
    stack.push(new ProbePitch(document, 5.0f));
    stack.push(new ProbeYaw(document, 20.0f));
    stack.push(new ProbePitch(document, 6.0f));
    stack.push(new ProbePitch(document, 7.0f));
    EXPECT_EQ(stack.count(), 4);
    stack.undo();
    EXPECT_FLOAT_EQ(document->cameraPitch, 5.0f);
    stack.undo();
    EXPECT_FLOAT_EQ(document->cameraYaw, 10.0f);
}

TEST_F(DocCmdTest, MacroUndoesInReverseAndRedoesInOrder)
{
    QStringList log;
    stack.beginMacro(QStringLiteral("Delete Model Component(s)"));
    for (const char* name : {"a", "b", "c"})
        stack.push(new ProbeLog(document, QString::fromLatin1(name), &log));
    stack.endMacro();
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.undoText(), QStringLiteral("Delete Model Component(s)"));
    EXPECT_EQ(log, (QStringList{"redo a", "redo b", "redo c"}));
    log.clear();
    stack.undo();
    EXPECT_EQ(log, (QStringList{"undo c", "undo b", "undo a"}));
    log.clear();
    stack.redo();
    EXPECT_EQ(log, (QStringList{"redo a", "redo b", "redo c"}));
}

// Translates two undo texts of the context "QApplication", the second only with its comment.
class UndoTextTranslator : public QTranslator
{
public:
    QString translate(const char* context, const char* source, const char* disambiguation, int) const override
    {
        if (qstrcmp(context, "QApplication") != 0)
            return QString();
        if (qstrcmp(source, "Turn Camera") == 0)
            return QStringLiteral("Kamera drehen");
        if (qstrcmp(source, "Add Model") == 0 && qstrcmp(disambiguation, "Undo") == 0)
            return QStringLiteral("Modell hinzufügen");
        return QString();
    }
    bool isEmpty() const override { return false; }
};

TEST_F(DocCmdTest, UndoTextsFollowTheInterfaceLanguage)
{
    UndoTextTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    stack.push(new ProbeYaw(document, 1.0f));
    stack.push(new ProbePitch(document, 1.0f));
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(stack.text(0), QStringLiteral("Kamera drehen"));
    EXPECT_EQ(stack.text(1), QStringLiteral("Modell hinzufügen"));
    stack.push(new ProbeYaw(document, 2.0f));
    EXPECT_EQ(stack.text(2), QStringLiteral("Turn Camera"));
}

TEST_F(DocCmdTest, FailuresAreReportedAndTheStackStaysUsable)
{
    ka::testing::SignalLog log(document.data());
    for (bool failRedo : {true, false}) {
        SCOPED_TRACE(failRedo ? "redo throws" : "undo throws");
        log.clear();
        stack.clear();
        document->cameraYaw = 0.0f;
        EXPECT_NO_THROW(stack.push(new ProbeFailure(document, failRedo)));
        EXPECT_EQ(stack.count(), 1);
        EXPECT_NO_THROW(stack.undo());
        EXPECT_NO_THROW(stack.redo());
        // Every failing run is reported: the push's redo and the later redo, or the undo.
        ASSERT_EQ(log.names(), ka::testing::Repeated(QStringLiteral("updateStatus"), failRedo ? 2 : 1));
        const QList<QVariant> status = log.spy("updateStatus").at(0);
        EXPECT_EQ(status.at(0).toString(), QStringLiteral("Delete Model: Model index out of range"));
        EXPECT_GT(status.at(1).toInt(), 0);
        // The step ran up to the failure; the stack goes on.
        EXPECT_FLOAT_EQ(document->cameraYaw, 1.0f);
        stack.push(new ProbeYaw(document, 42.0f));
        EXPECT_FLOAT_EQ(document->cameraYaw, 42.0f);
        stack.undo();
        EXPECT_FLOAT_EQ(document->cameraYaw, 1.0f);
    }
}

// Runs an action when the save reports its label: the moment the document is being written.
class ActingProgress : public ka::Progress
{
public:
    explicit ActingProgress(std::function<void()> action) : m_action(std::move(action)) {}
    void setLabel(const QString&) override { m_action(); }

private:
    std::function<void()> m_action;
};

TEST_F(DocCmdTest, EditsWaitForASaveAndLeaveNoEntry)
{
    stack.push(new ProbeYaw(document, 5.0f));
    ka::testing::SignalLog log(document.data());
    bool busy = false;
    ActingProgress progress([&] {
        busy = document->IsBusy();
        stack.push(new ProbePitch(document, 9.0f));
        stack.undo();
    });
    document->Save(ka::testing::MakeTempFolder() + QStringLiteral("/busy.zun"), true, 4, progress);
    EXPECT_TRUE(busy);
    EXPECT_FALSE(document->IsBusy());
    // The refused push left no entry; the refused undo kept the earlier edit and dropped its
    // entry, so the stack claims nothing the document does not show.
    EXPECT_EQ(stack.count(), 0);
    EXPECT_FLOAT_EQ(document->cameraPitch, 0.0f);
    EXPECT_FLOAT_EQ(document->cameraYaw, 5.0f);
    EXPECT_EQ(log.names(), (QStringList{"updateStatus", "updateStatus", "modified"}));
    EXPECT_TRUE(log.spy("updateStatus").at(0).at(0).toString().contains(QStringLiteral("Add Model")));

    stack.push(new ProbePitch(document, 9.0f));
    EXPECT_EQ(stack.count(), 1);
    EXPECT_FLOAT_EQ(document->cameraPitch, 9.0f);
}

// Hands an edit over through DocCmd::PushOrRun from within its own steps, as a view reached from
// the document's signals would.
class ProbePushingStep : public ka::DocCmd
{
public:
    explicit ProbePushingStep(const DocumentPtr& document) : DocCmd(document, nullptr)
    {
        setText(UndoText("Add Label"));
    }
    void redo() override
    {
        Run([this] { Step(1.0f); });
    }
    void undo() override
    {
        Run([this] { Step(-1.0f); });
    }

private:
    void Step(float change)
    {
        document->cameraPitch += change;
        PushOrRun(new ProbeYaw(document, document->cameraYaw + 10.0f));
        // Still this command's step: a push above would have deleted it.
        document->cameraPitch += change;
    }
};

TEST_F(DocCmdTest, NoEditIsPushedWhileAStepIsUnderWay)
{
    // The program's stack is this test's for its duration.
    const std::shared_ptr<QUndoStack> program(ka::AppGlobals::UndoStack(),
                                              [](QUndoStack* earlier) { ka::AppGlobals::SetUndoStack(earlier); });
    ka::AppGlobals::SetUndoStack(&stack);
    stack.push(new ProbeYaw(document, 5.0f));
    ka::testing::SignalLog log(document.data());
    stack.push(new ProbePushingStep(document));
    EXPECT_EQ(stack.count(), 2);
    for (int round = 0; round < 2; ++round) {
        stack.undo();
        EXPECT_EQ(stack.index(), 1);
        EXPECT_FLOAT_EQ(document->cameraPitch, 0.0f);
        stack.redo();
        EXPECT_EQ(stack.index(), 2);
        EXPECT_FLOAT_EQ(document->cameraPitch, 2.0f);
    }
    EXPECT_EQ(stack.count(), 2);
    EXPECT_FLOAT_EQ(document->cameraYaw, 5.0f) << "no edit of its own ran inside the step";
    // Every refused hand-over is told: the push's redo, two undos and two redos.
    ASSERT_EQ(log.names(), ka::testing::Repeated(QStringLiteral("updateStatus"), 5));
    EXPECT_EQ(log.spy("updateStatus").at(0).at(0).toString(),
              QStringLiteral("Another step was under way; \"Turn Camera\" was not done."));

    // Outside a step the hand-over is made.
    ka::DocCmd::PushOrRun(new ProbeYaw(document, 7.0f));
    EXPECT_FLOAT_EQ(document->cameraYaw, 7.0f);
    EXPECT_EQ(stack.count(), 3);
}

TEST_F(DocCmdTest, CommandsKeepTheDocumentAlive)
{
    QWeakPointer<Document> weak = document;
    stack.push(new ProbeYaw(document, 1.0f));
    document.reset();
    EXPECT_FALSE(weak.isNull());
    stack.clear();
    EXPECT_TRUE(weak.isNull());
}

} // namespace
