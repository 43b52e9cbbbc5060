// The user's way to the bump displacement dialog: the template kind dragged from the library onto
// the render view over a selected model with a height-map bump opens the real dialog, which
// displaces and saves one undo step.

#include "common/AppGlobals.h"
#include "docks/TemplateDialogTable.h"
#include "document/Document.h"
#include "templates/DisplacementTemplate.h"
#include "templates/displacement/DisplacementTargets.h"
#include "view/RenderView.h"
#include "view/TemplateFactory.h"

#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QUndoStack>

#include <memory>

namespace {

QImage Square()
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter(&image).fillRect(QRect(64, 64, 128, 128), Qt::white);
    return image;
}

void GiveHeightBump(ka::Model& model)
{
    ka::Material::ColourSource bump = model.materials[0].Source(ka::Material::Bump);
    bump.SetTexture(Square(), 2);
    bump.textureenabled = true;
    bump.SetHeightmapScale(1.0f);
    model.materials[0].SetSource(ka::Material::Bump, bump);
}

TEST(DisplacementRegistration, TheDropOnASelectedModelOpensTheDialogThatSaves)
{
    ka::RegisterTemplateDialogs();
    const ka::TemplateFactory::Creator creator = ka::TemplateFactory::Find(QStringLiteral("Bump Displacement"));
    ASSERT_TRUE(creator);
    ka::TemplateDialogRequest request;
    request.document = QSharedPointer<ka::Document>::create(false);
    EXPECT_EQ(creator(request), nullptr) << "no targets: nothing opens";

    const QSharedPointer<ka::Document> document = QSharedPointer<ka::Document>::create(false);
    ka::Model ring = ka::testing::TorusModel(QStringLiteral("Ring"), 48, 24);
    GiveHeightBump(ring);
    int index = -1;
    document->AddModel(ring, &index);
    document->SetSelection({uint(document->models[index].Id())}, {});
    ka::AppGlobals::UndoStack()->clear();
    const QVector<ka::Mesh> before = document->models[index].meshes;

    ka::RenderView view(document, 0, nullptr);
    view.resize(320, 240);
    view.show();
    QApplication::processEvents();
    bool seen = false;
    // The dialog runs modally: once it is up, preview and save through its own buttons.
    QTimer::singleShot(0, [&seen] {
        auto* dialog = qobject_cast<ka::DisplacementTemplate*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        dialog->updatePreviewButton->click();
        dialog->saveModelButton->click();
    });
    view.DropAction(ka::RenderView::DropKind(QStringLiteral("Bump Displacement")), QString(), QPointF(),
                    QByteArray(), -1);
    EXPECT_TRUE(seen);
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    ASSERT_EQ(stack->count(), 1);
    EXPECT_EQ(stack->command(0)->text(), QStringLiteral("Displace Model"));
    EXPECT_GT(stack->command(0)->childCount(), 0);
    bool changed = false;
    for (int m = 0; m < before.size(); ++m)
        changed |= document->models[index].meshes[m].facesHD.FaceCount() > 0;
    EXPECT_TRUE(changed);
    stack->undo();
    for (int m = 0; m < before.size(); ++m)
        EXPECT_EQ(document->models[index].meshes[m], before[m]) << m;
    stack->clear();
}

} // namespace
