#include "templates/DiaperBagTemplate.h"

#include "document/Document.h"
#include "model/Label.h"
#include "model/Material.h"
#include "model/ModelMetaData.h"
#include "model/SingleObjectFile.h"
#include "templates/BagTemplateInfo.h"
#include "view/MatPreview.h"
#include "view/TemplateFactory.h"

#include "templates/BagDialogFixtures.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>
#include <functional>

namespace {

using ka::testing::ClosedWhenWelded;
using ka::testing::Enter;
using ka::testing::ExpectValues;
using ka::testing::Flexibles;
using ka::testing::ReadLayoutLines;
using ka::testing::ScriptedPrompts;

class Diaper : public ka::DiaperBagTemplate
{
public:
    explicit Diaper(const QSharedPointer<ka::Document>& document) : DiaperBagTemplate(document, 0, QByteArray()) {}
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_height;
    using TemplateBase::m_model;
    using TemplateBase::m_preview;
    using TemplateBase::m_sideDepth;
    using TemplateBase::m_templateMissing;
    using TemplateBase::m_unfoldedHeightAddition;
    using TemplateBase::m_width;
};

class DiaperBagTemplateTest : public ka::testing::BagDialogTest
{
};

QString TemplateFile()
{
    return Flexibles() + QStringLiteral("/Diaper Bag.tpm");
}

QVector<double> Doubles(const QVector<float>& values)
{
    QVector<double> out;
    for (float v : values)
        out.append(double(v));
    return out;
}

/// Puts another file in place of the template model for the life of the object.
class SwappedTemplate
{
public:
    explicit SwappedTemplate(const std::function<void(const QString&)>& write)
    {
        EXPECT_TRUE(QFile::rename(TemplateFile(), TemplateFile() + QStringLiteral(".away")));
        if (write)
            write(TemplateFile());
    }
    ~SwappedTemplate()
    {
        QFile::remove(TemplateFile());
        EXPECT_TRUE(QFile::rename(TemplateFile() + QStringLiteral(".away"), TemplateFile()));
    }
};

/// The full pack at the dialog's sizes in both states, sound, closed, and its artwork where the
/// sheet's panels put it: points on each face of the full pack carry the texture coordinates of
/// their place on the w + d by 2h + 2d sheet (top edge at v = 1).
void ExpectPackOnSheet(const Diaper& bag)
{
    const float w = bag.m_width, h = bag.m_height, d = bag.m_sideDepth;
    for (const ka::AABoundingBox* box : {&bag.m_emptyBounds, &bag.m_filledBounds}) {
        EXPECT_NEAR(box->maxima.x() - box->minima.x(), w, 0.5);
        EXPECT_NEAR(box->maxima.y() - box->minima.y(), h, 0.5);
        EXPECT_NEAR(box->maxima.z() - box->minima.z(), d, 0.5);
    }
    const ka::Model& model = *bag.m_model;
    ASSERT_EQ(model.meshes.size(), 1);
    ASSERT_EQ(model.animMeshes.size(), 1);
    EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(model.meshes[0]));
    EXPECT_TRUE(ka::testing::FiniteWithUnitUVs(model.animMeshes[0]));
    EXPECT_TRUE(ClosedWhenWelded(model.meshes[0]));
    EXPECT_TRUE(ClosedWhenWelded(model.animMeshes[0]));

    struct Spot {
        const char* face;
        QVector3D at;
        QPointF sheet;
    };
    const float W = w + d, H = 2.0f * (h + d);
    const Spot spots[] = {
        {"front", {0, 0, d / 2}, {d / 2 + w / 2, d / 2 + h / 2}},
        {"back", {0, 0, -d / 2}, {d / 2 + w / 2, 1.5 * d + 1.5 * h}},
        {"bottom", {0, -h / 2, 0}, {d / 2 + w / 2, d + h}},
        {"top, front half", {0, h / 2, d / 4}, {d / 2 + w / 2, d / 4}},
        {"top, back half", {0, h / 2, -d / 4}, {d / 2 + w / 2, H - d / 4}},
        {"left end, front flap", {-w / 2, 0, d / 4}, {d / 4, d / 2 + h / 2}},
        {"right end, back flap", {w / 2, 0, -d / 4}, {d / 2 + w + d / 4, 1.5 * d + 1.5 * h}},
    };
    const ka::Mesh& full = model.animMeshes[0];
    const QVector3D centre = (bag.m_filledBounds.minima + bag.m_filledBounds.maxima) / 2.0f;
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.face);
        int found = -1;
        for (int i = 0; i < full.vertices.size() && found < 0; ++i)
            found = (full.vertices[i] - centre - spot.at).length() < 0.01f ? i : -1;
        ASSERT_GE(found, 0);
        const QVector3D uv = full.textureCoords[0][found];
        EXPECT_NEAR(uv.x(), spot.sheet.x() / W, 1e-4);
        EXPECT_NEAR(uv.y(), 1.0 - spot.sheet.y() / H, 1e-4);
    }
}

TEST_F(DiaperBagTemplateTest, SheetFollowsEverySize)
{
    ScriptedPrompts::Instance().Reset();
    Diaper bag(document);
    EXPECT_TRUE(bag.tabWidget->isHidden());
    EXPECT_EQ(bag.templateNameLabel->text(), QStringLiteral("Diaper Bag Template"));

    struct Case {
        const char* what;
        ka::DoubleSpinBox* box;
        double value;
        float a;
        QRectF web;
        QVector<double> across, along;
    };
    const Case cases[] = {
        {"defaults", nullptr, 0.0, 365.0f, {0, 0, 265, 570}, {40, 225}, {40, 245, 325, 530}},
        {"height 300", bag.heightSpinBox, 300.0, 460.0f, {0, 0, 265, 760}, {40, 225}, {40, 340, 420, 720}},
        {"depth 100", bag.depthSpinBox, 100.0, 405.0f, {0, 0, 285, 610}, {50, 235}, {50, 255, 355, 560}},
        {"width 150", bag.widthSpinBox, 150.0, 365.0f, {0, 0, 230, 570}, {40, 190}, {40, 245, 325, 530}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        bag.resetButton->click();
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        if (c.box)
            Enter(c.box, c.value);
        EXPECT_FLOAT_EQ(bag.m_unfoldedHeightAddition, c.a);
        const ka::testing::LayoutLines lines = ReadLayoutLines(bag.LayoutScene());
        EXPECT_EQ(lines.web, c.web);
        ExpectValues(lines.vertical, c.across);
        ExpectValues(lines.horizontal, c.along);
        ExpectValues(Doubles(bag.AcrossLines()), c.across);
        ExpectValues(Doubles(bag.AlongLines()), c.along);
        ExpectPackOnSheet(bag);
    }

    // A size that is already held changes nothing: no scaling, no new layout.
    const QList<QGraphicsItem*> items = bag.LayoutScene()->items();
    const QVector<QVector3D> vertices = bag.m_model->meshes[0].vertices;
    ASSERT_TRUE(QMetaObject::invokeMethod(&bag, "on_widthSpinBox_valueChanged", Q_ARG(double, 150.0)));
    ASSERT_TRUE(QMetaObject::invokeMethod(&bag, "on_depthSpinBox_valueChanged", Q_ARG(double, 80.0)));
    EXPECT_EQ(bag.LayoutScene()->items(), items);
    EXPECT_EQ(bag.m_model->meshes[0].vertices, vertices);
    EXPECT_TRUE(ScriptedPrompts::Instance().Messages().isEmpty());
}

TEST_F(DiaperBagTemplateTest, TemplateIsListedAsItsKind)
{
    ka::ModelMetaData meta;
    ASSERT_TRUE(ka::LoadMetaData(TemplateFile(), meta));
    EXPECT_EQ(meta.name, QStringLiteral("Diaper Bag"));
    EXPECT_TRUE(ka::TemplateFactory::KindNames().contains(meta.name));
    EXPECT_EQ(meta.modelType, ka::ModelMetaData::Flexible);

    // The file holds the pack at its stored size: 190 wide, 191 high, 80 deep.
    ka::Model model;
    ka::LoadSingleObject(TemplateFile(), model);
    ASSERT_EQ(model.animMeshes.size(), 1);
    ASSERT_FALSE(model.materials.isEmpty());
    model.metadata.interpolation = 1.0f;
    const ka::AABoundingBox box = model.BoundingBox();
    EXPECT_NEAR(box.maxima.x() - box.minima.x(), 190.0, 1e-3);
    EXPECT_NEAR(box.maxima.y() - box.minima.y(), 191.0, 1e-3);
    EXPECT_NEAR(box.maxima.z() - box.minima.z(), 80.0, 1e-3);

    // Faces turned outwards in both states: the enclosed volume is positive and close to the
    // box's (the rounded edges and the slack film take a little).
    for (const ka::Mesh* mesh : {&model.meshes[0], &model.animMeshes[0]}) {
        double volume = 0.0;
        for (int f = 0; f < mesh->faces.FaceCount(); ++f) {
            const uint* face = mesh->faces.Face(f);
            volume += double(QVector3D::dotProduct(
                          mesh->vertices[int(face[0])],
                          QVector3D::crossProduct(mesh->vertices[int(face[1])], mesh->vertices[int(face[2])]))) /
                      6.0;
        }
        EXPECT_GT(volume, 0.9 * 190 * 191 * 80);
        EXPECT_LT(volume, 190.0 * 191 * 80);
    }
}

TEST_F(DiaperBagTemplateTest, DataFilesRoundTripAndSizeTheModel)
{
    auto& prompts = ScriptedPrompts::Instance();
    prompts.Reset();
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("dbd"));
    const QString path = folder + QStringLiteral("/Pack.dbd");
    Diaper bag(document);
    Enter(bag.widthSpinBox, 150.0);
    Enter(bag.heightSpinBox, 250.0);
    Enter(bag.depthSpinBox, 90.0);
    prompts.AnswerFiles({path});
    bag.saveButton->click();
    ASSERT_TRUE(QFileInfo::exists(path));
    ASSERT_EQ(prompts.FileRequests().size(), 1);
    EXPECT_EQ(prompts.FileRequests()[0].caption, QStringLiteral("Save Diaper Bag Data"));
    EXPECT_EQ(prompts.FileRequests()[0].filter, QStringLiteral("Diaper Bag Data Files (*.dbd)"));
    ka::BagTemplateWriter stored;
    ka::LoadSingleObject(path, stored);
    EXPECT_EQ(stored.data.m_width, 150.0f);
    EXPECT_EQ(stored.data.m_height, 250.0f);
    EXPECT_EQ(stored.data.m_sideDepth, 90.0f);
    EXPECT_EQ(stored.data.m_unfoldedHeightAddition, 430.0f);

    ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
    bag.resetButton->click();
    ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
    EXPECT_EQ(bag.m_width, 185.0f);
    ExpectPackOnSheet(bag);
    // The pack read afresh by the load is brought to the loaded sizes.
    prompts.AnswerFiles({path});
    bag.loadButton->click();
    EXPECT_EQ(prompts.FileRequests().last().caption, QStringLiteral("Load Diaper Bag Data"));
    EXPECT_TRUE(prompts.Messages().isEmpty());
    EXPECT_DOUBLE_EQ(bag.widthSpinBox->value(), 150.0);
    EXPECT_DOUBLE_EQ(bag.heightSpinBox->value(), 250.0);
    EXPECT_DOUBLE_EQ(bag.depthSpinBox->value(), 90.0);
    EXPECT_EQ(ReadLayoutLines(bag.LayoutScene()).web, QRectF(0, 0, 240, 680));
    ExpectPackOnSheet(bag);

    // A record of another kind is refused; the pack goes back to the defaults, model and all.
    ka::BagTemplateWriter foreign;
    foreign.SetData(stored.data);
    foreign.data.m_templateType = 2;
    foreign.data.m_templateFile = QStringLiteral("Pillow.tpm");
    const QString other = folder + QStringLiteral("/Pillow.dbd");
    ka::SaveSingleObject(other, foreign);
    prompts.AnswerFiles({other});
    prompts.AnswerMessage(ka::PromptButton::Ok);
    bag.loadButton->click();
    ASSERT_EQ(prompts.Messages().size(), 1);
    EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Load Bag Data Failed"));
    EXPECT_EQ(bag.m_width, 185.0f);
    EXPECT_DOUBLE_EQ(bag.widthSpinBox->value(), 185.0);
    EXPECT_FALSE(bag.m_templateMissing);
    ExpectPackOnSheet(bag);
}

TEST_F(DiaperBagTemplateTest, AcceptAddsModelAndLabelInOneStep)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    {
        Diaper bag(document);
        bag.accept();
    }
    ASSERT_EQ(document->models.size(), 1);
    EXPECT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->text(0), QStringLiteral("Add Template"));
    const auto check = [this] {
        const ka::Model& added = document->models[0];
        EXPECT_EQ(added.metadata.name, QStringLiteral("Diaper Bag"));
        ASSERT_EQ(added.labels.size(), 1);
        const ka::Label& label = added.labels[0];
        EXPECT_EQ(label.name, QStringLiteral("Base Artwork"));
        EXPECT_EQ(label.width, 265.0f);
        EXPECT_EQ(label.height, 570.0f);
        EXPECT_EQ(label.gapJumpingDistance, 10.0f);
        ExpectValues(Doubles(label.horizGuides), {40, 245, 325, 530});
        ExpectValues(Doubles(label.vertGuides), {40, 225});
        EXPECT_TRUE(label.cartonGuides.isEmpty());
        EXPECT_TRUE(label.shrinkGuides.isEmpty());
        EXPECT_EQ(label.artLayoutDetails.templateWidth, 185.0f);
        EXPECT_EQ(label.artLayoutDetails.templateHeight, 205.0f);
        EXPECT_EQ(label.artLayoutDetails.templateDepth, 80.0f);
        ASSERT_FALSE(added.materials.isEmpty());
        EXPECT_EQ(added.materials[0].Template(), ka::Material::Plastic);
        EXPECT_FLOAT_EQ(added.materials[0].Source(ka::Material::Refraction).value, 0.333f);
    };
    check();
    stack->undo();
    EXPECT_TRUE(document->models.isEmpty());
    stack->redo();
    ASSERT_EQ(document->models.size(), 1);
    check();
}

TEST_F(DiaperBagTemplateTest, ModelWithoutMaterialsStillAdds)
{
    ka::Model bare;
    ka::LoadSingleObject(TemplateFile(), bare);
    bare.materials.clear();
    SwappedTemplate swap([&](const QString& path) { ka::SaveSingleObject(path, bare); });
    Diaper bag(document);
    EXPECT_FALSE(bag.m_templateMissing);
    bag.accept();
    ASSERT_EQ(document->models.size(), 1);
    ASSERT_EQ(document->models[0].materials.size(), 1);
    EXPECT_EQ(document->models[0].materials[0].Template(), ka::Material::Plastic);
}

TEST_F(DiaperBagTemplateTest, MissingOrDamagedModelLeavesOnlyCancel)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> write;
        bool detail;
    };
    const Case cases[] = {
        {"missing", {}, false},
        {"damaged",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("!PAK not a model at all");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& prompts = ScriptedPrompts::Instance();
        prompts.Reset();
        SwappedTemplate swap(c.write);
        prompts.AnswerMessage(ka::PromptButton::Ok);
        Diaper bag(document);
        ASSERT_EQ(prompts.Messages().size(), 1);
        EXPECT_EQ(prompts.Messages()[0].title, QStringLiteral("Template File Error"));
        const QString text = prompts.Messages()[0].text;
        EXPECT_TRUE(text.startsWith(c.detail ? QStringLiteral("Diaper Bag Template file could not be read!\n")
                                             : QStringLiteral("Diaper Bag Template file not found!")))
            << text.toStdString();
        EXPECT_EQ(text.contains(QLatin1Char('\n')), c.detail) << text.toStdString();
        EXPECT_TRUE(bag.cancelButton->isEnabled());
        for (QWidget* w : {static_cast<QWidget*>(bag.addModelButton), static_cast<QWidget*>(bag.widthSpinBox),
                           static_cast<QWidget*>(bag.resetButton), static_cast<QWidget*>(bag.loadButton),
                           static_cast<QWidget*>(bag.saveButton)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        Enter(bag.widthSpinBox, 150.0);
        ka::testing::ScriptedPrompts::Instance().AnswerMessage(ka::PromptButton::Yes);
        bag.resetButton->click();
        ka::testing::ScriptedPrompts::Instance().ForgetLast(QStringLiteral("Reset To Defaults"));
        bag.saveButton->click();
        bag.accept();
        EXPECT_TRUE(document->models.isEmpty());
        EXPECT_EQ(ka::AppGlobals::UndoStack()->count(), 0);
        EXPECT_EQ(prompts.Messages().size(), 1);
    }
}

TEST_F(DiaperBagTemplateTest, Screenshot)
{
    Diaper bag(document);
    bag.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(bag, QStringLiteral("diaper-bag.png"));
    EXPECT_TRUE(bag.isVisible());
    // The pack turned, to see its top, one end and the rounded edges.
    ASSERT_NE(bag.m_preview, nullptr);
    bag.m_preview->SetViewAngles(25.0f, 35.0f);
    bag.m_preview->update();
    QCoreApplication::processEvents();
    ka::testing::KeepScreenshot(bag, QStringLiteral("diaper-bag-turned.png"));
}

} // namespace
