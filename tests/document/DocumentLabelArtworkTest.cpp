#include "document/Document.h"

#include <gtest/gtest.h>

#include <QSharedPointer>

namespace ka::testing {
namespace {

TEST(DocumentLabelArtwork, ClearLabelArtworkFileEmptiesOneSideOfThatLabelOnly)
{
    auto document = QSharedPointer<Document>::create(false);
    Model model;
    Label a("A", 8, 100, 50);
    Label b("B", 8, 100, 50);
    for (Label* label : {&a, &b}) {
        label->frontAIFile = {1, 2, 3};
        label->backAIFile = {4, 5};
    }
    model.labels = {a, b};
    document->models.append(model);
    const uint idA = document->models[0].labels[0].id;
    const uint idB = document->models[0].labels[1].id;

    document->ClearLabelArtworkFile(idA, true);
    EXPECT_TRUE(document->LabelById(idA)->frontAIFile.isEmpty());
    EXPECT_EQ(document->LabelById(idA)->backAIFile.size(), 2);
    document->ClearLabelArtworkFile(idA, false);
    EXPECT_TRUE(document->LabelById(idA)->backAIFile.isEmpty());
    EXPECT_EQ(document->LabelById(idB)->frontAIFile.size(), 3) << "the other label keeps its bytes";
    EXPECT_EQ(document->LabelById(idB)->backAIFile.size(), 2);

    document->ClearLabelArtworkFile(idA + idB + 1000, true);
    EXPECT_EQ(document->LabelById(idB)->frontAIFile.size(), 3) << "an unknown id changes nothing";
}

} // namespace
} // namespace ka::testing
