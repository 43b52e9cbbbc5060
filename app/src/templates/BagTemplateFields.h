#pragma once

// The bag parameter block, one line per field in its stored order: kind, name (which is also the
// archive key and the name of the template framework's member) and the record's default.
// Kinds: F float, I int32, E enumerated int32, B bool, S string, U uint32, R bounding box,
// H shape. Both the record and the framework expand this one list, so they cannot drift apart.
// ZUNO_BAG_FIELDS_EXCHANGED leaves out the two side panel depths, which the framework has no
// counterpart for.
#define ZUNO_BAG_FIELDS_HEAD(X)                                                                           \
    X(S, m_templateFile, QStringLiteral(""))                                                              \
    X(I, m_numModels, 0)                                                                                  \
    X(F, m_width, 100.0f)                                                                                 \
    X(F, m_height, 100.0f)                                                                                \
    X(F, m_flatHeight, 100.0f)                                                                            \
    X(F, m_origWidth, 100.0f)                                                                             \
    X(F, m_origHeight, 100.0f)                                                                            \
    X(F, m_origDepth, 50.0f)                                                                              \
    X(F, m_topSealHeight, 10.0f)                                                                          \
    X(F, m_sideDepth, 0.0f)                                                                               \
    X(F, m_bottomSealHeight, 10.0f)                                                                       \
    X(F, m_rearSealWidth, 10.0f)                                                                          \
    X(F, m_rightSealWidth, 10.0f)                                                                         \
    X(F, m_leftSealWidth, 10.0f)                                                                          \
    X(F, m_unfoldedHeightAddition, 0.0f)                                                                  \
    X(E, m_topSealStyle, 0)                                                                               \
    X(E, m_bottomSealStyle, 0)                                                                            \
    X(E, m_rearSealStyle, 0)                                                                              \
    X(E, m_rightSealStyle, 0)                                                                             \
    X(E, m_leftSealStyle, 0)                                                                              \
    X(B, m_internalUpdate, false)                                                                         \
    X(B, m_hasRearSeam, false)                                                                            \
    X(B, m_hasTopSeal, false)                                                                             \
    X(B, m_hasRightSeal, false)                                                                           \
    X(B, m_hasLeftSeal, false)                                                                            \
    X(B, m_hasBottomSeal, false)                                                                          \
    X(B, m_hasRearSeal, false)                                                                            \
    X(E, m_rearSealType, 0)                                                                               \
    X(F, m_flapWidth, 0.0f)                                                                               \
    X(F, m_flapHeight, 0.0f)                                                                              \
    X(F, m_origFlapSize, 10.0f)                                                                           \
    X(B, m_baseFlapFoldUnder, false)                                                                      \
    X(B, m_baseFlapIsFoldedUnder, false)                                                                  \
    X(E, m_artLayoutDirection, 0)                                                                         \
    X(B, m_hasRoundedCorners, false)                                                                      \
    X(F, m_cornerScale, 5.0f)                                                                             \
    X(F, m_cornerStartOffset, 5.0f)                                                                       \
    X(B, m_tearNotchesActive, false)                                                                      \
    X(F, m_tearNotchPosition, 5.0f)                                                                       \
    X(F, m_tearNotchWidth, 5.0f)                                                                          \
    X(F, m_tearNotchHeight, 5.0f)                                                                         \
    X(E, m_tearNotchLocation, 1)                                                                          \
    X(E, m_tearNotchShape, 1)                                                                             \
    X(B, m_pegHoleActive, false)                                                                          \
    X(E, m_pegShape, 1)                                                                                   \
    X(F, m_pegPos, 10.0f)                                                                                 \
    X(F, m_pegWidth, 10.0f)                                                                               \
    X(F, m_pegHeight, 10.0f)                                                                              \
    X(B, m_cranulationsActive, false)                                                                     \
    X(F, m_cranulationWidth, 3.0f)                                                                        \
    X(F, m_cranulationHeight, 3.0f)                                                                       \
    X(B, m_lockActive, false)                                                                             \
    X(E, m_lockType, 0)                                                                                   \
    X(F, m_lockPos, 14.0f)                                                                                \
    X(F, m_lockHeight, 12.5f)                                                                             \
    X(B, m_dSealsActive, false)                                                                           \
    X(F, m_dSealPos, 10.0f)                                                                               \
    X(F, m_dSealWidth, 20.0f)                                                                             \
    X(F, m_dSealHeight, 20.0f)                                                                            \
    X(R, m_zipperBB, AABoundingBox())                                                                     \
    X(U, m_zipperFace, 0u)                                                                                \
    X(F, m_b0, 0.0f)                                                                                      \
    X(F, m_b1, 0.0f)                                                                                      \
    X(F, m_b2, 0.0f)                                                                                      \
    X(B, m_gussetCrushActive, false)                                                                      \
    X(E, m_gussetCrushShape, 1)                                                                           \
    X(F, m_gussetCrushWidth, 5.0f)                                                                        \
    X(F, m_gussetCrushHeight, 5.0f)                                                                       \
    X(E, m_templateType, 0)                                                                               \
    X(I, m_baseMaterialIndex, 0)                                                                          \
    X(I, m_baseMeshIndex, 0)                                                                              \
    X(I, m_tapMeshIndex, 0)                                                                               \
    X(E, m_topFlapStyle, 0)                                                                               \
    X(E, m_bottomFlapStyle, 0)                                                                            \
    X(F, m_rearSealOffset, 0.0f)                                                                          \
    X(F, m_topFlapAngle, 0.0f)                                                                            \
    X(F, m_bottomFlapAngle, 0.0f)                                                                         \
    X(I, m_fillType, 0)                                                                                   \
    X(I, m_artLayout, 0)                                                                                  \
    X(I, m_pouchStyle, 0)                                                                                 \
    X(S, m_topShapePath, QString())                                                                       \
    X(S, m_midShapePath, QString())                                                                       \
    X(S, m_baseShapePath, QString())                                                                      \
    X(F, m_contentsHeight, 100.0f)                                                                        \
    X(F, m_artHeight, 120.0f)                                                                             \
    X(I, m_rearSealStartLocation, 0)                                                                      \
    X(H, m_topShape, Shape())                                                                             \
    X(H, m_midShape, Shape())                                                                             \
    X(H, m_baseShape, Shape())                                                                            \
    X(H, m_gussetShape, Shape())                                                                          \
    X(H, m_pillowShape, Shape())                                                                          \
    X(F, m_topShapePathLength, 0.0f)                                                                      \
    X(H, m_backupGussetShape, Shape())                                                                    \
    X(H, m_backupPillowShape, Shape())                                                                    \
    X(H, m_backupTopShape, Shape())                                                                       \
    X(H, m_backupMidShape, Shape())                                                                       \
    X(H, m_backupBaseShape, Shape())                                                                      \
    X(I, m_midPointIndex, 0)                                                                              \
    X(F, m_topXScale, 100.0f)                                                                             \
    X(F, m_topYScale, 100.0f)                                                                             \
    X(F, m_midXScale, 100.0f)                                                                             \
    X(F, m_midYScale, 100.0f)                                                                             \
    X(F, m_baseXScale, 100.0f)                                                                            \
    X(F, m_baseYScale, 100.0f)                                                                            \
    X(F, m_midPosPercent, 50.0f)                                                                          \
    X(F, m_contentsOffset, 0.0f)                                                                          \
    X(B, m_useSameShapesForAll, true)                                                                     \
    X(F, m_rearSealOffsetPosition, 0.0f)                                                                  \
    X(F, m_realSealOffsetPercent, 0.0f)                                                                   \
    X(F, m_nozzleHeight, 10.0f)                                                                           \
    X(F, m_nozzleWidth, 20.0f)                                                                            \
    X(F, m_coneHeight, 10.0f)                                                                             \
    X(F, m_coneWidth, 10.0f)                                                                              \
    X(I, m_realSealPointOffset, 0)                                                                        \
    X(F, m_topFlap, 10.0f)                                                                                \
    X(F, m_preTopFlapSize, 10.0f)                                                                         \
    X(F, m_fillAmount, 1.0f)                                                                              \
    X(F, m_origRealSealOffset, 0.0f)                                                                      \
    X(F, m_origTopFlap, 0.0f)                                                                             \
    X(F, m_bottomSpacer, 0.0f)                                                                            \
    X(I, m_cornerStyle, 0)

#define ZUNO_BAG_FIELDS_SIDE_PANELS(X)                                                                    \
    X(F, m_sidePanelDepth, 50.0f)                                                                         \
    X(F, m_origSidePanelDepth, 50.0f)

#define ZUNO_BAG_FIELDS_TAIL(X)                                                                           \
    X(F, m_sidePanelSpacer, 6.35f)                                                                        \
    X(F, m_mainPanelSpacer, 12.7f)                                                                        \
    X(F, m_sidePanelOffset, 25.4f)

#define ZUNO_BAG_FIELDS(X) ZUNO_BAG_FIELDS_HEAD(X) ZUNO_BAG_FIELDS_SIDE_PANELS(X) ZUNO_BAG_FIELDS_TAIL(X)
#define ZUNO_BAG_FIELDS_EXCHANGED(X) ZUNO_BAG_FIELDS_HEAD(X) ZUNO_BAG_FIELDS_TAIL(X)
