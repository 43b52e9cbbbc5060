// The end-flap fitting of the shipper templates: four reference groups of mesh 0 (the box edges
// the flaps fold from) and four movable groups (the flaps' free ends), each a set of code colours.

#include "templates/TemplateBase.h"

#include "model/Model.h"

#include <algorithm>
#include <cmath>

namespace ka {

namespace {

struct FlapGroup
{
    QVector<QColor> reference;
    QColor movable;
};

const FlapGroup kFlapGroups[4] = {
    {{QColor(255, 0, 0), QColor(0, 255, 0)}, QColor(100, 0, 0)},
    {{QColor(0, 255, 0), QColor(0, 0, 255)}, QColor(0, 100, 0)},
    {{QColor(0, 0, 255), QColor(255, 0, 255)}, QColor(0, 0, 100)},
    {{QColor(255, 0, 0), QColor(255, 0, 255)}, QColor(100, 0, 100)},
};

// For each group: the axis it moves along, whether the reference extreme is the maximum, and
// the direction the free end moves as the flap grows.
struct FlapRule
{
    int axis;
    bool referenceMax;
    float direction;
};

const FlapRule kVerticalRules[4] = {{1, true, -1.0f}, {2, true, -1.0f}, {1, false, 1.0f}, {2, false, 1.0f}};
const FlapRule kHorizontalRules[4] = {{2, false, 1.0f}, {0, true, -1.0f}, {2, true, -1.0f}, {0, false, 1.0f}};

bool HasAllGroups(const TemplateBase& base)
{
    for (const FlapGroup& group : kFlapGroups) {
        if (base.RegionIndices(group.reference).isEmpty() || base.RegionIndices({group.movable}).isEmpty())
            return false;
    }
    return true;
}

// Moves each free end so that its distance from its reference edge becomes e.
void FitGroups(TemplateBase& base, const FlapRule (&rules)[4], float e)
{
    for (int i = 0; i < 4; ++i) {
        const FlapRule& rule = rules[i];
        const AABoundingBox r = base.RegionBounds(base.RegionIndices(kFlapGroups[i].reference));
        const AABoundingBox m = base.RegionBounds(base.RegionIndices({kFlapGroups[i].movable}));
        const float g = std::fabs(rule.referenceMax ? r.maxima[rule.axis] - m.minima[rule.axis]
                                                    : r.minima[rule.axis] - m.maxima[rule.axis]);
        const float d = -rule.direction * (e - g);
        const QVector<QColor> colours{kFlapGroups[i].movable};
        if (rule.axis == 0)
            base.MoveRegionX(d, colours);
        else if (rule.axis == 1)
            base.MoveRegionY(d, colours);
        else
            base.MoveRegionZ(d, colours);
        base.UpdateModelBounds();
    }
}

} // namespace

void TemplateBase::FitEndFlapsVertical()
{
    if (!m_model || m_origHeight <= 0.0f || m_origDepth <= 0.0f || !HasAllGroups(*this))
        return;
    m_flapWidth = std::min(m_height, m_sideDepth) *
                  std::max(2.0f * m_origFlapSize / m_origHeight, 2.0f * m_origFlapSize / m_origDepth) * 0.5f;
    FitGroups(*this, kVerticalRules, m_flapWidth);
}

void TemplateBase::FitEndFlapsHorizontal()
{
    if (!m_model || m_origWidth <= 0.0f || m_origDepth <= 0.0f || !HasAllGroups(*this))
        return;
    m_flapHeight = std::min(m_width, m_sideDepth) *
                   std::max(2.0f * m_origFlapSize / m_origWidth, 2.0f * m_origFlapSize / m_origDepth) * 0.5f;
    FitGroups(*this, kHorizontalRules, m_flapHeight);
}

} // namespace ka
