#include "TemplateFixtures.h"

#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/SingleObjectFile.h"
#include "templates/TemplateCmdStack.h"
#include "view/MatPreview.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

#include <cmath>
#include <QPushButton>
#include <QSignalSpy>
#include <QUndoStack>

namespace {

using ka::testing::CodedPackModel;
using ka::testing::PackVertex;
using ka::testing::TestTemplate;

QSharedPointer<ka::Document> NewDocument()
{
    return QSharedPointer<ka::Document>::create(false);
}

/// A template whose model is the coded pack, read back from a .tpm file written by the archive.
struct LoadedTemplate
{
    explicit LoadedTemplate(const ka::Model& model = CodedPackModel())
        : templ(NewDocument())
    {
        templ.m_templateName = QStringLiteral("Test Pack Template");
        templ.m_templateFile = ka::testing::MakeTempFolder(QStringLiteral("tpm")) + QStringLiteral("/Test Pack.tpm");
        ka::SaveSingleObject(templ.m_templateFile, model);
        loaded = templ.LoadTemplateModel(nullptr, nullptr);
    }
    TestTemplate templ;
    bool loaded = false;
};

const QVector<QVector3D>& Vertices(const TestTemplate& t)
{
    return t.m_model->meshes[0].vertices;
}

TEST(TemplateLoading, MissingAndDamagedFilesAreReportedAndLeaveNoModel)
{
    auto& prompts = ka::testing::ScriptedPrompts::Instance();
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("tpm"));
    QFile damaged(folder + QStringLiteral("/Damaged.tpm"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not an archive at all");
    damaged.close();
    // A good template file cut off halfway, as an interrupted copy leaves it.
    const QString truncated = folder + QStringLiteral("/Truncated.tpm");
    ka::SaveSingleObject(truncated, CodedPackModel());
    {
        QFile file(truncated);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 2));
    }

    struct Case
    {
        QString file;
        QString text;
    };
    const Case cases[] = {
        {folder + QStringLiteral("/Missing.tpm"), QStringLiteral("Test Pack Template file not found!")},
        {damaged.fileName(), QStringLiteral("Test Pack Template file could not be read!\nNot a valid file %1").arg(damaged.fileName())},
        {truncated, QStringLiteral("Test Pack Template file could not be read!\n")},
    };
    for (const Case& c : cases) {
        TestTemplate templ(NewDocument());
        templ.m_templateName = QStringLiteral("Test Pack Template");
        templ.m_templateFile = c.file;
        prompts.AnswerMessage(ka::PromptButton::Ok);
        EXPECT_FALSE(templ.LoadTemplateModel(nullptr, nullptr));
        ASSERT_FALSE(prompts.Messages().isEmpty());
        EXPECT_EQ(prompts.Messages().last().title, QStringLiteral("Template File Error"));
        // The reader's own words follow the first line; a truncated file's are its own.
        if (c.text.endsWith(QLatin1Char('\n')))
            EXPECT_TRUE(prompts.Messages().last().text.startsWith(c.text) &&
                        prompts.Messages().last().text.size() > c.text.size())
                << prompts.Messages().last().text.toStdString();
        else
            EXPECT_EQ(prompts.Messages().last().text, c.text);
        EXPECT_EQ(templ.m_model, nullptr);
        // Every operation that needs the model does nothing.
        templ.ScaleModel(2, 2, 2);
        templ.FitSeals();
        templ.CreateLayoutArtwork(0, 0);
        EXPECT_TRUE(templ.LabelNodeIds().isEmpty());
    }
}

TEST(TemplateLoading, GoodFileBakesTransformsAndMakesBoxesAndLayoutMaterial)
{
    ka::Model model = CodedPackModel();
    model.nodes[0].transformation.translate(0, 0, 7);
    model.metadata.modelType = ka::ModelMetaData::Flexible;
    model.animMeshes = model.meshes;
    for (QVector3D& v : model.animMeshes[0].vertices)
        v.setZ(5.0f);
    LoadedTemplate t(model);
    ASSERT_TRUE(t.loaded);
    EXPECT_TRUE(t.templ.m_filledBounds.valid);
    EXPECT_FLOAT_EQ(t.templ.m_filledBounds.maxima.z(), 12.0f);
    EXPECT_FLOAT_EQ(t.templ.m_emptyBounds.maxima.z(), 7.0f);

    // With a preview area the preview is made once, in that area, on the template model.
    QWidget area;
    ASSERT_TRUE(t.templ.LoadTemplateModel(nullptr, &area));
    ASSERT_NE(t.templ.m_preview, nullptr);
    EXPECT_EQ(t.templ.m_preview->parentWidget(), &area);
    ka::MatPreview* first = t.templ.m_preview;
    ASSERT_TRUE(t.templ.LoadTemplateModel(nullptr, &area));
    EXPECT_EQ(t.templ.m_preview, first);
    first->setParent(nullptr); // the framework owns it; the area goes first here
    EXPECT_TRUE(t.templ.m_model->nodes[0].transformation.isIdentity());
    EXPECT_FLOAT_EQ(Vertices(t.templ)[0].z(), 7.0f);
    EXPECT_TRUE(t.templ.m_emptyBounds.valid);
    EXPECT_FLOAT_EQ(t.templ.m_emptyBounds.maxima.y(), 100.0f);
    ASSERT_NE(t.templ.m_modelMaterial, nullptr);
    EXPECT_EQ(t.templ.m_modelMaterial->Name(), QStringLiteral("Pack"));
    ASSERT_NE(t.templ.m_layoutMaterial, nullptr);
    EXPECT_EQ(t.templ.m_layoutMaterial->Source(ka::Material::Diffuse).colour, QColor(110, 110, 110));
    EXPECT_EQ(t.templ.m_model->materials[0].Source(ka::Material::Diffuse).colour, QColor(110, 110, 110));
}

TEST(TemplateLoading, ModelWithoutMaterialsStartsFromAPlainMaterial)
{
    ka::Model model = CodedPackModel();
    model.materials.clear();
    model.meshes[0].materialIndex = 0;
    LoadedTemplate t(model);
    ASSERT_TRUE(t.loaded);
    ASSERT_NE(t.templ.m_modelMaterial, nullptr);
    EXPECT_FALSE(t.templ.m_modelMaterial->transparent);
    ASSERT_EQ(t.templ.m_model->materials.size(), 1);
    EXPECT_EQ(t.templ.m_model->materials[0].Source(ka::Material::Diffuse).colour, QColor(110, 110, 110));
}

TEST(TemplateShaping, ScaleModelLeavesZipperAndScaleBaseMeshLiftsTheTap)
{
    ka::Model model = CodedPackModel();
    ka::Mesh zipper = model.meshes[0];
    zipper.name = QStringLiteral("Zipper");
    ka::Mesh tap = model.meshes[0];
    tap.name = QStringLiteral("Tap");
    model.meshes.append(zipper);
    model.meshes.append(tap);
    model.nodes[0].meshes = {0, 1, 2};
    LoadedTemplate t(model);
    ASSERT_TRUE(t.loaded);
    t.templ.ScaleModel(2, 3, 4);
    EXPECT_EQ(t.templ.m_model->meshes[1].vertices, zipper.vertices);
    EXPECT_EQ(Vertices(t.templ)[PackVertex(4, 3)], QVector3D(200, 300, 0));
    EXPECT_FLOAT_EQ(t.templ.m_emptyBounds.maxima.y(), 300.0f);

    // The base mesh rises in z; the tap follows by the rise of the base's top.
    for (QVector3D& v : t.templ.m_model->meshes[0].vertices)
        v.setZ(10.0f);
    const QVector<QVector3D> tapBefore = t.templ.m_model->meshes[2].vertices;
    t.templ.m_tapMeshIndex = 2;
    t.templ.ScaleBaseMesh(1, 1, 2.5f);
    for (int i = 0; i < tapBefore.size(); ++i)
        EXPECT_FLOAT_EQ(t.templ.m_model->meshes[2].vertices[i].z(), tapBefore[i].z() + 15.0f);
}

TEST(TemplateShaping, UvLayoutKeepsVertexOnFirstBreakAndClamps)
{
    LoadedTemplate t;
    ASSERT_TRUE(t.loaded);
    TestTemplate& templ = t.templ;
    QVector<QVector3D>& uvs = templ.m_model->meshes[0].textureCoords[0];
    const int n = uvs.size();
    templ.m_uvReferencePositions = QVector<QVector3D>(n, QVector3D(0.5f, 0, 0));
    templ.m_uvReferencePositions[0] = QVector3D(0.2f, 0, 0); // exactly on b0
    templ.m_uvReferencePositions[1] = QVector3D(0.6f, 0, 0);
    uvs[0].setX(0.77f);
    uvs[2].setX(1.5f);
    templ.m_uvReferencePositions[2] = QVector3D(0.0f, 0, 0); // not laid out, only clamped
    uvs[3].setX(-0.5f);
    templ.m_uvReferencePositions[3] = QVector3D(0.0f, 0, 0);
    templ.m_modelBreaks = {0.2f, 1.0f};
    templ.m_textureBreaks = {0.0f, 400.0f};
    templ.UpdateUVLayout(200.0f);
    EXPECT_FLOAT_EQ(uvs[0].x(), 0.77f);
    EXPECT_FLOAT_EQ(uvs[1].x(), 1.0f); // 1.0 from the layout, clamped from 1.0
    EXPECT_FLOAT_EQ(uvs[4].x(), 0.75f);
    EXPECT_FLOAT_EQ(uvs[2].x(), 1.0f);
    EXPECT_FLOAT_EQ(uvs[3].x(), 0.0f);

    // Vertically: the inner texture breaks over the layout height, between 0 and 1.
    templ.m_uvReferencePositions = QVector<QVector3D>(n, QVector3D(0, 0, 0));
    templ.m_uvReferencePositions[0] = QVector3D(0, 0.25f, 0);
    templ.m_uvReferencePositions[1] = QVector3D(0, 0.75f, 0);
    uvs[2].setY(0.42f);
    templ.m_modelBreaks2 = {0.0f, 0.5f, 1.0f};
    templ.m_textureBreaks2 = {0.0f, 30.0f, 77.0f};
    templ.UpdateVerticalUVLayout(100.0f);
    EXPECT_FLOAT_EQ(uvs[0].y(), 0.15f);
    EXPECT_FLOAT_EQ(uvs[1].y(), 0.65f);
    EXPECT_FLOAT_EQ(uvs[2].y(), 0.42f);
}

TEST(TemplateShaping, LayoutArtworkDerivesBothSizesAndLabelNodesSkipDeleted)
{
    LoadedTemplate t;
    ASSERT_TRUE(t.loaded);
    t.templ.m_width = 100;
    t.templ.m_height = 150;
    t.templ.m_modelMaterial->SetSource(ka::Material::Diffuse, ka::Material::ColourSource(QColor(1, 2, 3)));
    t.templ.CreateLayoutArtwork(0, 5);
    EXPECT_EQ(t.templ.m_layoutMaterial->Source(ka::Material::Diffuse).colour, QColor(110, 110, 110));
    EXPECT_EQ(t.templ.m_layoutMaterial->Name(), QStringLiteral("Pack"));

    EXPECT_EQ(t.templ.LabelNodeIds(), QVector<int>{t.templ.m_model->nodes[0].Id()});
    t.templ.m_model->nodes[0].deleted = true;
    EXPECT_TRUE(t.templ.LabelNodeIds().isEmpty());

    const QRectF empty = ka::TemplateBase::PointsBoundingRect({});
    EXPECT_EQ(empty, QRectF(1000000, 1000000, -2000000, -2000000));
}

TEST(TemplateFitting, TopAndBottomSealsKeepTheirHeights)
{
    for (float height : {150.0f, 300.0f}) {
        LoadedTemplate t;
        ASSERT_TRUE(t.loaded);
        t.templ.m_height = height;
        t.templ.m_topSealHeight = 10.0f;
        t.templ.m_bottomSealHeight = 5.0f;
        t.templ.FitTopBottomSeals();
        const auto& v = Vertices(t.templ);
        EXPECT_NEAR(v[PackVertex(4, 1)].y() - v[PackVertex(3, 1)].y(), 10.0f, 1e-3) << height;
        EXPECT_NEAR(v[PackVertex(1, 1)].y() - v[PackVertex(0, 1)].y(), 5.0f, 1e-3) << height;
        EXPECT_NEAR(t.templ.m_emptyBounds.maxima.y() - t.templ.m_emptyBounds.minima.y(), height, 1e-3);
        // The corner of the top and minus-x bands moved with the top band.
        EXPECT_FLOAT_EQ(v[PackVertex(4, 0)].y(), v[PackVertex(4, 1)].y());
        // v spans the empty box.
        EXPECT_NEAR(t.templ.m_model->meshes[0].textureCoords[0][PackVertex(4, 1)].y(), 1.0f, 1e-6);
    }
}

TEST(TemplateFitting, WithoutGreenReferenceNothingIsFittedInHeight)
{
    ka::Model model = CodedPackModel();
    model.meshes[0].colors[0][PackVertex(3, 1)] = QColor(255, 255, 255);
    LoadedTemplate t(model);
    ASSERT_TRUE(t.loaded);
    const QVector<QVector3D> before = Vertices(t.templ);
    t.templ.m_height = 300;
    t.templ.m_topSealHeight = 10;
    t.templ.m_bottomSealHeight = 5;
    t.templ.FitTopBottomSeals();
    EXPECT_EQ(Vertices(t.templ), before);
}

TEST(TemplateFitting, SideSealsMoveTheCornerWithBothBands)
{
    LoadedTemplate t;
    ASSERT_TRUE(t.loaded);
    t.templ.m_width = 200;
    t.templ.m_leftSealWidth = 8;
    t.templ.m_rightSealWidth = 6;
    t.templ.m_height = 150;
    t.templ.m_topSealHeight = 10;
    t.templ.m_bottomSealHeight = 5;
    const QVector3D cornerBefore = Vertices(t.templ)[PackVertex(4, 0)];
    t.templ.FitSideSeals(false);
    const auto& v = Vertices(t.templ);
    EXPECT_NEAR(v[PackVertex(2, 1)].x() - v[PackVertex(2, 0)].x(), 8.0f, 1e-3);
    EXPECT_NEAR(v[PackVertex(2, 3)].x() - v[PackVertex(2, 2)].x(), 6.0f, 1e-3);
    EXPECT_NEAR(t.templ.m_emptyBounds.maxima.x() - t.templ.m_emptyBounds.minima.x(), 200.0f, 1e-3);
    EXPECT_FLOAT_EQ(v[PackVertex(4, 0)].x(), v[PackVertex(2, 0)].x());
    EXPECT_NE(v[PackVertex(4, 0)].x(), cornerBefore.x());
    EXPECT_EQ(t.templ.relayouts, 1);
    t.templ.FitTopBottomSeals();
    EXPECT_NE(Vertices(t.templ)[PackVertex(4, 0)].y(), cornerBefore.y());
}

TEST(TemplateFitting, BaseFlapFoldAndUnfoldReturnEachVertex)
{
    LoadedTemplate t;
    ASSERT_TRUE(t.loaded);
    const QVector<QVector3D> before = Vertices(t.templ);
    t.templ.FoldBaseFlap(true);
    EXPECT_GT(std::fabs(Vertices(t.templ)[PackVertex(0, 1)].z()), 1.0f);
    t.templ.FoldBaseFlap(false);
    for (int i = 0; i < before.size(); ++i)
        EXPECT_LT((Vertices(t.templ)[i] - before[i]).length(), 1e-5f) << i;
}

TEST(TemplateFitting, MeasureCorners)
{
    {
        LoadedTemplate t;
        ASSERT_TRUE(t.loaded);
        t.templ.MeasureCorners(false);
        EXPECT_TRUE(t.templ.m_hasRoundedCorners);
        // Top corners span x 0..100; the first side vertex is at 0, its reference at 5.
        EXPECT_FLOAT_EQ(t.templ.m_cornerScale, 20.0f);
        EXPECT_FLOAT_EQ(t.templ.m_cornerStartOffset, 0.0f);
    }
    ka::Model model = CodedPackModel();
    for (QColor& c : model.meshes[0].colors[0]) {
        if (c == QColor(49, 0, 0) || c == QColor(100, 0, 0))
            c = QColor(255, 0, 0);
    }
    LoadedTemplate t(model);
    ASSERT_TRUE(t.loaded);
    t.templ.m_hasRoundedCorners = true;
    t.templ.m_cornerScale = 3.0f;
    t.templ.m_cornerStartOffset = 4.0f;
    t.templ.MeasureCorners(true);
    EXPECT_FALSE(t.templ.m_hasRoundedCorners);
    EXPECT_FLOAT_EQ(t.templ.m_cornerScale, 3.0f);
    EXPECT_FLOAT_EQ(t.templ.m_cornerStartOffset, 4.0f);
}

/// A command that counts its runs.
class CountCommand : public QUndoCommand
{
public:
    CountCommand(const QString& text, int& counter) : QUndoCommand(text), m_counter(counter) {}
    void redo() override { ++m_counter; }
    void undo() override { --m_counter; }

private:
    int& m_counter;
};

TEST(TemplateCmdStack, ButtonsFollowAndSignalsNameTheCommand)
{
    QObject owner;
    ka::TemplateCmdStack stack(&owner);
    QPushButton undoButton;
    QPushButton redoButton;
    stack.SetButtons(&undoButton, &redoButton);
    EXPECT_FALSE(undoButton.isEnabled());
    EXPECT_FALSE(redoButton.isEnabled());
    QList<const QUndoCommand*> spy;
    QObject::connect(&stack, &ka::TemplateCmdStack::undoredoAction, [&spy](const QUndoCommand* c) { spy.append(c); });

    stack.Push(nullptr);
    stack.undoClicked();
    stack.redoClicked();
    EXPECT_EQ(spy.count(), 0);

    int counter = 0;
    auto* cmd = new CountCommand(QStringLiteral("Move Point"), counter);
    stack.Push(cmd);
    EXPECT_EQ(counter, 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst(), cmd);
    EXPECT_TRUE(undoButton.isEnabled());
    EXPECT_EQ(undoButton.toolTip(), QStringLiteral("Move Point"));
    EXPECT_EQ(stack.CurrentCommand(), cmd);

    stack.undoClicked();
    EXPECT_EQ(counter, 0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst(), cmd);
    EXPECT_FALSE(undoButton.isEnabled());
    EXPECT_TRUE(redoButton.isEnabled());
    EXPECT_EQ(stack.CurrentCommand(), nullptr);

    stack.redoClicked();
    EXPECT_EQ(counter, 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.takeFirst(), cmd);
    EXPECT_FALSE(redoButton.isEnabled());

    // Without buttons the stack still works.
    ka::TemplateCmdStack bare(&owner);
    bare.SetButtons(nullptr, nullptr);
    bare.Push(new CountCommand(QStringLiteral("x"), counter));
    bare.undoClicked();
    EXPECT_EQ(counter, 1);
}

TEST(TemplateBagModel, KindWithoutBuilderAddsNothingAndRecordTravelsWithTheModel)
{
    LoadedTemplate t;
    ASSERT_TRUE(t.loaded);
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    ASSERT_NE(stack, nullptr);
    stack->clear();
    auto document = NewDocument();
    TestTemplate templ(document);
    std::swap(templ.m_model, t.templ.m_model);
    templ.m_templateType = 7;
    EXPECT_FALSE(templ.CreateBagModel(true));
    EXPECT_EQ(stack->count(), 0);
    EXPECT_TRUE(document->models.isEmpty());

    templ.m_templateType = 2;
    templ.m_width = 123.0f;
    ASSERT_TRUE(templ.CreateBagModel(true));
    ASSERT_EQ(document->models.size(), 1);
    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    stack->redo();
    ASSERT_EQ(document->models.size(), 1);
    const ka::ModelMetaData& meta = document->models[0].metadata;
    EXPECT_EQ(meta.editableDataType, 0);
    TestTemplate reader(document);
    ASSERT_TRUE(reader.LoadBagInfo(meta.editableData));
    EXPECT_FLOAT_EQ(reader.m_width, 123.0f);
    stack->clear();
}

} // namespace
