#include "docks/TemplateDialogTable.h"
#include "document/Document.h"
#include "templates/SealedShrinkTemplate.h"
#include "view/TemplateFactory.h"

#include "support/TestModels.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <memory>

namespace {

TEST(SealedShrinkRegistration, TheDropKindOpensTheSealedShrinkTemplate)
{
    ka::RegisterTemplateDialogs();
    ASSERT_TRUE(ka::TemplateFactory::KindNames().contains(QStringLiteral("Sealed Shrink")));
    const ka::TemplateFactory::Creator creator = ka::TemplateFactory::Find(QStringLiteral("Sealed Shrink"));
    ASSERT_TRUE(creator);
    ka::TemplateDialogRequest request;
    request.document = QSharedPointer<ka::Document>::create(false);
    request.document->models.append(ka::testing::BoxModel(QVector3D(100, 50, 100), QVector3D(), Qt::red, Qt::white));
    // Without products (the library's double click) nothing opens.
    EXPECT_EQ(creator(request), nullptr);
    request.modelIndices = {0};
    std::unique_ptr<QDialog> dialog(creator(request));
    auto* sealed = qobject_cast<ka::SealedShrinkTemplate*>(dialog.get());
    ASSERT_TRUE(sealed);
    EXPECT_NEAR(sealed->Params().width, 176.78f, 0.01f);
}

} // namespace
