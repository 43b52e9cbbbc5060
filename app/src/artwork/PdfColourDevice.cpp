/*
 * Puts a MuPDF device in front of another one, so that CMYK artwork reaches the target as RGB made
 * by PdfCmykToRgb. NewPdfColourDevice fills in the callbacks; each takes the target from the
 * device data and forwards the call. Fills, strokes and image masks swap their colour first, while
 * shadings and images are converted as pixels and passed on as RGB images. Masks and groups change
 * colour space to match. Conversion and overprint are separate switches. PdfColourToRgb applies
 * the same colour rule to a single colour without a device.
 */
#include "artwork/PdfColourDevice.h"

#include "artwork/PdfColour.h"

#include <cstring>

// Every callback runs inside the library's error frames: no object with a destructor may live
// on these stack frames, and failures go out through fz_throw.

namespace ka {

namespace {

struct PdfColourDeviceData
{
    // Must stay the first member: the library allocates and passes the whole structure as an
    // fz_device, and ColourDev casts it back.
    fz_device super;
    fz_device* target;
    int convert;
    int overprint;
    // Limits the pixels allocated for a converted shading.
    fz_irect area;
};

PdfColourDeviceData* ColourDev(fz_device* dev)
{
    return reinterpret_cast<PdfColourDeviceData*>(dev);
}

// Process colours and the spaces built on them (indexed, separation, DeviceN with a CMYK base).
int IsCmykBased(fz_context* ctx, fz_colorspace* cs)
{
    // Follows base spaces for at most eight levels, so a long or circular chain ends as not CMYK.
    // An indexed space over a separation over CMYK is recognised in the third round. A null space
    // gives 0.
    for (int guard = 0; cs && guard < 8; ++guard) {
        if (fz_colorspace_is_cmyk(ctx, cs))
            return 1;
        if (fz_colorspace_type(ctx, cs) == FZ_COLORSPACE_INDEXED)
            cs = cs->u.indexed.base;
        else if (fz_colorspace_type(ctx, cs) == FZ_COLORSPACE_SEPARATION)
            cs = cs->u.separation.base;
        else
            return 0;
    }
    return 0;
}

fz_color_params ColourParams(PdfColourDeviceData* d, fz_color_params params)
{
    // params is a copy, so switching overprint off here does not touch the caller's values.
    if (!d->overprint) {
        params.op = 0;
        params.opm = 0;
    }
    return params;
}

// RGB for a CMYK-based colour, or null to pass the colour on unchanged.
fz_colorspace* ConvertColour(fz_context* ctx, PdfColourDeviceData* d, fz_colorspace* cs, const float* color,
                             fz_color_params params, float* rgb)
{
    // A null result tells the callbacks to use their own space and colour; rgb is then left unset
    // and must not be read.
    if (!d->convert || !color || !IsCmykBased(ctx, cs))
        return nullptr;
    float cmyk[FZ_MAX_COLORS] = {};
    // Plain CMYK values are taken as they are, so only the profile in PdfCmykToRgb shapes the
    // result. Derived spaces are first resolved to their ink amounts by the library.
    if (fz_colorspace_is_cmyk(ctx, cs))
        std::memcpy(cmyk, color, 4 * sizeof(float));
    else
        fz_convert_color(ctx, cs, color, fz_device_cmyk(ctx), cmyk, nullptr, params);
    PdfCmykToRgb(cmyk, rgb);
    // A borrowed reference that callers must not drop.
    return fz_device_rgb(ctx);
}

// A CMYK pixmap (alpha optional, premultiplied) as an RGB pixmap.
fz_pixmap* CmykPixmapToRgb(fz_context* ctx, fz_pixmap* cmyk)
{
    const int w = fz_pixmap_width(ctx, cmyk);
    const int h = fz_pixmap_height(ctx, cmyk);
    const int alpha = fz_pixmap_alpha(ctx, cmyk);
    const int n = fz_pixmap_components(ctx, cmyk);
    // Created before fz_try, so a failure here has nothing to release. The new pixmap starts at
    // 0,0; the position of the source is not carried over, and the caller has to place the result.
    fz_pixmap* rgb = fz_new_pixmap(ctx, fz_device_rgb(ctx), w, h, nullptr, alpha);
    unsigned char* row = nullptr;
    // Needed because row changes inside fz_try and is read after a possible jump out of it.
    fz_var(row);
    fz_try(ctx)
    {
        // One buffer for a row: four ink bytes per pixel, then three RGB bytes. For a width of 100
        // it has 700 bytes and out starts at 400.
        row = static_cast<unsigned char*>(fz_malloc(ctx, size_t(w) * 7));
        unsigned char* inks = row;
        unsigned char* out = row + size_t(w) * 4;
        for (int y = 0; y < h; ++y) {
            const unsigned char* s = fz_pixmap_samples(ctx, cmyk) + ptrdiff_t(y) * fz_pixmap_stride(ctx, cmyk);
            unsigned char* t = fz_pixmap_samples(ctx, rgb) + ptrdiff_t(y) * fz_pixmap_stride(ctx, rgb);
            for (int x = 0; x < w; ++x) {
                // Alpha is divided out before the conversion, because the profile is not linear
                // and would read thinned values as lighter ink. With alpha 128, a stored 64
                // becomes (64 * 255 + 64) / 128 = 128. Fully transparent pixels get 0, which also
                // avoids dividing by zero.
                const int a = alpha ? s[x * n + 4] : 255;
                for (int c = 0; c < 4; ++c)
                    inks[x * 4 + c] = a ? (unsigned char)((s[x * n + c] * 255 + a / 2) / a) : 0;
            }
            PdfCmykBytesToRgb(inks, out, w);
            for (int x = 0; x < w; ++x) {
                // Alpha is multiplied back in with rounding: 200 at alpha 128 becomes (25600 +
                // 127) / 255 = 100.
                const int a = alpha ? s[x * n + 4] : 255;
                for (int c = 0; c < 3; ++c)
                    t[x * (3 + alpha) + c] = (unsigned char)((out[x * 3 + c] * a + 127) / 255);
                if (alpha)
                    t[x * 4 + 3] = (unsigned char)a;
            }
        }
    }
    fz_always(ctx)
    {
        fz_free(ctx, row);
    }
    fz_catch(ctx)
    {
        // Dropped only on failure; otherwise the caller owns the pixmap.
        fz_drop_pixmap(ctx, rgb);
        fz_rethrow(ctx);
    }
    return rgb;
}

fz_image* ConvertImage(fz_context* ctx, fz_image* image, fz_matrix* ctm, fz_color_params params)
{
    fz_pixmap* source = nullptr;
    fz_pixmap* cmyk = nullptr;
    fz_pixmap* rgb = nullptr;
    fz_image* result = nullptr;
    fz_var(source);
    fz_var(cmyk);
    fz_var(rgb);
    fz_var(result);
    fz_try(ctx)
    {
        int w = 0;
        int h = 0;
        // The library may choose the decoded size to suit ctm. It is passed by pointer, so
        // ColourFillImage draws with the matrix as this call leaves it.
        source = fz_get_pixmap_from_image(ctx, image, nullptr, ctm, &w, &h);
        // Keeping a second reference lets the cleanup drop source and cmyk once each, whether or
        // not they are the same pixmap.
        if (fz_colorspace_is_cmyk(ctx, fz_pixmap_colorspace(ctx, source)))
            cmyk = fz_keep_pixmap(ctx, source);
        else
            cmyk = fz_convert_pixmap(ctx, source, fz_device_cmyk(ctx), nullptr, nullptr, params, 1);
        rgb = CmykPixmapToRgb(ctx, cmyk);
        result = fz_new_image_from_pixmap(ctx, rgb, nullptr);
        // The new image does not inherit this setting, so smoothing would otherwise differ from
        // the source image.
        result->interpolate = image->interpolate;
    }
    fz_always(ctx)
    {
        // The image holds its own reference to the pixels, so rgb can go as well. Pointers not
        // reached before a failure are still null, which the drop functions accept.
        fz_drop_pixmap(ctx, source);
        fz_drop_pixmap(ctx, cmyk);
        fz_drop_pixmap(ctx, rgb);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return result;
}

void ColourFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                    fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    PdfColourDeviceData* d = ColourDev(dev);
    float rgb[3];
    // When to is null, the original space and colour go through together. They must be swapped as
    // a pair, since the number of components depends on the space.
    fz_colorspace* to = ConvertColour(ctx, d, cs, color, params, rgb);
    fz_fill_path(ctx, d->target, path, evenOdd, ctm, to ? to : cs, to ? rgb : color, alpha, ColourParams(d, params));
}

void ColourStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    PdfColourDeviceData* d = ColourDev(dev);
    float rgb[3];
    fz_colorspace* to = ConvertColour(ctx, d, cs, color, params, rgb);
    fz_stroke_path(ctx, d->target, path, stroke, ctm, to ? to : cs, to ? rgb : color, alpha, ColourParams(d, params));
}

void ColourClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm, fz_rect scissor)
{
    // Clips carry no colour, but they have to reach the target so that each later pop_clip finds
    // its match there.
    fz_clip_path(ctx, ColourDev(dev)->target, path, evenOdd, ctm, scissor);
}

void ColourClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                          fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_path(ctx, ColourDev(dev)->target, path, stroke, ctm, scissor);
}

void ColourFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                    const float* color, float alpha, fz_color_params params)
{
    PdfColourDeviceData* d = ColourDev(dev);
    float rgb[3];
    fz_colorspace* to = ConvertColour(ctx, d, cs, color, params, rgb);
    fz_fill_text(ctx, d->target, text, ctm, to ? to : cs, to ? rgb : color, alpha, ColourParams(d, params));
}

void ColourStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params params)
{
    PdfColourDeviceData* d = ColourDev(dev);
    float rgb[3];
    fz_colorspace* to = ConvertColour(ctx, d, cs, color, params, rgb);
    fz_stroke_text(ctx, d->target, text, stroke, ctm, to ? to : cs, to ? rgb : color, alpha, ColourParams(d, params));
}

void ColourClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_text(ctx, ColourDev(dev)->target, text, ctm, scissor);
}

void ColourClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                          fz_matrix ctm, fz_rect scissor)
{
    fz_clip_stroke_text(ctx, ColourDev(dev)->target, text, stroke, ctm, scissor);
}

void ColourIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm)
{
    fz_ignore_text(ctx, ColourDev(dev)->target, text, ctm);
}

// A CMYK shading is drawn into CMYK pixels within the target's area and handed on as an image.
void ColourFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha,
                     fz_color_params params)
{
    PdfColourDeviceData* d = ColourDev(dev);
    // Shadings in other spaces stay vector calls and need no pixels.
    if (!d->convert || !IsCmykBased(ctx, shade->colorspace)) {
        fz_fill_shade(ctx, d->target, shade, ctm, alpha, ColourParams(d, params));
        return;
    }
    // Only the part of the shading inside the target's area is drawn, so a huge shading does not
    // need a huge pixmap.
    const fz_irect box = fz_intersect_irect(fz_round_rect(fz_bound_shade(ctx, shade, ctm)), d->area);
    if (fz_is_empty_irect(box))
        return;
    fz_pixmap* cmyk = nullptr;
    fz_pixmap* rgb = nullptr;
    fz_device* draw = nullptr;
    fz_image* image = nullptr;
    fz_var(cmyk);
    fz_var(rgb);
    fz_var(draw);
    fz_var(image);
    fz_try(ctx)
    {
        cmyk = fz_new_pixmap_with_bbox(ctx, fz_device_cmyk(ctx), box, nullptr, 1);
        // Starts transparent, so pixels the shading does not cover let the page show through.
        fz_clear_pixmap(ctx, cmyk);
        draw = fz_new_draw_device(ctx, fz_identity, cmyk);
        // Drawn at full opacity; the caller's alpha is applied once, when the image is placed on
        // the target.
        fz_fill_shade(ctx, draw, shade, ctm, 1.0f, params);
        // The device has to finish its drawing before the pixels are read.
        fz_close_device(ctx, draw);
        rgb = CmykPixmapToRgb(ctx, cmyk);
        image = fz_new_image_from_pixmap(ctx, rgb, nullptr);
        // Maps the unit square of an image onto the box: corners 10,20 and 110,70 give a scale of
        // 100 by 50 and a shift of 10,20.
        const fz_matrix place = {float(box.x1 - box.x0), 0, 0, float(box.y1 - box.y0), float(box.x0), float(box.y0)};
        fz_fill_image(ctx, d->target, image, place, alpha, ColourParams(d, params));
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, draw);
        fz_drop_image(ctx, image);
        fz_drop_pixmap(ctx, rgb);
        fz_drop_pixmap(ctx, cmyk);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

void ColourFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha, fz_color_params params)
{
    PdfColourDeviceData* d = ColourDev(dev);
    // An image mask has no colours of its own to convert; its paint colour arrives through
    // ColourFillImageMask.
    if (!d->convert || image->imagemask || !IsCmykBased(ctx, image->colorspace)) {
        fz_fill_image(ctx, d->target, image, ctm, alpha, ColourParams(d, params));
        return;
    }
    // Outside fz_try on purpose: if it throws, there is no converted image to drop yet.
    fz_image* converted = ConvertImage(ctx, image, &ctm, params);
    fz_try(ctx)
    {
        fz_fill_image(ctx, d->target, converted, ctm, alpha, ColourParams(d, params));
    }
    fz_always(ctx)
    {
        fz_drop_image(ctx, converted);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

void ColourFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                         const float* color, float alpha, fz_color_params params)
{
    PdfColourDeviceData* d = ColourDev(dev);
    float rgb[3];
    // Only the paint colour is converted; the mask's coverage is forwarded as it is.
    fz_colorspace* to = ConvertColour(ctx, d, cs, color, params, rgb);
    fz_fill_image_mask(ctx, d->target, image, ctm, to ? to : cs, to ? rgb : color, alpha, ColourParams(d, params));
}

void ColourClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor)
{
    fz_clip_image_mask(ctx, ColourDev(dev)->target, image, ctm, scissor);
}

void ColourPopClip(fz_context* ctx, fz_device* dev)
{
    fz_pop_clip(ctx, ColourDev(dev)->target);
}

void ColourBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs,
                     const float* bc, fz_color_params params)
{
    PdfColourDeviceData* d = ColourDev(dev);
    float rgb[3];
    fz_colorspace* to = ConvertColour(ctx, d, cs, bc, params, rgb);
    // Without a backdrop colour ConvertColour returns null, yet the mask's space still has to
    // become RGB, because its contents arrive converted. The null backdrop is then passed on as
    // null.
    if (!to && d->convert && IsCmykBased(ctx, cs))
        to = fz_device_rgb(ctx);
    fz_begin_mask(ctx, d->target, area, luminosity, to ? to : cs, to && bc ? rgb : bc, ColourParams(d, params));
}

void ColourEndMask(fz_context* ctx, fz_device* dev)
{
    fz_end_mask(ctx, ColourDev(dev)->target);
}

void ColourBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                      int blendmode, float alpha)
{
    PdfColourDeviceData* d = ColourDev(dev);
    // The contents arrive as RGB, so a group left in CMYK would turn them back into ink for
    // blending.
    if (d->convert && IsCmykBased(ctx, cs))
        cs = fz_device_rgb(ctx);
    fz_begin_group(ctx, d->target, area, cs, isolated, knockout, blendmode, alpha);
}

void ColourEndGroup(fz_context* ctx, fz_device* dev)
{
    fz_end_group(ctx, ColourDev(dev)->target);
}

int ColourBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
                    fz_matrix ctm, int id)
{
    // The result must be returned: a nonzero value tells the interpreter that the target already
    // has this tile and its contents can be skipped.
    return fz_begin_tile_id(ctx, ColourDev(dev)->target, area, view, xstep, ystep, ctm, id);
}

void ColourEndTile(fz_context* ctx, fz_device* dev)
{
    fz_end_tile(ctx, ColourDev(dev)->target);
}

void ColourRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear)
{
    fz_render_flags(ctx, ColourDev(dev)->target, set, clear);
}

void ColourSetDefaultColorspaces(fz_context* ctx, fz_device* dev, fz_default_colorspaces* spaces)
{
    fz_set_default_colorspaces(ctx, ColourDev(dev)->target, spaces);
}

void ColourBeginLayer(fz_context* ctx, fz_device* dev, const char* name)
{
    fz_begin_layer(ctx, ColourDev(dev)->target, name);
}

void ColourEndLayer(fz_context* ctx, fz_device* dev)
{
    fz_end_layer(ctx, ColourDev(dev)->target);
}

} // namespace

void PdfColourToRgb(fz_context* ctx, fz_colorspace* cs, const float* colour, float rgb[3])
{
    // A missing space or colour gives black.
    rgb[0] = rgb[1] = rgb[2] = 0;
    if (!cs || !colour)
        return;
    // Here plain CMYK also passes through the library's conversion before the profile is applied.
    // Errors leave through fz_throw, so the caller needs an fz_try around this.
    if (IsCmykBased(ctx, cs)) {
        float cmyk[FZ_MAX_COLORS] = {};
        fz_convert_color(ctx, cs, colour, fz_device_cmyk(ctx), cmyk, nullptr, fz_default_color_params);
        PdfCmykToRgb(cmyk, rgb);
        return;
    }
    float out[FZ_MAX_COLORS] = {};
    fz_convert_color(ctx, cs, colour, fz_device_rgb(ctx), out, nullptr, fz_default_color_params);
    std::memcpy(rgb, out, 3 * sizeof(float));
}

fz_device* NewPdfColourDevice(fz_context* ctx, fz_device* target, bool convertCmyk, bool keepOverprint, fz_irect area)
{
    PdfColourDeviceData* d = fz_new_derived_device(ctx, PdfColourDeviceData);
    // The target is stored without taking a reference, and no close or drop callback is set for
    // it. The caller must keep it alive while this device is in use, then close and drop it
    // separately.
    d->target = target;
    d->convert = convertCmyk ? 1 : 0;
    d->overprint = keepOverprint ? 1 : 0;
    d->area = area;
    fz_device* dev = &d->super;
    // The library skips callbacks that are null, so an operation without an entry in this table
    // does not reach the target.
    dev->fill_path = ColourFillPath;
    dev->stroke_path = ColourStrokePath;
    dev->clip_path = ColourClipPath;
    dev->clip_stroke_path = ColourClipStrokePath;
    dev->fill_text = ColourFillText;
    dev->stroke_text = ColourStrokeText;
    dev->clip_text = ColourClipText;
    dev->clip_stroke_text = ColourClipStrokeText;
    dev->ignore_text = ColourIgnoreText;
    dev->fill_shade = ColourFillShade;
    dev->fill_image = ColourFillImage;
    dev->fill_image_mask = ColourFillImageMask;
    dev->clip_image_mask = ColourClipImageMask;
    dev->pop_clip = ColourPopClip;
    dev->begin_mask = ColourBeginMask;
    dev->end_mask = ColourEndMask;
    dev->begin_group = ColourBeginGroup;
    dev->end_group = ColourEndGroup;
    dev->begin_tile = ColourBeginTile;
    dev->end_tile = ColourEndTile;
    dev->render_flags = ColourRenderFlags;
    dev->set_default_colorspaces = ColourSetDefaultColorspaces;
    dev->begin_layer = ColourBeginLayer;
    dev->end_layer = ColourEndLayer;
    return dev;
}

} // namespace ka
