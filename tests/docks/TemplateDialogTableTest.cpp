#include "carton/editor/CartonTemplate.h"
#include "docks/TemplateDialogTable.h"
#include "document/Document.h"
#include "view/TemplateFactory.h"

#include <gtest/gtest.h>

#include <QDialog>

#include <memory>

namespace {

using ka::TemplateFactory;

TEST(TemplateDialogTable, CartonFoldUpOpensTheCartonTemplateAsKindTwenty)
{
    ka::RegisterTemplateDialogs();
    ASSERT_EQ(TemplateFactory::KindNames().indexOf(QStringLiteral("Carton Fold Up")), 20);
    const TemplateFactory::Creator creator = TemplateFactory::Find(TemplateFactory::KindNames().at(20));
    ASSERT_TRUE(bool(creator));
    ka::TemplateDialogRequest request;
    request.document = QSharedPointer<ka::Document>::create(false);
    std::unique_ptr<QDialog> dialog(creator(request));
    auto* carton = qobject_cast<ka::CartonTemplate*>(dialog.get());
    ASSERT_NE(carton, nullptr);
    EXPECT_EQ(carton->windowTitle(), QStringLiteral("Carton Template"));
}

TEST(TemplateDialogTable, FlatBottomBagOpensByKindTwentyNine)
{
    ka::RegisterTemplateDialogs();
    ASSERT_EQ(TemplateFactory::KindNames().indexOf(QStringLiteral("Flat Bottom Bag")), 29);
    EXPECT_TRUE(bool(TemplateFactory::Find(TemplateFactory::KindNames().at(29))));
}

TEST(TemplateDialogTable, PaperBagOpensByItsName)
{
    ka::RegisterTemplateDialogs();
    EXPECT_TRUE(TemplateFactory::KindNames().contains(QStringLiteral("Paper Bag")));
    EXPECT_TRUE(bool(TemplateFactory::Find(QStringLiteral("Paper Bag"))));
}

} // namespace
