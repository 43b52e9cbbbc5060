/*
 * Drives the paper bag dialog through its widgets and checks the bag model, the flat web drawing,
 * the undo stack and the saved data that result. PaperBag exposes the dialog's inherited state,
 * and ExpectBagFits measures the filled and empty bodies against the sizes entered. Most expected
 * numbers follow from the defaults: width 200, height 250, depth 100. Prompts are scripted through
 * one shared object, so an answer has to be queued before the action that asks. ReplacedModel
 * swaps a model file on disk and must exist before the dialog, which loads its model while being
 * constructed.
 */
#include "common/AppGlobals.h"
#include "document/commands/AddLabel.h"
#include "document/commands/AddModel.h"
#include "document/Document.h"
#include "model/core/ArchiveTestUtil.h"
#include "model/Model.h"
#include "model/SingleObjectFile.h"
#include "templates/PaperBagTemplate.h"
#include "view/MatPreview.h"

#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "templates/BagDialogFixtures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QUndoStack>

namespace {

using ka::testing::Enter;
using ka::testing::ScriptedPrompts;

// The using-declarations republish inherited members as public, so tests can read them and even
// edit the vertices of m_model in place.
class PaperBag : public ka::PaperBagTemplate
{
public:
    explicit PaperBag(const QSharedPointer<ka::Document>& document)
        : PaperBagTemplate(document, false, QByteArray())
    {
    }
    using PaperBagTemplate::m_baseFlapHeight;
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_fillType;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_height;
    using TemplateBase::m_model;
    using TemplateBase::m_modelBreaks2;
    using TemplateBase::m_preview;
    using TemplateBase::m_sideDepth;
    using TemplateBase::m_templateFile;
    using TemplateBase::m_unfoldedHeightAddition;
    using TemplateBase::m_width;

    // Gives indices that tests use directly as subscripts into meshes[0].vertices, so the colours
    // mark vertices, not triangles.
    QVector<int> Coloured(const QColor& colour) const { return RegionIndices({colour}); }
    /// How far the red base fold stands above the green base line in the empty bag.
    float FoldAboveBaseLine() const
    {
        // Measures from the top of the red region, so red vertices lower down have no say: with
        // one of them moved to y = 5, the result still reads 150 at depth 150.
        return RegionMaxY(Coloured(QColor(255, 0, 0))) - RegionMinY(Coloured(QColor(0, 255, 0)));
    }
};

const char* const kPaperBagStyles[] = {"Square Flap", "V Shape Flap", "Square Base Single Fold Front",
                               "Square Base Dual Fold Front", "Square Base Single Fold Rear", "Square Base Dual Fold Rear"};
const char* const kPaperBagFiles[] = {"Paper Bag.tpm", "Paper Bag 01.var", "Paper Bag 02.var",
                              "Paper Bag 03.var", "Paper Bag 04.var", "Paper Bag 05.var"};

class PaperBagTemplateTest : public ka::testing::BagDialogTest
{
protected:
    void SetUp() override
    {
        BagDialogTest::SetUp();
        // The prompts object outlives a single test. Without the reset, messages or answers left
        // by one test would upset the counts in the next.
        ScriptedPrompts::Instance().Reset();
    }
};

/// The bag stands open at w x h x d; both states are sound and closed but for one loop, the mouth
/// at the top of each.
void ExpectBagFits(const PaperBag& bag, float w, float h, float d)
{
    const ka::AABoundingBox& box = bag.m_filledBounds;
    EXPECT_NEAR(box.maxima.x() - box.minima.x(), w, 0.5f);
    EXPECT_NEAR(box.maxima.y() - box.minima.y(), h, 0.5f);
    EXPECT_NEAR(box.maxima.z() - box.minima.z(), d, 0.5f);
    // Lying flat must not change the width, so it is the one size compared in both states.
    EXPECT_NEAR(bag.m_emptyBounds.maxima.x() - bag.m_emptyBounds.minima.x(), w, 0.5f);
    // These two checks guard the [0] subscripts below. A failing ASSERT returns from this helper
    // alone; the calling test carries on with its next statement.
    ASSERT_EQ(bag.m_model->meshes.size(), 1);
    ASSERT_EQ(bag.m_model->animMeshes.size(), 1);
    for (const ka::Mesh* mesh : {&bag.m_model->meshes[0], &bag.m_model->animMeshes[0]}) {
        EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(*mesh));
        const ka::testing::WeldedBoundary boundary = ka::testing::OpenBoundary(*mesh);
        EXPECT_EQ(boundary.loops, 1);
        // With no open edge the loop below would run zero times and prove nothing about the mouth.
        ASSERT_FALSE(boundary.open.empty());
        float top = -1e9f;
        for (const QVector3D& v : mesh->vertices)
            top = std::max(top, v.y());
        // Both ends of an edge must lie at the top. A hole in a side would have an end lower down,
        // even if it were the only loop.
        for (const auto& edge : boundary.open) {
            ASSERT_NEAR(edge.first.y(), top, 0.01f);
            ASSERT_NEAR(edge.second.y(), top, 0.01f);
        }
    }
}

TEST_F(PaperBagTemplateTest, DefaultWebFoldsAndPanels)
{
    PaperBag bag(document);
    ASSERT_TRUE(bag.TemplateReady());
    EXPECT_EQ(bag.templateNameLabel->text(), QStringLiteral("Paper Bag Template"));
    EXPECT_EQ(bag.tabWidget->count(), 1);
    ASSERT_EQ(bag.option1Combo->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bag.option1Combo->itemText(i), QLatin1String(kPaperBagStyles[i]));

    // The web is 600 x 350; drawn with its pen it is 601 x 351, which places the last fold and
    // the base line.
    const ka::testing::LayoutItems layout = ka::testing::ReadLayout(*bag.LayoutScene());
    // Width is 2 x (200 + 100) = 600 and height is 250 + 100 of flap = 350, each plus 1 for the
    // pen.
    EXPECT_DOUBLE_EQ(layout.web.width(), 601.0);
    EXPECT_DOUBLE_EQ(layout.web.height(), 351.0);
    const std::vector<qreal> folds = ka::testing::Xs(layout, QColor(Qt::black).rgb());
    // Across the web come a gusset of 100, a face of 200, a gusset of 100 and a face of 200, so
    // the folds fall at 100, 300 and 400, the last drawn at 401. The count must hold before the
    // subscripts are used.
    ASSERT_EQ(folds.size(), 3u);
    EXPECT_DOUBLE_EQ(folds[0], 100.0);
    EXPECT_DOUBLE_EQ(folds[1], 300.0);
    EXPECT_DOUBLE_EQ(folds[2], 401.0);
    ASSERT_EQ(layout.horizontal.size(), 1u);
    // The base line sits one flap above the lower edge of the drawn web: 351 - 100 = 251.
    EXPECT_DOUBLE_EQ(layout.horizontal.at(QColor(0, 255, 0).rgb()), 251.0);

    // The model's panel breaks land on the web's: the first gusset ends at 100 / 600, the flap
    // at 100 / 350.
    const ka::Mesh& mesh = bag.m_model->meshes[0];
    bool gusset = false, flap = false;
    for (const QVector3D& uv : mesh.textureCoords[0]) {
        // The file stores these breaks as 0.168 and 0.333; the dialog moves them to 100 / 600 =
        // 0.16667 and 100 / 350 = 0.28571. Computed values need a tolerance, not an exact match.
        gusset = gusset || std::fabs(uv.x() - 1.0f / 6.0f) < 1e-5f;
        flap = flap || std::fabs(uv.y() - 100.0f / 350.0f) < 1e-5f;
    }
    EXPECT_TRUE(gusset);
    EXPECT_TRUE(flap);
    EXPECT_NEAR(bag.FoldAboveBaseLine(), 100.0f, 1e-3f);
    ExpectBagFits(bag, 200, 250, 100);

    // The model the dock lists under the kind's name.
    ka::ModelMetaData meta;
    ka::LoadMetaData(ka::testing::Flexibles() + QStringLiteral("/Paper Bag.tpm"), meta);
    EXPECT_EQ(meta.name, QStringLiteral("Paper Bag"));
}

TEST_F(PaperBagTemplateTest, ModelFilesCarryTheirPanelsAndMarkers)
{
    for (int style = 0; style < 6; ++style) {
        SCOPED_TRACE(kPaperBagFiles[style]);
        ka::Model model;
        // Loaded without the dialog, so the breaks are still the stored ones, not yet moved to the
        // proportions of a web.
        ka::LoadSingleObject(ka::testing::Flexibles() + QLatin1Char('/') + QLatin1String(kPaperBagFiles[style]), model);
        ASSERT_EQ(model.meshes.size(), 1);
        ASSERT_EQ(model.animMeshes.size(), 1);
        const ka::Mesh& mesh = model.meshes[0];
        EXPECT_EQ(model.animMeshes[0].vertices.size(), mesh.vertices.size());
        EXPECT_EQ(model.metadata.category, QStringLiteral("Flexibles"));
        EXPECT_EQ(model.materials.size(), 1);
        ASSERT_EQ(mesh.textureCoords.size(), 1);
        // Set lookup compares floats exactly, so the files have to hold the very values of the
        // literals below; 0.1680001 would not be found.
        QSet<float> us, vs;
        for (const QVector3D& uv : mesh.textureCoords[0])
            us.insert(uv.x()), vs.insert(uv.y());
        for (float u : {0.0f, 0.168f, 0.5f, 0.665f, 1.0f})
            EXPECT_TRUE(us.contains(u)) << u;
        for (float v : {0.0f, style == 1 ? 0.243f : 0.333f, 1.0f})
            EXPECT_TRUE(vs.contains(v)) << v;
        int red = 0, green = 0;
        // value(0) gives an empty list when the mesh has no colours, so the counts stay 0 and the
        // checks below fail without an out-of-range subscript.
        for (const QColor& c : mesh.colors.value(0)) {
            red += c == QColor(255, 0, 0) ? 1 : 0;
            green += c == QColor(0, 255, 0) ? 1 : 0;
        }
        EXPECT_GT(red, 0);
        EXPECT_GT(green, 0);
    }
}

TEST_F(PaperBagTemplateTest, EveryStyleAtItsDefaults)
{
    PaperBag bag(document);
    // Style 0 comes last because the dialog opens on it: setting a combo box to the index it
    // already has signals nothing, so starting there would test no switch.
    for (int style : {1, 2, 3, 4, 5, 0}) {
        SCOPED_TRACE(kPaperBagStyles[style]);
        bag.option1Combo->setCurrentIndex(style);
        EXPECT_EQ(bag.m_fillType, style);
        EXPECT_TRUE(bag.m_templateFile.endsWith(QLatin1Char('/') + QLatin1String(kPaperBagFiles[style])));
        const bool v = style == 1;
        EXPECT_EQ(bag.m_modelBreaks2, (QVector<float>{0.0f, v ? 0.243f : 0.333f, 1.0f}));
        // At depth 100 the V shape gives 0.8 x 100 = 80. The red fold checked below stays at the
        // full depth of 100 for it too.
        EXPECT_EQ(bag.m_baseFlapHeight, v ? 80.0f : 100.0f);
        EXPECT_EQ(bag.m_unfoldedHeightAddition, v ? 80.0f : 100.0f);
        EXPECT_NEAR(bag.FoldAboveBaseLine(), 100.0f, 1e-3f);
        ExpectBagFits(bag, 200, 250, 100);
    }
    // A reset keeps the style and its flap.
    bag.option1Combo->setCurrentIndex(1);
    // Moves the width off its default so that the reset has something to restore.
    Enter(bag.widthSpinBox, 240.0);
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    bag.resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    EXPECT_EQ(bag.option1Combo->currentIndex(), 1);
    EXPECT_EQ(bag.m_width, 200.0f);
    EXPECT_EQ(bag.m_unfoldedHeightAddition, 80.0f);
    // 250 of height + 80 of flap + 1 for the pen.
    EXPECT_DOUBLE_EQ(ka::testing::ReadLayout(*bag.LayoutScene()).web.height(), 331.0);
}

TEST_F(PaperBagTemplateTest, SizesReshapeAndTheFoldFollowsTheDepth)
{
    PaperBag bag(document);
    // A fold vertex close to the base line keeps its place (one that no other vertex shares, so
    // the body stays closed).
    QVector<QVector3D>& vertices = bag.m_model->meshes[0].vertices;
    // Stays -1 when no vertex qualifies; the ASSERT below then ends the test before it serves as a
    // subscript.
    int low = -1;
    for (int i : bag.Coloured(QColor(255, 0, 0))) {
        // The first match wins. The range 20 to 80 keeps clear of the base line and of the fold at
        // 100, and the count compares whole positions, so a vertex with a twin on a seam is passed
        // over.
        if (low < 0 && vertices.count(vertices[i]) == 1 && vertices[i].y() > 20.0f && vertices[i].y() < 80.0f)
            low = i;
    }
    ASSERT_GE(low, 0);
    vertices[low].setY(5.0f);

    Enter(bag.depthSpinBox, 150.0);
    EXPECT_EQ(bag.m_unfoldedHeightAddition, 150.0f);
    EXPECT_NEAR(bag.FoldAboveBaseLine(), 150.0f, 1e-3f);
    // Compared exactly: had the vertex been scaled with the depth, it would now stand at 5 x 1.5 =
    // 7.5.
    EXPECT_EQ(bag.m_model->meshes[0].vertices[low].y(), 5.0f);
    ExpectBagFits(bag, 200, 250, 150);
    const ka::testing::LayoutItems layout = ka::testing::ReadLayout(*bag.LayoutScene());
    // The new web is 2 x (200 + 150) + 1 = 701 wide and 250 + 150 + 1 = 401 high. The base line
    // stays at 251, since the bag's height has not changed.
    EXPECT_DOUBLE_EQ(layout.web.width(), 701.0);
    EXPECT_DOUBLE_EQ(layout.horizontal.at(QColor(0, 255, 0).rgb()), 401.0 - 150.0);

    // The same depth again changes nothing.
    const QVector<QVector3D> before = bag.m_model->meshes[0].vertices;
    Enter(bag.depthSpinBox, 150.0);
    // Exact equality also rules out a rescale by 1 that leaves rounding errors behind.
    EXPECT_EQ(bag.m_model->meshes[0].vertices, before);

    // Width and height scale the bag; the fold stays at the depth.
    Enter(bag.widthSpinBox, 260.0);
    Enter(bag.heightSpinBox, 320.0);
    EXPECT_NEAR(bag.FoldAboveBaseLine(), 150.0f, 1e-3f);
    ExpectBagFits(bag, 260, 320, 150);

    // The V shape flap is 0.8 of the depth; the sizes typed stay across the switch.
    bag.option1Combo->setCurrentIndex(1);
    // 0.8 x 150 = 120, while the fold itself remains a full depth of 150 above the base line.
    EXPECT_EQ(bag.m_unfoldedHeightAddition, 120.0f);
    EXPECT_NEAR(bag.FoldAboveBaseLine(), 150.0f, 1e-3f);
    ExpectBagFits(bag, 260, 320, 150);

    // The slider counts in percent and the model in fractions: 30 becomes 0.3.
    bag.fillSlider->setValue(30);
    EXPECT_FLOAT_EQ(bag.m_model->metadata.interpolation, 0.3f);
}

TEST_F(PaperBagTemplateTest, AcceptAddsModelThenLabelInOneUndoStep)
{
    // The stack is shared by the application, and the count of 1 below relies on it being empty
    // when the test starts.
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    PaperBag bag(document);
    bag.accept();
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
    const QUndoCommand* macro = stack->command(0);
    // The order matters: the label belongs to the model, so the model has to be added first. A
    // macro undoes its children in reverse, taking the label off before the model goes.
    ASSERT_EQ(macro->childCount(), 2);
    EXPECT_NE(dynamic_cast<const ka::AddModel*>(macro->child(0)), nullptr);
    EXPECT_NE(dynamic_cast<const ka::AddLabel*>(macro->child(1)), nullptr);

    const ka::Model& added = document->models[0];
    ASSERT_EQ(added.labels.size(), 1);
    const ka::Label& label = added.labels[0];
    EXPECT_EQ(label.name, QStringLiteral("Base Artwork"));
    // The label has the true size of the web, without the pen's extra unit. Its guides therefore
    // lie at 400 and 250 where the drawing shows 401 and 251.
    EXPECT_EQ(label.width, 600.0f);
    EXPECT_EQ(label.height, 350.0f);
    EXPECT_EQ(label.vertGuides, (QVector<float>{100.0f, 300.0f, 400.0f}));
    EXPECT_EQ(label.horizGuides, QVector<float>{250.0f});
    EXPECT_EQ(label.artLayoutDetails.templateWidth, 200.0f);
    EXPECT_EQ(label.artLayoutDetails.templateDepth, 100.0f);
    // The paper bag keeps no record with its model.
    EXPECT_EQ(added.metadata.editableDataType, -1);
    EXPECT_TRUE(added.metadata.editableData.isEmpty());
    ASSERT_FALSE(added.materials.isEmpty());

    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    stack->redo();
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].labels.size(), 1);
}

TEST_F(PaperBagTemplateTest, BagDataFilesRoundTrip)
{
    auto& prompts = ScriptedPrompts::Instance();
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("prd"));
    const QString path = folder + QStringLiteral("/Carrier.prd");
    PaperBag bag(document);
    bag.option1Combo->setCurrentIndex(5);
    Enter(bag.widthSpinBox, 250.0);
    Enter(bag.heightSpinBox, 300.0);
    Enter(bag.depthSpinBox, 120.0);
    bag.fillSlider->setValue(40);
    // Queued before the click, because the file request is answered while click() is still
    // running.
    prompts.AnswerFiles({path});
    bag.saveButton->click();
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Save Paper Bag Data"));
    EXPECT_EQ(prompts.FileRequests().last().filter, QStringLiteral("Paper Bag Data Files (*.prd)"));

    // Read on its own: the stored values, inflated with zlib.
    using ka::testing::BeDouble;
    using ka::testing::Field;
    const QByteArray payload = ka::testing::PayloadOf(ka::testing::ReadFileBytes(path));
    ASSERT_FALSE(payload.isEmpty());
    // Searching for the encoded name and value together leaves the order of the fields open. Sizes
    // are expected as doubles and the style as a 32-bit integer.
    EXPECT_TRUE(payload.contains(Field(QStringLiteral("m_width"), BeDouble(250.0))));
    EXPECT_TRUE(payload.contains(Field(QStringLiteral("m_height"), BeDouble(300.0))));
    EXPECT_TRUE(payload.contains(Field(QStringLiteral("m_sideDepth"), BeDouble(120.0))));
    EXPECT_TRUE(payload.contains(Field(QStringLiteral("m_fillType"), ka::testing::Be32(5))));

    // A reset keeps the style, so it is switched by hand first. After both steps style and sizes
    // differ from the file, and the load has to bring them back.
    bag.option1Combo->setCurrentIndex(0);
    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    bag.resetButton->click();
    // Takes the reset question out of the record; the check after the load expects no messages at
    // all.
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    EXPECT_EQ(bag.m_width, 200.0f);
    prompts.AnswerFiles({path});
    bag.loadButton->click();
    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Load Paper Bag Data"));
    EXPECT_EQ(bag.option1Combo->currentIndex(), 5);
    EXPECT_TRUE(bag.m_templateFile.endsWith(QStringLiteral("/Paper Bag 05.var")));
    EXPECT_DOUBLE_EQ(bag.widthSpinBox->value(), 250.0);
    EXPECT_DOUBLE_EQ(bag.heightSpinBox->value(), 300.0);
    EXPECT_DOUBLE_EQ(bag.depthSpinBox->value(), 120.0);
    EXPECT_EQ(bag.fillSlider->value(), 40);
    EXPECT_NEAR(bag.m_unfoldedHeightAddition, 120.0f, 1e-4f);
    EXPECT_NEAR(bag.FoldAboveBaseLine(), 120.0f, 1e-3f);
    ExpectBagFits(bag, 250, 300, 120);

    // A damaged file is refused: the warning, then the defaults of the style shown.
    QFile damaged(folder + QStringLiteral("/damaged.prd"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("!PAK not really");
    // Closing writes the buffered bytes out, so the dialog reads the complete file.
    damaged.close();
    prompts.AnswerFiles({damaged.fileName()});
    prompts.AnswerMessage(ka::PromptButton::Ok);
    bag.loadButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Load Bag Data Failed"));
    // The sizes were 250, 300 and 120 before this load, so 200 x 250 x 100 shows that they were
    // reset, not merely left alone. The style stays at 5.
    EXPECT_EQ(bag.m_width, 200.0f);
    EXPECT_DOUBLE_EQ(bag.widthSpinBox->value(), 200.0);
    EXPECT_EQ(bag.option1Combo->currentIndex(), 5);
    ExpectBagFits(bag, 200, 250, 100);
}

/// Puts bytes in place of a shipped model for the life of the object.
class ReplacedModel
{
public:
    // A null pointer for bytes means the file is simply missing. The bytes are written out here
    // and the pointer is not kept.
    ReplacedModel(const QString& name, const QByteArray* bytes)
        : m_path(ka::testing::Flexibles() + QLatin1Char('/') + name)
    {
        QFile::rename(m_path, m_path + QStringLiteral(".away"));
        if (bytes) {
            // The file object ends with this block, which flushes and closes it before a dialog
            // opens the path.
            QFile file(m_path);
            file.open(QIODevice::WriteOnly);
            file.write(*bytes);
        }
    }
    ~ReplacedModel()
    {
        QFile::remove(m_path);
        QFile::rename(m_path + QStringLiteral(".away"), m_path);
    }

private:
    QString m_path;
};

TEST_F(PaperBagTemplateTest, MissingOrDamagedModelLeavesOnlyCancel)
{
    // The length is explicit because the text contains zero bytes: 4 + 4 + 12 = 20. Without it the
    // array would end after the first 4.
    const QByteArray garbage("!PAK\x00\x00\x00\x04 not a model", 20);
    struct Case {
        const char* name;
        const QByteArray* bytes;
        const char* text;
    };
    for (const Case& c : {Case{"missing", nullptr, "Paper Bag Template file not found!"}, Case{"damaged", &garbage, "Paper Bag Template file could not be read!\n"}}) {
        SCOPED_TRACE(c.name);
        auto& prompts = ScriptedPrompts::Instance();
        // Cleared for each case, so that the message count of 1 refers to this dialog alone.
        prompts.Reset();
        prompts.AnswerMessage(ka::PromptButton::Ok);
        // Declared before the dialog, so it is destroyed after it, and the model returns to its
        // place even when an ASSERT leaves the test early.
        ReplacedModel replaced(QStringLiteral("Paper Bag.tpm"), c.bytes);
        PaperBag bag(document);
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Template File Error"));
        EXPECT_TRUE(prompts.Messages()[0].text.contains(QLatin1String(c.text)));
        EXPECT_TRUE(bag.cancelButton->isEnabled());
        EXPECT_FALSE(bag.addModelButton->isEnabled());
        EXPECT_FALSE(bag.widthSpinBox->isEnabled());
        EXPECT_FALSE(bag.option1Combo->isEnabled());
        // Disabled widgets still take values set from code, and accept() is called without its
        // button. The handlers themselves must therefore cope with having no model: nothing is
        // added and no second message appears.
        Enter(bag.widthSpinBox, 150.0);
        bag.fillSlider->setValue(10);
        bag.option1Combo->setCurrentIndex(2);
        bag.accept();
        EXPECT_TRUE(document->models.isEmpty());
        EXPECT_EQ(prompts.Messages().size(), 1);
    }
}

TEST_F(PaperBagTemplateTest, ModelWithoutMaterialsStartsFromAPlainOne)
{
    ka::Model model;
    ka::LoadSingleObject(ka::testing::Flexibles() + QStringLiteral("/Paper Bag.tpm"), model);
    model.materials.clear();
    const QString file = ka::testing::MakeTempFolder(QStringLiteral("bare")) + QStringLiteral("/bare.tpm");
    ka::SaveSingleObject(file, model);
    const QByteArray bytes = ka::testing::ReadFileBytes(file);
    ReplacedModel replaced(QStringLiteral("Paper Bag.tpm"), &bytes);
    PaperBag bag(document);
    ASSERT_TRUE(bag.TemplateReady());
    // Resizing before accepting takes the model without materials through the reshaping as well.
    Enter(bag.depthSpinBox, 120.0);
    bag.accept();
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(document->models[0].materials.size(), 1);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

TEST_F(PaperBagTemplateTest, Screenshot)
{
    PaperBag bag(document);
    bag.show();
    // Lets the pending show and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(bag, QStringLiteral("paper-bag.png"));
    EXPECT_TRUE(bag.isVisible());
    // The preview turned, on the bag standing open and lying flat.
    bag.m_preview->SetViewAngles(25.0f, 35.0f);
    // 100 is the bag standing open, 0 the bag lying flat.
    for (int fill : {100, 0}) {
        bag.fillSlider->setValue(fill);
        QCoreApplication::processEvents();
        ka::testing::KeepScreenshot(*bag.m_preview, QStringLiteral("paper-bag-preview-%1.png").arg(fill));
        // The bag is drawn in the middle of the preview, on its background.
        const QImage shot = bag.m_preview->grabFramebuffer();
        // A null image has no pixels to compare. Below, the pixel near the corner stands for the
        // background, and the centre has to differ from it.
        ASSERT_FALSE(shot.isNull());
        EXPECT_NE(shot.pixel(shot.width() / 2, shot.height() / 2), shot.pixel(2, 2));
    }
}

} // namespace
