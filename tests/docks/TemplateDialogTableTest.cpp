#include "carton/editor/CartonTemplate.h"
#include "docks/TemplateDialogTable.h"
#include "document/Document.h"
#include "view/TemplateFactory.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QDirIterator>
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

// The texts the program shows: its forms' strings and its tr() literals, without accelerators.
QSet<QString> ProgramTexts()
{
    QSet<QString> texts;
    const auto keep = [&texts](QString text) {
        text.remove(QLatin1Char('&'));
        text = text.trimmed();
        while (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        texts.insert(text.trimmed());
    };
    const QRegularExpression formString(QStringLiteral("<string[^>]*>([^<]*)</string>"));
    const QRegularExpression literal(QStringLiteral("\\btr\\(\"((?:[^\"\\\\]|\\\\.)*)\""));
    QDirIterator files(ka::testing::SourceDir() + QStringLiteral("/app"), {QStringLiteral("*.ui"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        const bool form = file.fileName().endsWith(QLatin1String(".ui"));
        for (auto it = (form ? formString : literal).globalMatch(text); it.hasNext();) {
            QString found = it.next().captured(1);
            if (form)
                found.replace(QLatin1String("&amp;"), QLatin1String("&"))
                    .replace(QLatin1String("&lt;"), QLatin1String("<"))
                    .replace(QLatin1String("&gt;"), QLatin1String(">"))
                    .replace(QLatin1String("&quot;"), QLatin1String("\""));
            keep(found);
        }
    }
    return texts;
}

// The guide's template walks are its sentences that send the reader to the "Template Library".
// Every quoted name there is a kind the library opens (by a dialog, or dragged onto a pack) or a
// text the program shows (a dialog, a field, a button); every such kind is named there.
TEST(TemplateDialogTable, TheGuideNamesOnlyKindsTheLibraryOpens)
{
    ka::RegisterTemplateDialogs();
    // The library offers every kind but the three retired boxes, whose old files the dock deletes.
    const QSet<QString> retired{QStringLiteral("Box (Hinged)"), QStringLiteral("Box (Shipping)"),
                                QStringLiteral("Box (Flapped)")};
    QSet<QString> opened;
    for (const QString& kind : TemplateFactory::KindNames()) {
        EXPECT_EQ(bool(TemplateFactory::Find(kind)), !retired.contains(kind)) << kind.toStdString();
        if (TemplateFactory::Find(kind))
            opened.insert(kind);
    }
    ASSERT_EQ(opened.size(), 27);

    QFile file(ka::testing::SourceDir() + QStringLiteral("/docs/guide.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll());
    const QRegularExpression items(QStringLiteral("\\n\\s*\\n|\\n(?=\\s*(?:- |\\d+\\. ))"));
    const QRegularExpression sentences(QStringLiteral("(?<=[.;])\\s+(?=[A-Z(\"])"));
    const QRegularExpression quoted(QStringLiteral("\"([^\"]+)\""));
    const QString library = QStringLiteral("\"Template Library\"");
    QStringList walks;
    QSet<QString> named;
    for (const QString& item : guide.split(items)) {
        for (const QString& sentence : item.simplified().split(sentences)) {
            if (!sentence.contains(library))
                continue;
            walks << sentence;
            for (auto it = quoted.globalMatch(sentence); it.hasNext();)
                named.insert(it.next().captured(1));
        }
    }
    ASSERT_GE(walks.size(), 10) << "the guide's template walks";

    const QSet<QString> texts = ProgramTexts();
    ASSERT_TRUE(texts.contains(QStringLiteral("Add Model to Scene"))) << "the program's texts are read";
    QSet<QString> kindsNamed;
    for (const QString& name : named) {
        if (TemplateFactory::KindNames().contains(name)) {
            kindsNamed.insert(name);
            EXPECT_TRUE(opened.contains(name)) << "the guide names " << name.toStdString()
                                               << ", which the library does not open";
        } else {
            EXPECT_TRUE(texts.contains(name)) << "the guide names \"" << name.toStdString()
                                              << "\" by the template library: no template and no text of Zuno";
        }
    }
    for (const QString& kind : opened)
        EXPECT_TRUE(kindsNamed.contains(kind)) << "the guide's templates lack " << kind.toStdString();
}

} // namespace
