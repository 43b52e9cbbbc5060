#include "carton/editor/CartonTemplate.h"
#include "docks/TemplateDialogTable.h"
#include "document/Document.h"
#include "view/TemplateFactory.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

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

TEST(TemplateDialogTable, TheGuideNamesOnlyKindsTheLibraryOpens)
{
    ka::RegisterTemplateDialogs();
    // The library offers every kind but the three retired boxes, whose old files the dock deletes.
    const QSet<QString> retired{QStringLiteral("Box (Hinged)"), QStringLiteral("Box (Shipping)"),
                                QStringLiteral("Box (Flapped)")};
    for (const QString& kind : TemplateFactory::KindNames())
        EXPECT_EQ(bool(TemplateFactory::Find(kind)), !retired.contains(kind)) << kind.toStdString();

    QFile file(ka::testing::SourceDir() + QStringLiteral("/docs/guide.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll());
    const QRegularExpression quoted(QStringLiteral("\"([^\"\n]+)\""));
    QSet<QString> named;
    for (auto it = quoted.globalMatch(guide); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (TemplateFactory::KindNames().contains(name))
            named.insert(name);
    }
    EXPECT_GE(named.size(), 20) << "the guide's template walks";
    for (const QString& name : named)
        EXPECT_TRUE(bool(TemplateFactory::Find(name))) << "the guide names " << name.toStdString();
}

} // namespace
