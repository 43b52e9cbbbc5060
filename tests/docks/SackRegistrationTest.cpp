#include "docks/TemplateDialogTable.h"
#include "view/TemplateFactory.h"

#include <gtest/gtest.h>

namespace {

TEST(SackRegistration, TheMultiWallBagKindHasItsDialog)
{
    ka::RegisterTemplateDialogs();
    ASSERT_TRUE(ka::TemplateFactory::KindNames().contains(QStringLiteral("Multi Wall Bag")));
    EXPECT_TRUE(bool(ka::TemplateFactory::Find(QStringLiteral("Multi Wall Bag"))));
}

} // namespace
