#pragma once

#include "model/Label.h"
#include "model/Material.h"

#include <QImage>

namespace ka {

/// \brief The layout of baked label textures for a rear flap: the strip of a pack label that
/// folds under at the back seam. The flat artwork covers the label's whole width with the flap;
/// on the pack the visible part is stretched back to the texture's width and strips from the
/// artwork's ends are copied, mirrored or squeezed onto the texture's ends where flap and seam lie.

/// Whether the layout applies to a label of that width: a flap type other than 0 and a flap that
/// is wider than 0 and narrower than half the label (a wider flap would leave no artwork). A
/// layout that does not fit is reported once on the status bar.
bool RearFlapLayoutApplies(float labelWidth, float labelHeight, const QSize& image,
                           const Label::LayoutDetails& details);
/// Lays out every channel of the material that holds an image, in place; channels with an
/// opacity image are laid out with that opacity as their alpha. Nothing happens for type 0.
void ApplyRearFlapLayout(float labelWidth, float labelHeight, Material& material,
                         const Label::LayoutDetails& details);
/// The same layout for one image; strips replace the canvas (blend false) or are drawn over it.
QImage RearFlapLayoutImage(float labelWidth, float labelHeight, const QImage& image,
                           const Label::LayoutDetails& details, bool blend);
/// The flap strip: for channel 0, a drawn over b mirrored left to right over c; for channel 4, a
/// and c bitwise or-ed pixel by pixel (c scaled to a's size); any other channel a.
QImage ComposeFlapStrip(const QImage& a, const QImage& b, const QImage& c, int channel);

} // namespace ka
