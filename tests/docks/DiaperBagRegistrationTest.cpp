#include "docks/TemplateDialogTable.h"
#include "view/TemplateFactory.h"

#include <gtest/gtest.h>

namespace {

TEST(DiaperBagRegistration, TheListedKindHasItsDialog)
{
    ka::RegisterTemplateDialogs();
    ASSERT_TRUE(ka::TemplateFactory::KindNames().contains(QStringLiteral("Diaper Bag")));
    EXPECT_TRUE(bool(ka::TemplateFactory::Find(QStringLiteral("Diaper Bag"))));
}

} // namespace
