#pragma once

namespace ka {

/// What the shaped bag is built from: the template's fields under their own names (lengths in
/// millimetres, factors 1.0 for 100 %), with the bag's defaults.
struct ShapedBagParameters
{
    float width = 30.0f;              ///< m_width, W
    float height = 160.0f;            ///< m_height, H
    float sideDepth = 15.0f;          ///< m_sideDepth, D
    float contentsHeight = 120.0f;    ///< m_contentsHeight, C
    float contentsOffset = 0.0f;      ///< m_contentsOffset, O
    float topSealHeight = 10.0f;      ///< m_topSealHeight, T
    float bottomSealHeight = 10.0f;   ///< m_bottomSealHeight, B
    float rearSealWidth = 10.0f;      ///< m_rearSealWidth, R
    /// 0 pillow, 1 gusseted, 2 glued.
    int topFlapStyle = 0, bottomFlapStyle = 0;
    float topFlapAngle = 0.0f, bottomFlapAngle = 0.0f;
    float topXScale = 1.0f, topYScale = 1.0f, midXScale = 1.0f, midYScale = 1.0f, baseXScale = 1.0f,
          baseYScale = 1.0f;
    /// Where the mid shape sits in the contents zone, 0 at the base shape and 1 at the top shape.
    float midPosPercent = 0.5f;
    /// m_rearSealType: the rear seal style 1 "Std Fin Seal - ET Left" ... 6 "Lap Seal - ET Right".
    int rearSealType = 1;
    /// m_rearSealOffsetPosition: the rear seal's position, negative right, positive left, 0 centre.
    float rearSealOffsetPosition = 0.0f;

    /// The rear seal style's index in its list (0 to 5).
    int RearSealStyleIndex() const { return rearSealType > 0 ? rearSealType - 1 : 0; }
    /// The seal position's index in its list: 0 centre, 1 left, 2 right.
    int SealPositionIndex() const { return rearSealOffsetPosition < 0.0f ? 2 : rearSealOffsetPosition > 0.0f ? 1 : 0; }
};

} // namespace ka
