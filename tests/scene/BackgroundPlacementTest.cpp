/*
 * Checks where a background picture's quad lands in a view, by making the calls of a case in turn
 * on one lock state and comparing the four corner offsets after the last call. The order of calls
 * matters, because the lock state carries placements from one call into the next, where a locked
 * or tiled call replays them. A second test reads that state directly: what it starts with, what a
 * placement leaves in it, and how a block handed in from outside is replayed and read back.
 */
#include "scene/BackgroundLock.h"
#include "scene/BackgroundPlacement.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QRect>

#include <cmath>
#include <vector>

namespace {

using Offsets = QVector<QVector2D>;

// One call of the placement on a view's lock state.
struct PlacementCall
{
    QRect view;
    QRect full; // empty: the view itself
    QPoint tile;
    QSize image;
    int alignment;
    bool fit;
    bool locked;
};

struct PlacementCase
{
    const char* name;
    std::vector<PlacementCall> calls; // made in turn on one lock state
    Offsets expected;                 // after the last call
};

Offsets Place(ka::BackgroundLock& lock, const PlacementCall& call)
{
    // The stale entry must be gone afterwards: a placement that appended would return five offsets
    // and match no expected list of four.
    Offsets offsets = {{9, 9}}; // whatever a caller's list held before
    // A default QRect is null, which is how a call says that its view is the whole output and not
    // a tile of a larger one.
    ka::ComputeBackgroundQuad(lock, offsets, call.view, call.full.isNull() ? call.view : call.full, call.tile,
                              QRect(QPoint(0, 0), call.image), call.alignment, call.fit, call.locked);
    return offsets;
}

std::string Describe(const Offsets& offsets)
{
    std::string text;
    for (const QVector2D& v : offsets)
        text += "(" + std::to_string(v.x()) + ", " + std::to_string(v.y()) + ") ";
    return text;
}

// Rectangles by inclusive corners, as the views give them: right − left is the extent.
QRect Corners(int left, int top, int right, int bottom)
{
    // QRect counts the right and bottom pixels in: Corners(0, 0, 400, 300) has a width() of 401,
    // while right − left is the 400 that the expected offsets are worked out from.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

const QRect kView = Corners(0, 0, 400, 300);
const QRect kWide = Corners(0, 0, 800, 300);
const QSize kPicture(200, 100);

TEST(BackgroundPlacementTest, Cases)
{
    // Offsets run top left, top right, bottom left, bottom right and move the view's corners to
    // the picture's, x to the right and y up. Centred, the picture leaves (400 − 200) / 2 = 100 at
    // each side and (300 − 100) / 2 = 100 above and below, so the top left corner moves by (100,
    // -100).
    const PlacementCall centred{kView, {}, {}, kPicture, 0, false, false};
    // Fitting scales the picture until it covers the view and keeps its aspect of 2: at the full
    // height of 300 it is 600 wide, and the 200 too many stick out as 100 at either side.
    const PlacementCall fitted{kView, {}, {}, kPicture, 0, true, false};
    const PlacementCall fittedLocked{kView, {}, {}, kPicture, 0, true, true};
    const PlacementCall topLeftFittedLocked{kView, {}, {}, kPicture, 1, true, true};
    // A locked quad stays 600 × 300 while the view grows to 800, leaving (800 − 600) / 2 = 100
    // free at each side. Placed afresh, the picture would be 800 × 400 and stick out 50 above and
    // below, as the unlocking case expects. For the tile, the untiled quad spans x from -100 to
    // 500; against a tile from 200 to 400 its left edge is off by -100 − 200 = -300 and its right
    // edge by 500 − 400 = 100.
    const std::vector<PlacementCase> cases = {
        {"centred", {centred}, {{100, -100}, {-100, -100}, {100, 100}, {-100, 100}}},
        {"centred and fitted", {fitted}, {{-100, 0}, {100, 0}, {-100, 0}, {100, 0}}},
        {"alignment 7 stretches", {{kView, {}, {}, kPicture, 7, false, false}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"alignment -1 stretches", {{kView, {}, {}, {1000, 20}, -1, true, false}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"locked fitted, view widened",
         {fittedLocked, {kWide, {}, {}, kPicture, 0, true, true}},
         {{100, 0}, {-100, 0}, {100, 0}, {-100, 0}}},
        {"locking a vertically covering image keeps its placement", {fittedLocked}, {{-100, 0}, {100, 0}, {-100, 0}, {100, 0}}},
        {"locking a small centred image replays tops up and bottoms down",
         {{kView, {}, {}, kPicture, 0, false, true}},
         {{100, 100}, {-100, 100}, {100, -100}, {-100, -100}}},
        {"top left", {{kView, {}, {}, kPicture, 1, false, false}}, {{0, 0}, {-200, 0}, {0, 200}, {-200, 200}}},
        {"top right", {{kView, {}, {}, kPicture, 2, false, false}}, {{200, 0}, {0, 0}, {200, 200}, {0, 200}}},
        {"bottom left", {{kView, {}, {}, kPicture, 3, false, false}}, {{0, -200}, {-200, -200}, {0, 0}, {-200, 0}}},
        {"bottom right", {{kView, {}, {}, kPicture, 4, false, false}}, {{200, -200}, {0, -200}, {200, 0}, {0, 0}}},
        {"locked top left, view widened",
         {topLeftFittedLocked, {kWide, {}, {}, kPicture, 1, true, true}},
         {{200, 0}, {0, 0}, {200, 0}, {0, 0}}},
        {"unlocking places afresh", {fittedLocked, {kWide, {}, {}, kPicture, 0, true, false}},
         {{0, 50}, {0, 50}, {0, -50}, {0, -50}}},
        // The top right quarter of a 400 × 300 output replays the untiled placement of the output.
        {"tile of a fitted image", {fitted, {Corners(0, 0, 200, 150), kView, {200, 150}, kPicture, 0, true, false}},
         {{-300, 0}, {100, 0}, {-300, -150}, {100, -150}}},
        // With no untiled placement to replay, the tile keeps its own placement, moved into the tile.
        {"tile before any untiled placement", {{Corners(0, 0, 200, 150), kView, {200, 150}, kPicture, 0, true, false}},
         {{-250, 0}, {50, 0}, {-250, -150}, {50, -150}}},
        {"null image", {{kView, {}, {}, {0, 0}, 0, true, false}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
        {"collapsed output", {{Corners(0, 0, 400, 0), {}, {}, kPicture, 0, true, true}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const PlacementCase& c : cases) {
        // Each case needs a fresh state, or a locked or tiled call could replay a placement left
        // by the case before it.
        ka::BackgroundLock lock;
        Offsets offsets;
        for (const PlacementCall& call : c.calls)
            offsets = Place(lock, call);
        EXPECT_EQ(offsets, c.expected) << c.name << ": " << Describe(offsets);
        // The null picture and the collapsed output have an extent of zero, where a division would
        // give NaN or infinity.
        for (const QVector2D& v : offsets)
            EXPECT_TRUE(std::isfinite(v.x()) && std::isfinite(v.y())) << c.name;
    }
}

TEST(BackgroundPlacementTest, LockStateRemembersPlacements)
{
    ka::BackgroundLock lock;
    EXPECT_FALSE(lock.locked);
    EXPECT_TRUE(lock.lastOffsets.isEmpty());
    EXPECT_TRUE(lock.lockOffsets.isEmpty());

    // An unlocked call records its placement too, so that a later tile has one to replay. The
    // remembered aspect is the picture's width over its height, 200 / 100 = 2.
    const Offsets centred = Place(lock, {kView, {}, {}, kPicture, 0, false, false});
    EXPECT_EQ(lock.lastOffsets, centred);
    EXPECT_EQ(QVector<float>({lock.lastWidth, lock.lastHeight, lock.lastImageWidth, lock.lastImageHeight, lock.lastAspect}),
              QVector<float>({400, 300, 200, 100, 2}));
    EXPECT_FALSE(lock.locked);

    // Switching the lock on captures the placement just computed; switching it off stores the
    // current one and clears the flag.
    const Offsets fitted = {{-100, 0}, {100, 0}, {-100, 0}, {100, 0}};
    Place(lock, {kView, {}, {}, kPicture, 0, true, true});
    EXPECT_TRUE(lock.locked);
    EXPECT_EQ(lock.storedOffsets, fitted);
    EXPECT_EQ(lock.storedAspect, 2.0f);
    EXPECT_EQ(lock.lockScale, 0.0f);
    Place(lock, {kWide, {}, {}, kPicture, 0, true, false});
    EXPECT_FALSE(lock.locked);
    EXPECT_EQ(lock.storedWidth, 800.0f);

    // A block set from outside is what a later lock replays.
    ka::BackgroundLock restored;
    // With the flag already set, the first locked call replays this block instead of capturing a
    // placement of its own: a quad 600 wide in a view of 800 leaves 100 at each side.
    restored.SetLockInfo(true, fitted, 400, 300, 200, 100, 2);
    EXPECT_EQ(Place(restored, {kWide, {}, {}, kPicture, 0, true, true}), Offsets({{100, 0}, {-100, 0}, {100, 0}, {-100, 0}}));
    // Two entries are too few for the four offsets, so the call has to resize the list it is
    // given. What comes back is the block as set, not the wider view placed since.
    Offsets back(2);
    float width = 0, height = 0, imageWidth = 0, imageHeight = 0, aspect = 0;
    restored.GetLockInfo(back, width, height, imageWidth, imageHeight, aspect);
    EXPECT_EQ(back, fitted);
    EXPECT_EQ(QVector<float>({width, height, imageWidth, imageHeight, aspect}), QVector<float>({400, 300, 200, 100, 2}));
}

} // namespace
