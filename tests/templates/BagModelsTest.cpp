/*
 * Exercises the bag template logic without any dialog, from choosing a model file to the finished
 * model and label in a document. A small subclass opens the protected fields, so a test sets them
 * directly and then calls the step it is after. Shaping loads the model and fits it to the typed
 * size, and drawing the artwork, placing the zipper and building the document model all work on
 * that result, so it comes first. Expected sizes are computed from the same fields the template
 * uses. The builder tests share the application's one undo stack and clear it so that no step
 * leaks from one into another.
 */
#include "common/AppGlobals.h"
#include "document/Document.h"
#include "model/Material.h"
#include "model/Model.h"
#include "model/LabelMeshes.h"
#include "model/NodeModifier.h"
#include "model/SingleObjectFile.h"
#include "templates/BagTemplateInfo.h"
#include "templates/TemplateBase.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QUndoStack>

#include <cmath>
#include <functional>

namespace {

/// A bag dialog without a dialog: Initialise shapes the bag, RelayoutArtwork lays its artwork out.
class BagTemplate : public ka::TemplateBase
{
public:
    // The kind must be set before SetBagDefaults, which picks the sizes by it, and the original
    // width and depth are copied only afterwards so that they hold that kind's values.
    explicit BagTemplate(int kind)
        : TemplateBase(QSharedPointer<ka::Document>::create(false))
    {
        m_templateType = kind;
        m_templateFolder = (ka::testing::BinaryDir() + QStringLiteral("/generated/Templates/Flexibles"));
        SetBagDefaults();
        m_origWidth = m_width;
        m_origDepth = m_sideDepth;
    }
    void Initialise() override
    {
        ++initialised;
        ShapeBagMesh();
    }
    // There are no controls to create or reset here, because the tests write the fields
    // themselves.
    void CreateLayout() override {}
    void ReCreateLayout() override {}
    void Reset() override {}
    void RelayoutArtwork() override { LayoutBagArtwork(m_artLayout); }

    // Stays 0 through construction, so a test can tell whether a file selection reshaped the bag.
    int initialised = 0;

    using TemplateBase::m_artLayout;
    using TemplateBase::m_artLayoutDirection;
    using TemplateBase::m_artLayoutOffset;
    using TemplateBase::m_bottomSealHeight;
    using TemplateBase::m_cranulationsActive;
    using TemplateBase::m_document;
    using TemplateBase::m_dSealsActive;
    using TemplateBase::m_editModelIndex;
    using TemplateBase::m_emptyBounds;
    using TemplateBase::m_filledBounds;
    using TemplateBase::m_flatHeight;
    using TemplateBase::m_flatMeshName;
    using TemplateBase::m_hasRearSeam;
    using TemplateBase::m_height;
    using TemplateBase::m_keepParameters;
    using TemplateBase::m_layoutMaterial;
    using TemplateBase::m_leftSealWidth;
    using TemplateBase::m_lockActive;
    using TemplateBase::m_lockHeight;
    using TemplateBase::m_lockPos;
    using TemplateBase::m_lockType;
    using TemplateBase::m_mainPanelSpacer;
    using TemplateBase::m_model;
    using TemplateBase::m_origHeight;
    using TemplateBase::m_pegHeight;
    using TemplateBase::m_pegHoleActive;
    using TemplateBase::m_pegPos;
    using TemplateBase::m_pegShape;
    using TemplateBase::m_pegWidth;
    using TemplateBase::m_rearSealType;
    using TemplateBase::m_rearSealWidth;
    using TemplateBase::m_rightSealWidth;
    using TemplateBase::m_sideDepth;
    using TemplateBase::m_uvReferencePositions;
    using TemplateBase::m_sidePanelDepth;
    using TemplateBase::m_sidePanelOffset;
    using TemplateBase::m_sidePanelSpacer;
    using TemplateBase::m_tearNotchHeight;
    using TemplateBase::m_tearNotchLocation;
    using TemplateBase::m_tearNotchPosition;
    using TemplateBase::m_tearNotchShape;
    using TemplateBase::m_tearNotchWidth;
    using TemplateBase::m_tearNotchesActive;
    using TemplateBase::m_templateFile;
    using TemplateBase::m_templateType;
    using TemplateBase::m_topSealHeight;
    using TemplateBase::m_unfoldedHeightAddition;
    using TemplateBase::m_width;
    using TemplateBase::m_zipperFace;
    using TemplateBase::m_b0;
    using TemplateBase::m_b1;
    using TemplateBase::m_b2;
};

const QString& TemplatesFolder()
{
    static const QString folder = (ka::testing::BinaryDir() + QStringLiteral("/generated/Templates/Flexibles"));
    return folder;
}

// Gives the path below the templates folder, with its leading slash. Kind 8 has no case of its own
// and is served by the default, as is any number not listed.
QString DefaultFile(int kind)
{
    switch (kind) {
    case 1:
        return "/Stand Up Pouch.tpm";
    case 2:
        return "/Pillow.tpm";
    case 3:
        return "/Gusseted Bag.tpm";
    case 4:
        return "/Quatro Gusseted Bag.tpm";
    case 5:
        return "/Sachet.tpm";
    default:
        return "/Flat Bottom Bag.tpm";
    }
}

// Puts the kind's default file back before shaping, so a file chosen earlier is lost. It uses the
// current field values and can be called again after a size has changed.
void Shape(BagTemplate& t)
{
    t.m_templateFile = TemplatesFolder() + DefaultFile(t.m_templateType);
    t.ShapeBagMesh();
}

float Size(const ka::AABoundingBox& box, int axis)
{
    return box.maxima[axis] - box.minima[axis];
}

// Infinite coordinates count as well as NaN, and the empty and filled states are both searched. A
// division by an empty extent while scaling would show up here.
bool AnyNaN(const ka::Model& model)
{
    for (const QVector<ka::Mesh>* list : {&model.meshes, &model.animMeshes}) {
        for (const ka::Mesh& mesh : *list) {
            for (const QVector3D& v : mesh.vertices) {
                if (!std::isfinite(v.x()) || !std::isfinite(v.y()) || !std::isfinite(v.z()))
                    return true;
            }
        }
    }
    return false;
}

// Returns a null picture when the channel holds no texture. The tests read channel 2 as the seal
// relief and channel 4 as the cut-outs.
QImage ChannelPicture(const ka::Material& material, int channel)
{
    const ka::Material::ColourSource& source = material.Source(channel);
    return source.texturevector.isEmpty() ? QImage() : source.texturevector[0];
}

// Truncates to whole pixels and clamps to the picture, so x = 1024 in a 1024 wide picture reads
// column 1023. The picture must not be null, since the clamping range would then be empty.
int Grey(const QImage& image, double x, double y)
{
    return qGray(image.pixel(std::clamp(int(x), 0, image.width() - 1), std::clamp(int(y), 0, image.height() - 1)));
}

TEST(BagTemplateFiles, SelectTemplateFileByKindAndVariant)
{
    BagTemplate pillow(2);
    // The variant number is not the number in the file name: 7 leads to Pillow 03. Selecting also
    // sets the side depth and shapes the bag, which is why a model exists without a call to Shape.
    pillow.SelectTemplateFile(7, false);
    EXPECT_EQ(pillow.m_templateFile, TemplatesFolder() + "/Pillow 03.var");
    EXPECT_FLOAT_EQ(pillow.m_sideDepth, 41.5f);
    EXPECT_EQ(pillow.initialised, 1);
    ASSERT_NE(pillow.m_model, nullptr);
    EXPECT_EQ(pillow.m_model->meshes[0].name, QStringLiteral("NewFlat"));

    BagTemplate flatBottom(8);
    const QString before = flatBottom.m_templateFile;
    const float height = flatBottom.m_origHeight;
    // A combination the flat-bottom bag does not have must change nothing: file, height and the
    // count of initialisations stay as they were.
    flatBottom.SelectTemplateFile(3, true);
    EXPECT_EQ(flatBottom.m_templateFile, before);
    EXPECT_EQ(flatBottom.m_origHeight, height);
    EXPECT_EQ(flatBottom.initialised, 0);
    flatBottom.SelectTemplateFile(1, false);
    EXPECT_EQ(flatBottom.m_templateFile, TemplatesFolder() + "/Flat Bottom Bag 01.var");
    EXPECT_FLOAT_EQ(flatBottom.m_origHeight, 322.0f);

    BagTemplate pouch(1);
    pouch.SelectTemplateFile(1, true);
    EXPECT_EQ(pouch.m_templateFile, TemplatesFolder() + "/Stand Up Pouch 04.var");
    // The flat mesh is named differently from file to file, so the name has to follow the
    // selection; the plain Stand Up Pouch.tpm uses Plane001 instead.
    EXPECT_EQ(pouch.m_flatMeshName, QStringLiteral("Flat Model"));
}

TEST(BagTemplateFiles, DefaultsFollowTheKindTable)
{
    struct Row {
        int kind;
        float width, height, top, bottom, right, left, depth, unfolded;
    };
    // Columns follow Row. A right seal of -1 means that neither side seal is compared for that
    // kind.
    const Row rows[] = {
        {1, 140, 165, 10, 5, 10, 10, 0, 225}, {2, 140, 200, 14, 14, -1, -1, 0, 0},
        {3, 100, 150, 10, 10, -1, -1, 50, 0}, {4, 100, 150, 10, 10, 5, 5, 50, 0},
        {5, 100, 120, 5, 5, 5, 5, 0, 0},      {8, 165, 310, 42, 0, 0, 0, 97, 25.4f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        BagTemplate t(row.kind);
        EXPECT_FLOAT_EQ(t.m_width, row.width);
        EXPECT_FLOAT_EQ(t.m_height, row.height);
        EXPECT_FLOAT_EQ(t.m_topSealHeight, row.top);
        EXPECT_FLOAT_EQ(t.m_bottomSealHeight, row.bottom);
        if (row.right >= 0) {
            EXPECT_FLOAT_EQ(t.m_rightSealWidth, row.right);
            EXPECT_FLOAT_EQ(t.m_leftSealWidth, row.left);
        }
        EXPECT_FLOAT_EQ(t.m_sideDepth, row.depth);
        EXPECT_FLOAT_EQ(t.m_unfoldedHeightAddition, row.unfolded);
    }
    BagTemplate flatBottom(8);
    EXPECT_FLOAT_EQ(flatBottom.m_flatHeight, 322.0f);
    EXPECT_FLOAT_EQ(flatBottom.m_sidePanelDepth, 90.0f);
    EXPECT_FLOAT_EQ(flatBottom.m_mainPanelSpacer, 12.7f);
    EXPECT_FLOAT_EQ(flatBottom.m_sidePanelSpacer, 6.35f);
    EXPECT_FLOAT_EQ(flatBottom.m_sidePanelOffset, 25.4f);
    BagTemplate seamed(2);
    seamed.m_hasRearSeam = true;
    // The constructor has already applied the defaults without a seam, so they must be applied
    // again for the rear seal values to appear.
    seamed.SetBagDefaults();
    EXPECT_FLOAT_EQ(seamed.m_rearSealWidth, 10.0f);
    EXPECT_EQ(seamed.m_rearSealType, 1);
    // Kind 6 has no entry in the defaults and keeps a width of zero.
    BagTemplate other(6);
    EXPECT_FLOAT_EQ(other.m_width, 0.0f);
}

TEST(BagShaping, EveryKindReachesTheTypedSizeWithItsSealBands)
{
    // Kinds differ in which state the typed width applies to: for 2, 3 and 4 the filled bag is
    // that wide, for 1, 5 and 8 the empty one.
    struct Probe {
        int kind;
        bool widthFromFilled; // the width that the scaling (not a side fitting) sets
    };
    for (const Probe probe : {Probe{1, false}, Probe{2, true}, Probe{3, true}, Probe{4, true}, Probe{5, false},
                              Probe{8, false}}) {
        for (const bool resized : {false, true}) {
            SCOPED_TRACE(testing::Message() << "kind " << probe.kind << (resized ? " 200 x 260" : " defaults"));
            BagTemplate t(probe.kind);
            // The new size goes in before Shape, because shaping is the step that scales the mesh.
            if (resized) {
                t.m_width = 200.0f;
                t.m_height = 260.0f;
            }
            Shape(t);
            ASSERT_NE(t.m_model, nullptr);
            EXPECT_FALSE(AnyNaN(*t.m_model));
            const ka::AABoundingBox& widthBox = probe.widthFromFilled ? t.m_filledBounds : t.m_emptyBounds;
            EXPECT_NEAR(Size(widthBox, 0), t.m_width, 0.01);
            EXPECT_NEAR(Size(t.m_emptyBounds, 1), t.m_height, 0.01);
            // The side depth of the gusseted kinds shows only once the bag is filled, so it is
            // measured in the filled box.
            if (probe.kind == 3 || probe.kind == 4) {
                EXPECT_NEAR(Size(t.m_filledBounds, 2), t.m_sideDepth, 0.01);
            }
            // Here the empty box is compared with the side panel depth, 90 by default, and not
            // with m_sideDepth, which is 97.
            if (probe.kind == 8) {
                EXPECT_NEAR(Size(t.m_emptyBounds, 2), t.m_sidePanelDepth, 0.01);
            }

            // The single green vertex marks the lower line of the top seal. With a seal of 14 it
            // must lie 14 below the highest vertex of the red region, whatever height the bag was
            // scaled to.
            const QVector<int> green = t.RegionIndices({QColor(0, 255, 0)});
            ASSERT_EQ(green.size(), 1);
            const float greenY = t.m_model->meshes[0].vertices[green[0]].y();
            // The region consists of three shades of red; asking for pure red alone could miss
            // vertices that belong to it.
            const QVector<int> top = t.RegionIndices({QColor(255, 0, 0), QColor(49, 0, 0), QColor(100, 0, 0)});
            EXPECT_NEAR(t.RegionMaxY(top) - greenY, t.m_topSealHeight, 0.01);
            // The flat-bottom bag has no bottom seal and its files carry no such mark, so there is
            // nothing to measure.
            if (probe.kind != 8) {
                const QVector<int> yellow = t.RegionIndices({QColor(255, 255, 0)});
                ASSERT_EQ(yellow.size(), 1);
                const QVector<int> bottom = t.RegionIndices({QColor(0, 0, 255), QColor(0, 0, 49), QColor(0, 0, 100)});
                EXPECT_NEAR(t.m_model->meshes[0].vertices[yellow[0]].y() - t.RegionMinY(bottom), t.m_bottomSealHeight,
                            0.01);
            }
        }
    }
}

// Two bags load the same saved record and differ only in m_keepParameters, so any difference after
// shaping comes from that flag.
TEST(BagShaping, KeptParametersSurviveAndNewOnesTakeTheKindDefaults)
{
    BagTemplate source(2);
    source.m_tearNotchesActive = true;
    source.m_tearNotchPosition = 17.0f;
    source.m_tearNotchShape = 2;
    source.m_pegHoleActive = true;
    source.m_pegShape = 3;
    source.m_pegPos = 9.0f;
    source.m_lockActive = true;
    source.m_lockPos = 33.0f;
    QByteArray bytes;
    ASSERT_TRUE(source.SaveBagInfo(bytes));

    BagTemplate kept(2);
    ASSERT_TRUE(kept.LoadBagInfo(bytes));
    // Must be set before Shape, since shaping is where the features are either kept or put back to
    // their defaults.
    kept.m_keepParameters = true;
    Shape(kept);
    EXPECT_TRUE(kept.m_tearNotchesActive);
    EXPECT_FLOAT_EQ(kept.m_tearNotchPosition, 17.0f);
    EXPECT_EQ(kept.m_tearNotchShape, 2);
    EXPECT_TRUE(kept.m_pegHoleActive);
    EXPECT_EQ(kept.m_pegShape, 3);
    EXPECT_FLOAT_EQ(kept.m_pegPos, 9.0f);
    EXPECT_TRUE(kept.m_lockActive);
    EXPECT_FLOAT_EQ(kept.m_lockPos, 33.0f);

    BagTemplate fresh(2);
    ASSERT_TRUE(fresh.LoadBagInfo(bytes));
    fresh.m_keepParameters = false;
    Shape(fresh);
    EXPECT_FALSE(fresh.m_tearNotchesActive);
    EXPECT_FLOAT_EQ(fresh.m_tearNotchPosition, 10.0f);
    // The default places follow the top seal: with a height of 14 the hang hole sits at 7, the
    // middle of the seal, and the lock at 18, just below it.
    EXPECT_FLOAT_EQ(fresh.m_pegPos, fresh.m_topSealHeight / 2.0f);
    EXPECT_FLOAT_EQ(fresh.m_lockPos, fresh.m_topSealHeight + 4.0f);
    EXPECT_FLOAT_EQ(fresh.m_model->metadata.interpolation, 0.75f);
}

TEST(BagShaping, ModelWithoutFilledStateScalesByItsEmptyBox)
{
    BagTemplate t(2);
    ka::Model model;
    ka::LoadSingleObject(TemplatesFolder() + "/Pillow.tpm", model);
    // Without these meshes there is no filled box to measure. The changed model is saved to a
    // temporary folder so that the generated file stays as built for the other tests.
    model.animMeshes.clear();
    const QString file = ka::testing::MakeTempFolder(QStringLiteral("bags")) + "/Flat Pillow.tpm";
    ka::SaveSingleObject(file, model);
    t.m_templateFile = file;
    // Called directly because Shape would put the default pillow file back.
    t.ShapeBagMesh();
    ASSERT_NE(t.m_model, nullptr);
    EXPECT_FALSE(AnyNaN(*t.m_model));
    // A pillow is otherwise measured by its filled box; here the empty one has to take over.
    EXPECT_NEAR(Size(t.m_emptyBounds, 0), t.m_width, 0.01);
}

// A pillow with the given features drawn at its layout size; returns the layout material.
struct DrawnPillow {
    BagTemplate t{2};
    float w = 0.0f, h = 0.0f;
    explicit DrawnPillow(const std::function<void(BagTemplate&)>& setup)
    {
        // Shaping comes before the setup because it can reset the features to their defaults,
        // which would wipe out what the test has just switched on.
        Shape(t);
        setup(t);
        // The layout covers front and back plus two rear seal strips: width 140, depth 0 and a
        // rear seal of 10 give 300. The fraction is cut off, as in the label widths below.
        w = std::trunc(2.0f * (t.m_width + t.m_sideDepth + t.m_rearSealWidth));
        h = t.m_height + t.m_unfoldedHeightAddition;
        t.CreateLayoutArtwork(w, h);
    }
    QImage Mask() const { return ChannelPicture(*t.m_layoutMaterial, 4); }
};

TEST(BagDrawing, CutoutsByPixelProbes)
{
    // V-notches on the pillow's top edge: black at the notch, white beside it.
    DrawnPillow notched([](BagTemplate& t) {
        t.m_tearNotchesActive = true;
        t.m_tearNotchShape = 1;
        t.m_tearNotchPosition = 10.0f;
        t.m_tearNotchWidth = 6.0f;
        t.m_tearNotchHeight = 8.0f;
    });
    const QImage mask = notched.Mask();
    // The mask is square whatever the shape of the label, so across and down need separate scales.
    // On a label 200 high, a notch depth of 8 is 8 / 200 * 4096, about 164 pixels.
    ASSERT_EQ(mask.size(), QSize(4096, 4096));
    const double px = 10.0 / notched.w * 4096, depth = 8.0 / notched.h * 4096;
    // The notches sit at equal distances on both sides of the quarter line, x = 1024. A quarter of
    // the way into the depth is cut, and one and a half depths down is film again.
    for (double cx : {1024.0 - px, 1024.0 + px}) {
        EXPECT_LT(Grey(mask, cx, depth * 0.25), 40);
        EXPECT_GT(Grey(mask, cx, depth * 1.5), 215);
    }
    // The line between the two notches stays uncut, which rules out one wide cut across both.
    EXPECT_GT(Grey(mask, 1024.0, depth * 0.25), 215);

    // A hang hole of shape 0 draws nothing, shape 1 a round hole at the centre.
    DrawnPillow noHole([](BagTemplate& t) {
        t.m_pegHoleActive = true;
        t.m_pegShape = 0;
        t.m_pegPos = 8.0f;
        t.m_pegWidth = t.m_pegHeight = 6.0f;
    });
    const QImage empty = noHole.Mask();
    // With the hole switched on a mask is still made, only without a hole in it; compare the last
    // case, where no feature is on.
    ASSERT_FALSE(empty.isNull());
    const double holeY = 8.0 / noHole.h * 4096;
    EXPECT_GT(Grey(empty, 2048.0, holeY), 215);
    DrawnPillow round([](BagTemplate& t) {
        t.m_pegHoleActive = true;
        t.m_pegShape = 1;
        t.m_pegPos = 8.0f;
        t.m_pegWidth = t.m_pegHeight = 6.0f;
    });
    // The limits of 40 and 215 leave room for smoothed edges while still telling black from white.
    EXPECT_LT(Grey(round.Mask(), 2048.0, holeY), 40);

    // With every cut-out feature off the opacity channel stays as it was.
    DrawnPillow plain([](BagTemplate&) {});
    // Compared with a fresh material, so even a plain white mask put into the channel would fail.
    EXPECT_EQ(plain.t.m_layoutMaterial->Source(4), ka::Material().Source(4));
}

TEST(BagDrawing, RearSealFinLines)
{
    struct Row {
        int type;
        int greyAtStart; // 1: grey at s / 2 and black at width - s / 2; 0: the other way round
    };
    for (const Row row : {Row{1, 1}, Row{2, 0}, Row{0, -1}}) {
        SCOPED_TRACE(row.type);
        BagTemplate t(2);
        t.m_rearSealWidth = 20.0f;
        t.m_rearSealType = row.type;
        // Without top and bottom seals only the rear seal's fins are left to draw. The bag is
        // never shaped here, since the relief is drawn from the fields into the picture passed in.
        t.m_topSealHeight = t.m_bottomSealHeight = 0.0f;
        const float w = 300.0f, h = 200.0f;
        QImage relief(1024, 1024, QImage::Format_ARGB32);
        relief.fill(Qt::white);
        t.DrawSealRelief(w, h, relief);
        // A fin of 20 on a width of 300 covers about 68 of the 1024 columns, so the probes fall in
        // the middle of the fins, at columns 34 and 989.
        const double s = 20.0 / w * 1024;
        const int start = Grey(relief, s / 2.0, 500);
        const int end = Grey(relief, 1024 - s / 2.0, 500);
        if (row.greyAtStart < 0) {
            EXPECT_EQ(start, 255);
            EXPECT_EQ(end, 255);
        } else {
            // Type 1 gives 128 at the start and 0 at the end, and type 2 the reverse. Type 0
            // leaves both ends white, as the branch above checks.
            EXPECT_EQ(row.greyAtStart ? start : end, 128);
            EXPECT_EQ(row.greyAtStart ? end : start, 0);
        }
        EXPECT_EQ(Grey(relief, 512, 500), 255);
    }
}

TEST(BagDrawing, FullyFeaturedPillowPicturesAreSaved)
{
    DrawnPillow full([](BagTemplate& t) {
        t.m_rearSealWidth = 10.0f;
        t.m_rearSealType = 1;
        t.m_tearNotchesActive = true;
        t.m_tearNotchShape = 2;
        t.m_tearNotchPosition = 12.0f, t.m_tearNotchWidth = 5.0f, t.m_tearNotchHeight = 6.0f;
        t.m_pegHoleActive = true;
        t.m_pegShape = 2;
        t.m_pegPos = 7.0f, t.m_pegWidth = 12.0f, t.m_pegHeight = 8.0f;
        t.m_cranulationsActive = true;
        t.m_lockActive = true;
        t.m_lockPos = 30.0f, t.m_lockHeight = 12.5f;
    });
    const QImage relief = ChannelPicture(*full.t.m_layoutMaterial, 2);
    const QImage mask = full.Mask();
    ASSERT_FALSE(relief.isNull());
    ASSERT_FALSE(mask.isNull());
    EXPECT_EQ(full.t.m_layoutMaterial->Source(2).texturetype, 1);
    const QString folder = ka::testing::MakeTempFolder(QStringLiteral("pillowpictures"));
    // The environment variable sends the pictures to a folder of one's choice for viewing. That
    // folder must already exist, because QImage::save does not create it.
    const QString out = qEnvironmentVariable("ZUNO_SAVE_PICTURES", folder);
    EXPECT_TRUE(relief.save(out + "/pillow_relief.png"));
    EXPECT_TRUE(mask.scaled(1024, 1024).save(out + "/pillow_cutouts.png"));
    // The lock band presses into the relief: its normals tilt away from flat there.
    const double lockY = 30.0 / full.h * 1024;
    bool tilted = false;
    // An upright normal has a green value of 128. One row that differs by more than 10 is enough,
    // because the band's profile may be level in places.
    for (int y = int(lockY); y < int(lockY + 12.5 / full.h * 1024); ++y)
        tilted = tilted || std::abs(qGreen(relief.pixel(512, y)) - 128) > 10;
    EXPECT_TRUE(tilted);
}

TEST(BagZipper, PlacedOnTheFlatMeshAndBakedOnTheSurface)
{
    BagTemplate none(2);
    Shape(none);
    none.m_lockActive = true;
    // Lock type 1 adds no node even though the lock is active, and ZipperNodeId answers 0 for
    // that; type 2 below does add one.
    none.m_lockType = 1;
    none.UpdateZipper();
    EXPECT_EQ(none.ZipperNodeId(), 0);

    BagTemplate t(2);
    Shape(t);
    t.m_lockActive = true;
    t.m_lockType = 2;
    t.m_lockPos = 30.0f;
    t.m_lockHeight = 10.0f;
    t.UpdateZipper();
    const int zipper = t.ZipperNodeId();
    ASSERT_NE(zipper, 0);
    // Refers to the live model, so the same name shows the baked meshes later on. The node index
    // is looked up again after baking instead of being reused.
    const ka::Model& model = *t.m_model;
    const int index = model.NodeIndexFromId(zipper);
    const int flat = model.NodeIndexFromId(model.FindNodeIdByName(QStringLiteral("NewFlat"), 0));
    ASSERT_GE(flat, 0);
    EXPECT_EQ(model.nodes[index].parent, flat);
    EXPECT_EQ(model.nodes[index].name, QStringLiteral("Zipper"));

    const int flatId = model.nodes[flat].Id();
    const int meshId = model.meshes[0].Id();
    // The face and the three weights name one point of the flat mesh. The last argument picks the
    // state: 0 is the empty position and 1 the filled one, matched below against the two baked
    // meshes.
    const ka::SurfacePointInfo empty = model.SurfacePoint(flatId, meshId, t.m_zipperFace, t.m_b0, t.m_b1, t.m_b2, 0.0f);
    // Mapping the zero vector gives the place of the zipper's own origin in its parent's space,
    // which is that of the flat mesh's node.
    const QVector3D origin = model.nodes[index].transformation.map(QVector3D());
    const QVector3D current = t.m_model->SurfacePoint(flatId, meshId, t.m_zipperFace, t.m_b0, t.m_b1, t.m_b2, -1.0f).position;
    // Placed along the hit face's own normal: 0.4 off the surface point the hit names.
    EXPECT_NEAR((origin - current).length(), 0.4f, 1e-3f);

    // Before this the offset is in the node's transformation; afterwards the tests look for it in
    // the vertices of each state, so that the zipper follows the film as the bag fills.
    t.BakeZipperPlacement(QStringLiteral("NewFlat"));
    const int zipperMesh = int(model.nodes[model.NodeIndexFromId(t.ZipperNodeId())].meshes[0]);
    const ka::SurfacePointInfo filled = model.SurfacePoint(flatId, meshId, t.m_zipperFace, t.m_b0, t.m_b1, t.m_b2, 1.0f);
    // The zipper's underside centre (its local origin) sits 0.4 off the surface in both states.
    const auto underside = [](const ka::Mesh& mesh) {
        // Relies on the zipper mesh starting with the four corners of its underside; their average
        // is its centre.
        QVector3D sum;
        for (int i = 0; i < 4; ++i)
            sum += mesh.vertices[i];
        return sum / 4.0f;
    };
    EXPECT_NEAR((underside(model.meshes[zipperMesh]) - empty.position).length(), 0.4f, 1e-3f);
    EXPECT_NEAR((underside(model.animMeshes[zipperMesh]) - filled.position).length(), 0.4f, 1e-3f);
}

TEST(BagLayout, ShiftChannelImageWrapsAround)
{
    BagTemplate t(3);
    // A quarter of 1024 columns is 256, so the red column moves from 0 to 256 and white moves into
    // its place.
    t.m_artLayoutOffset = 0.25f;
    QImage picture(1024, 8, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    for (int y = 0; y < 8; ++y)
        picture.setPixel(0, y, qRgb(255, 0, 0));
    ka::Material::ColourSource channel(picture, 0);
    channel.textureenabled = true;
    t.ShiftChannelImage(channel);
    const QImage& shifted = channel.texturevector[0];
    EXPECT_EQ(shifted.pixel(256, 4), qRgb(255, 0, 0));
    EXPECT_EQ(shifted.pixel(0, 4), qRgb(255, 255, 255));

    // A negative offset moves left: column 0 goes to -256, which wraps round to 768.
    t.m_artLayoutOffset = -0.25f;
    ka::Material::ColourSource back(picture, 0);
    back.textureenabled = true;
    t.ShiftChannelImage(back);
    EXPECT_EQ(back.texturevector[0].pixel(768, 4), qRgb(255, 0, 0));
}

// The label a kind should get, with guide positions measured from its left and top edges in the
// order the builder adds them.
struct BuiltLabel {
    float width, height;
    QVector<float> xGuides, yGuides;
};

// Works out the label from the template's current fields, so it must be called after any change of
// size. The artwork is taken as upright; the turned pouch test swaps the result itself.
BuiltLabel Expected(const BagTemplate& t)
{
    const float w = t.m_width, h = t.m_height, top = t.m_topSealHeight, bottom = t.m_bottomSealHeight;
    switch (t.m_templateType) {
    case 1:
        // With the defaults of 140 x 165 and 225 unfolded, the label is 140 x 390. Its guides
        // across are 10 and 130, and those down are 10, 160, 165, 225, 230 and 380.
        return {std::trunc(w), std::trunc(h + t.m_unfoldedHeightAddition), {t.m_leftSealWidth, w - t.m_rightSealWidth},
                {top, h - bottom, h, t.m_unfoldedHeightAddition, t.m_unfoldedHeightAddition + bottom,
                 h - top + t.m_unfoldedHeightAddition}};
    case 2:
        // The rear seal is not part of this width, so the formula is for a pillow without one; the
        // film test below works with the fins instead.
        return {std::trunc(2.0f * w), h, {}, {top, h - bottom}};
    case 3:
    case 4:
        // Front, gusset, back and gusset in a row: width 100 and depth 50 give a label of 300 with
        // folds at 100, 150 and 250.
        return {std::trunc(2.0f * (w + t.m_sideDepth)), h, {w, w + t.m_sideDepth, 2.0f * w + t.m_sideDepth}, {top, h - bottom}};
    case 5:
        // The back mirrors the front, so the right seal comes first after the fold: width 100 and
        // seals of 5 put the guides at 5, 95, 100, 105 and 195.
        return {std::trunc(2.0f * w), h, {t.m_leftSealWidth, w - t.m_rightSealWidth, w, w + t.m_rightSealWidth,
                                          2.0f * w - t.m_leftSealWidth}, {top, h - bottom}};
    default:
        // This size keeps its fraction: the defaults give 766.4 x 402.15. The empty list stands
        // for guides that the test does not compare for this kind, not for a label without any.
        return {2.0f * t.m_flatHeight + t.m_sideDepth + 2.0f * t.m_mainPanelSpacer,
                t.m_sidePanelSpacer + 2.0f * t.m_sidePanelDepth + w + 2.0f * t.m_sidePanelOffset, {}, {top, h - bottom}};
    }
}

void ExpectGuides(const QVector<float>& actual, const QVector<float>& expected)
{
    // Guards the index below. The assertion leaves only this helper, so the calling test goes on
    // with its other checks. The order of the guides matters as well as their values.
    ASSERT_EQ(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3f) << i;
}

TEST(BagBuilders, EveryKindAddsModelLabelAndRecordInOneUndoStep)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    ASSERT_NE(stack, nullptr);
    for (int kind : {1, 2, 3, 4, 5, 8}) {
        SCOPED_TRACE(kind);
        // Starts each kind with an empty stack, so the single undo below can only take back this
        // kind's step.
        stack->clear();
        BagTemplate t(kind);
        Shape(t);
        // Passing true puts the new model on the undo stack.
        ASSERT_TRUE(t.CreateBagModel(true));
        const QSharedPointer<ka::Document> document = t.m_document;
        ASSERT_EQ(document->models.size(), 1);
        // This reference and the label's point into the document's list, so they are used only
        // before the undo removes the model.
        const ka::Model& added = document->models[0];
        ASSERT_EQ(added.labels.size(), 1);
        const ka::Label& label = added.labels[0];
        EXPECT_EQ(label.name, QStringLiteral("Base Artwork"));
        const BuiltLabel expected = Expected(t);
        EXPECT_NEAR(label.width, expected.width, 1e-3f);
        EXPECT_NEAR(label.height, expected.height, 1e-3f);
        // Positions across the label are its vertical lines, positions down it its horizontal ones.
        if (kind != 8)
            ExpectGuides(label.vertGuides, expected.xGuides);
        ExpectGuides(label.horizGuides, expected.yGuides);
        EXPECT_EQ(added.metadata.editableDataType, ka::TemplateBase::BagTemplateDataKind(kind));

        // One undo must remove the model together with its label, and one redo must bring both
        // back along with the saved bag record.
        stack->undo();
        EXPECT_TRUE(document->models.isEmpty());
        stack->redo();
        ASSERT_EQ(document->models.size(), 1);
        EXPECT_EQ(document->models[0].labels.size(), 1);
        EXPECT_FALSE(document->models[0].metadata.editableData.isEmpty());
    }
    // The stack belongs to the application and outlives this test's documents, so no step is left
    // behind for later tests.
    stack->clear();
}

// The pillow's film meets its label where the label's guides are: the film's front between the
// fold guides and its ends at the rear seal's fins, whichever way the seal lies.
TEST(BagBuilders, PillowFilmLiesBetweenItsLabelsGuides)
{
    struct Row {
        int sealType;
        float fin;   // where the film begins across the label
        float shift; // how far the front lies right of the label's middle less the fins
    };
    const float r = 10.0f;
    // Types 1 and 2 move the front by half the seal width, in opposite directions; 3 and 4 leave
    // it centred, and 5 is centred with fins of half the width.
    for (const Row row : {Row{1, r, r / 2.0f}, Row{2, r, -r / 2.0f}, Row{3, r, 0.0f}, Row{4, r, 0.0f},
                          Row{5, r / 2.0f, 0.0f}}) {
        SCOPED_TRACE(row.sealType);
        BagTemplate t(2);
        Shape(t);
        t.m_rearSealWidth = r;
        t.m_rearSealType = row.sealType;
        // The texture coordinates as they stood before building. CreateBagModel fits them to the
        // label, so the old values are needed to recognise the vertices on the folds.
        const QVector<QVector3D> reference = t.m_uvReferencePositions;
        ASSERT_TRUE(t.CreateBagModel(false));
        const ka::Model& added = t.m_document->models[0];
        const ka::Label& label = added.labels[0];
        const QVector<QVector3D>& uvs = added.meshes[0].textureCoords[0];
        ASSERT_EQ(uvs.size(), reference.size());
        const float w = t.m_width, L = label.width;
        // With a width of 140 and a seal of 10, the left fold lies at 85 for type 1, at 75 for
        // types 2 and 5, and at 80 for types 3 and 4.
        const float left = row.fin + w / 2.0f + row.shift;
        // Only these two types are checked against guides; for them the third and fourth vertical
        // guides are the front's folds.
        if (row.sealType <= 2) {
            ASSERT_EQ(label.vertGuides.size(), 4);
            EXPECT_NEAR(label.vertGuides[2], left, 1e-3f);
            EXPECT_NEAR(label.vertGuides[3], left + w, 1e-3f);
        }
        // Start at the opposite ends of the range so that the first vertex replaces them.
        float low = 1.0f, high = 0.0f;
        int folds = 0;
        for (int i = 0; i < uvs.size(); ++i) {
            low = std::min(low, uvs[i].x());
            high = std::max(high, uvs[i].x());
            // The model's marks of the front's folds.
            for (const auto& [mark, at] : {std::pair<float, float>{0.308f, left}, {0.687f, left + w}}) {
                // Matches by the old coordinate and then compares the new one in label units, by
                // multiplying it with the label's width.
                if (std::fabs(reference[i].x() - mark) < 1e-4f) {
                    EXPECT_NEAR(uvs[i].x() * L, at, 0.05f) << "fold at " << mark;
                    ++folds;
                }
            }
        }
        // Without this the test would pass even if no vertex had matched a fold mark.
        EXPECT_GT(folds, 0);
        EXPECT_NEAR(low * L, row.fin, 0.5f) << "the film begins at the left fin";
        EXPECT_NEAR(high * L, L - row.fin, 0.5f) << "the film ends at the right fin";
    }
}

TEST(BagBuilders, StandUpPouchTurnedLayoutSwapsTheLabel)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    ASSERT_NE(stack, nullptr);
    stack->clear();
    BagTemplate t(1);
    Shape(t);
    // Direction 2 lays the artwork on its side, so width and height change places and each set of
    // guides moves to the other axis: 140 x 390 becomes 390 x 140.
    t.m_artLayoutDirection = 2;
    const BuiltLabel upright = Expected(t);
    ASSERT_TRUE(t.CreateBagModel(true));
    const ka::Label& label = t.m_document->models[0].labels[0];
    EXPECT_NEAR(label.width, upright.height, 1e-3f);
    EXPECT_NEAR(label.height, upright.width, 1e-3f);
    ExpectGuides(label.vertGuides, upright.yGuides);
    ExpectGuides(label.horizGuides, upright.xGuides);
    EXPECT_EQ(label.origArtDirection, 1);
    EXPECT_EQ(label.newArtDirection, 2);

    BagTemplate direct(5);
    Shape(direct);
    // Passing false must give the same result, one model with its label, by the direct way.
    ASSERT_TRUE(direct.CreateBagModel(false));
    EXPECT_EQ(direct.m_document->models.size(), 1);
    EXPECT_EQ(direct.m_document->models[0].labels.size(), 1);
    stack->clear();
}

TEST(BagBuilders, EditedBagReplacesItsModelInOneUndoStep)
{
    QUndoStack* stack = ka::AppGlobals::UndoStack();
    ASSERT_NE(stack, nullptr);
    stack->clear();
    BagTemplate t(5);
    Shape(t);
    ASSERT_TRUE(t.CreateBagModel(true));
    ASSERT_EQ(t.m_document->models.size(), 1);
    // Copied as a number, because the model it is read from is replaced below.
    const float firstWidth = t.m_document->models[0].labels[0].width;
    // From here on CreateBagModel replaces model 0 instead of adding another.
    t.m_editModelIndex = 0;
    t.m_width = 150.0f;
    // The mesh must be shaped again for the new width. The sachet's label is twice as wide as the
    // bag, so it grows from 200 to 300.
    Shape(t);
    ASSERT_TRUE(t.CreateBagModel(true));
    ASSERT_EQ(t.m_document->models.size(), 1);
    ASSERT_EQ(t.m_document->models[0].labels.size(), 1);
    EXPECT_NEAR(t.m_document->models[0].labels[0].width, 300.0f, 1e-3f);
    // Taking out the old model and putting in the new one must be a single step: one undo brings
    // back the first bag, not an empty document.
    stack->undo();
    ASSERT_EQ(t.m_document->models.size(), 1);
    EXPECT_NEAR(t.m_document->models[0].labels[0].width, firstWidth, 1e-3f);
    stack->clear();
}

} // namespace
