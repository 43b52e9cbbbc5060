#include "model/LabelImageLayout.h"

#include <atomic>

namespace ka {

namespace {
std::atomic<LabelImageLayouter> g_layouter{nullptr};
}

QImage LayOutLabelImage(float labelWidth, float labelHeight, const QImage& image,
                        const Label::LayoutDetails& details)
{
    const LabelImageLayouter layouter = g_layouter.load();
    if (!layouter || image.isNull())
        return image;
    return layouter(labelWidth, labelHeight, image, details);
}

void SetLabelImageLayouter(LabelImageLayouter layouter)
{
    g_layouter.store(layouter);
}

} // namespace ka
