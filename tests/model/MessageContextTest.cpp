/*
 * Damages small models, saves them, loads them back and compares the exception text, to show that
 * the model layer's messages are translated in the application's context. While the probe is
 * installed, such a text comes back in angle brackets, so expected strings nest one pair for each
 * message inserted into another. Lookups in other contexts are collected and must stay empty. A
 * failed import and the status messages of a model copy are checked the same way.
 */
#include "ModelBuildUtil.h"
#include "RecordTestUtil.h"

#include "common/StatusMessages.h"
#include "model/core/Exception.h"
#include "model/FaceArray.h"
#include "model/Model.h"
#include "model/core/SerialiseIdTable.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <functional>

namespace {

using ka::Model;
using namespace ka::testing;

// Marks every text of the application's context and notes any other context asked for, so a
// test sees which context each message of the model layer is translated in.
class ContextProbe : public QTranslator
{
public:
    ContextProbe() { QCoreApplication::installTranslator(this); }
    ~ContextProbe() override { QCoreApplication::removeTranslator(this); }

    // A QTranslator without a loaded file reports itself empty; this one makes its texts in code
    // and has to count as filled.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "ka::App") == 0)
            return QStringLiteral("<") + QString::fromUtf8(sourceText) + QStringLiteral(">");
        // Qt's own texts (its layout direction when a translator comes or goes) are not ours.
        if (context && context[0] != 'Q')
            otherContexts.append(QString::fromUtf8(context) + QStringLiteral(": ") + QString::fromUtf8(sourceText));
        // A null string tells Qt that this translator has no text, so the source text is shown
        // unmarked.
        return QString();
    }

    mutable QStringList otherContexts;
};

Model ThreeCubes()
{
    Model model = CubesModel(3);
    const int root = AppendNode(model, QStringLiteral("root"), -1, {0});
    const int a = AppendNode(model, QStringLiteral("a"), root, {1});
    AppendNode(model, QStringLiteral("b"), a, {2});
    return model;
}

TEST(MessageContextTest, CorruptDataMessagesAreTheApplicationsTexts)
{
    struct Case
    {
        const char* name;
        std::function<void(Model&)> damage;
        const char* detail;
    };
    // Each index is out of range for three nodes, three meshes, one material or eight vertices.
    // Root node 3 is the closest miss, since the last valid position is 2.
    const Case cases[] = {
        {"node mesh", [](Model& m) { m.nodes[1].meshes = {7}; }, "<node 1 (\"a\") carries mesh 7, but the model holds 3 meshes>"},
        {"node child", [](Model& m) { m.nodes[1].children.append(9); }, "<node 1 (\"a\") has child 9, but the model holds 3 nodes>"},
        {"root node", [](Model& m) { m.rootNode = 3; }, "<the root node is 3, but the model holds 3 nodes>"},
        {"material", [](Model& m) { m.meshes[2].materialIndex = 4; }, "<mesh \"cube\" uses material 4, but the model holds 1 materials>"},
        {"vertex", [](Model& m) { m.meshes[1].faces.AddTriangle(0, 1, 40); },
         "<the faces of mesh \"cube\" use vertex 40, but the mesh holds 8 vertices>"},
        // A name with placeholders of its own stays as it is.
        {"placeholders in a name", [](Model& m) { m.nodes[1].name = QStringLiteral("50%1 %3"); m.nodes[1].meshes = {7}; },
         "<node 1 (\"50%1 %3\") carries mesh 7, but the model holds 3 meshes>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = ThreeCubes();
        c.damage(model);
        // The table is a shared instance, so it is emptied before the save and again before the
        // load; neither starts with entries left by earlier work.
        ka::SerialiseIdTable::Instance().Clear();
        const QString path = SaveRecordFile(model);
        // Installed after the save, so lookups made while writing are not noted, and new for each
        // case so that notes do not carry over.
        ContextProbe probe;
        Model back;
        try {
            ka::SerialiseIdTable::Instance().Clear();
            LoadSingleObject(path, back);
            ADD_FAILURE() << "read";
        } catch (const ka::Exception& e) {
            // The loader names the file around the reader's message.
            const QString corrupt = QStringLiteral("<Read corrupt data: %1>").arg(QString::fromUtf8(c.detail));
            // Loader text, reader text and detail are each translated, which gives "<<Read corrupt
            // data: <node 1" and so on.
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("<") + corrupt)) << qPrintable(e.Message());
            EXPECT_TRUE(e.Message().contains(path)) << qPrintable(e.Message());
        }
        EXPECT_TRUE(probe.otherContexts.isEmpty()) << qPrintable(probe.otherContexts.join(QLatin1Char('\n')));
    }

    // The first index is the face's vertex count: it claims 3, and only 0 and 1 follow.
    const QString faces = SaveWrittenFile(
        [](ka::DocumentWriter& writer) { writer.WriteValue(QStringLiteral("indices"), QVector<uint>({3, 0, 1})); });
    ContextProbe probe;
    ka::FaceArray read;
    try {
        LoadSingleObject(faces, read);
        ADD_FAILURE() << "face list read";
    } catch (const ka::Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(
            QStringLiteral("<<Read corrupt data: <face 0 of a face list claims 3 vertices, but only 2 indices remain>>")))
            << qPrintable(e.Message());
    }
    EXPECT_TRUE(probe.otherContexts.isEmpty()) << qPrintable(probe.otherContexts.join(QLatin1Char('\n')));
}

TEST(MessageContextTest, ImportAndStatusTextsAreTheApplicationsTexts)
{
    ContextProbe probe;
    const QString missing = MakeTempFolder(QStringLiteral("import")) + QStringLiteral("/none.obj");
    try {
        Model failed(missing, false);
        ADD_FAILURE() << "imported";
    } catch (const ka::Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("<Unable to import 3D file %1>").arg(missing));
    }

    Model source = ThreeCubes();
    // Built before the handler is set, so the two expected messages come from CopyFrom alone.
    source.shrinkMembranes[1234].Build(source, source.nodes[2].Id());
    QStringList posted;
    ka::SetStatusMessageHandler([&posted](const QString& text, int) { posted << text; });
    Model copy;
    copy.CopyFrom(source);
    // The handler refers to the local list, so it is replaced before that list goes out of scope.
    ka::SetStatusMessageHandler({});
    EXPECT_EQ(posted, QStringList({"<Updating membrane layer. Please wait...>", "<Updating membrane layer finished>"}));
    EXPECT_TRUE(probe.otherContexts.isEmpty()) << qPrintable(probe.otherContexts.join(QLatin1Char('\n')));
}

} // namespace
