#include "artwork/PdfContentWalker.h"

#include "artwork/PdfColourDevice.h"
#include "geometry/BezierSegment.h"

#include <cstring>

namespace ka {

namespace {

struct WalkColour
{
    fz_colorspace* cs;
    float v[FZ_MAX_COLORS];
};

struct WalkState
{
    fz_matrix ctm;
    WalkColour stroke;
    WalkColour fill;
};

constexpr int kWalkFormDepth = 32;

struct PdfWalker
{
    pdf_processor super;
    pdf_document* doc;
    const PdfWalkSink* sink;
    WalkState* stack;
    int top;
    int cap;
    float* segments;
    int count;
    int capacity;
    int rectangle;
    float cx, cy, sx, sy;
    int depth;
    const char* usage;
    int marked;                  // open marked-content sequences
    unsigned char markedHidden[256];
    int hidden;                  // of those, the ones that hide a layer
};

PdfWalker* Walker(pdf_processor* proc)
{
    return reinterpret_cast<PdfWalker*>(proc);
}

WalkState* Current(PdfWalker* w)
{
    return &w->stack[w->top];
}

void SetColour(fz_context* ctx, WalkColour* c, fz_colorspace* cs)
{
    fz_colorspace* kept = cs ? fz_keep_colorspace(ctx, cs) : nullptr;
    fz_drop_colorspace(ctx, c->cs);
    c->cs = kept;
    // The initial colour of a space: full tint for spot inks, black for CMYK, 0 otherwise.
    const int n = cs ? fz_colorspace_n(ctx, cs) : 0;
    const int spot = cs && fz_colorspace_type(ctx, cs) == FZ_COLORSPACE_SEPARATION;
    for (int i = 0; i < FZ_MAX_COLORS; ++i)
        c->v[i] = spot && i < n ? 1.0f : 0.0f;
    if (cs && fz_colorspace_is_cmyk(ctx, cs))
        c->v[3] = 1.0f;
}

void SetValues(WalkColour* c, int n, const float* values)
{
    for (int i = 0; i < n && i < FZ_MAX_COLORS; ++i)
        c->v[i] = values[i];
}

// The ink of a Separation space (DeviceN spaces of several inks have none).
const char* Colorant(fz_context* ctx, fz_colorspace* cs)
{
    if (!cs || fz_colorspace_type(ctx, cs) != FZ_COLORSPACE_SEPARATION || fz_colorspace_n(ctx, cs) != 1)
        return nullptr;
    return fz_colorspace_colorant(ctx, cs, 0);
}

void ReportColorant(fz_context* ctx, PdfWalker* w, fz_colorspace* cs, const float* colour)
{
    const char* name = Colorant(ctx, cs);
    if (!name || !w->sink->colorant)
        return;
    float rgb[3];
    PdfColourToRgb(ctx, cs, colour, rgb);
    w->sink->colorant(w->sink->user, name, rgb);
}

void ReportFullTint(fz_context* ctx, PdfWalker* w, fz_colorspace* cs)
{
    float full[FZ_MAX_COLORS];
    for (float& v : full)
        v = 1.0f;
    ReportColorant(ctx, w, cs, full);
}

void AddSegment(fz_context* ctx, PdfWalker* w, float x0, float y0, float x1, float y1)
{
    if (w->count == w->capacity) {
        const int grown = w->capacity ? w->capacity * 2 : 64;
        w->segments = static_cast<float*>(fz_realloc(ctx, w->segments, size_t(grown) * 4 * sizeof(float)));
        w->capacity = grown;
    }
    const fz_point a = fz_transform_point_xy(x0, y0, Current(w)->ctm);
    const fz_point b = fz_transform_point_xy(x1, y1, Current(w)->ctm);
    float* s = w->segments + size_t(w->count) * 4;
    s[0] = a.x;
    s[1] = a.y;
    s[2] = b.x;
    s[3] = b.y;
    ++w->count;
}

// 32 points of a cubic at even parameter steps; kept apart so that its vectors never sit on a
// frame the library can jump over.
void SampleCubic(const float p[8], float out[64])
{
    const BezierSegment bezier(QVector2D(p[0], p[1]), QVector2D(p[6], p[7]), QVector2D(p[2], p[3]), QVector2D(p[4], p[5]));
    QVector<QVector2D> points;
    bezier.Sample(32, points);
    for (int i = 0; i < 32; ++i) {
        out[2 * i] = points[i].x();
        out[2 * i + 1] = points[i].y();
    }
}

void Curve(fz_context* ctx, PdfWalker* w, float x1, float y1, float x2, float y2, float x3, float y3)
{
    const float p[8] = {w->cx, w->cy, x1, y1, x2, y2, x3, y3};
    float samples[64];
    SampleCubic(p, samples);
    for (int i = 0; i < 31; ++i)
        AddSegment(ctx, w, samples[2 * i], samples[2 * i + 1], samples[2 * i + 2], samples[2 * i + 3]);
    w->cx = x3;
    w->cy = y3;
}

void Paint(fz_context* ctx, pdf_processor* proc, int close)
{
    PdfWalker* w = Walker(proc);
    if (w->hidden) {
        w->count = 0;
        w->rectangle = 0;
        w->cx = w->cy = w->sx = w->sy = 0;
        return;
    }
    if (close)
        AddSegment(ctx, w, w->cx, w->cy, w->sx, w->sy);
    WalkState* s = Current(w);
    ReportColorant(ctx, w, s->stroke.cs, s->stroke.v);
    ReportColorant(ctx, w, s->fill.cs, s->fill.v);
    if (w->sink->path) {
        float rgb[3];
        PdfColourToRgb(ctx, s->stroke.cs, s->stroke.v, rgb);
        w->sink->path(w->sink->user, w->segments, w->count, w->rectangle, rgb);
    }
    w->count = 0;
    w->rectangle = 0;
    w->cx = w->cy = w->sx = w->sy = 0;
}

void PaintText(fz_context* ctx, PdfWalker* w)
{
    if (w->hidden)
        return;
    WalkState* s = Current(w);
    ReportColorant(ctx, w, s->stroke.cs, s->stroke.v);
    ReportColorant(ctx, w, s->fill.cs, s->fill.v);
}

void WalkQ(fz_context* ctx, pdf_processor* proc)
{
    PdfWalker* w = Walker(proc);
    if (w->top + 1 == w->cap) {
        const int grown = w->cap * 2;
        w->stack = static_cast<WalkState*>(fz_realloc(ctx, w->stack, size_t(grown) * sizeof(WalkState)));
        w->cap = grown;
    }
    w->stack[w->top + 1] = w->stack[w->top];
    ++w->top;
    fz_keep_colorspace(ctx, Current(w)->stroke.cs);
    fz_keep_colorspace(ctx, Current(w)->fill.cs);
}

void PopState(fz_context* ctx, PdfWalker* w)
{
    fz_drop_colorspace(ctx, Current(w)->stroke.cs);
    fz_drop_colorspace(ctx, Current(w)->fill.cs);
    --w->top;
}

void WalkRestore(fz_context* ctx, pdf_processor* proc)
{
    PdfWalker* w = Walker(proc);
    if (w->top > 0)
        PopState(ctx, w);
}

void WalkCm(fz_context*, pdf_processor* proc, float a, float b, float c, float d, float e, float f)
{
    WalkState* s = Current(Walker(proc));
    s->ctm = fz_concat(fz_make_matrix(a, b, c, d, e, f), s->ctm);
}

void WalkM(fz_context*, pdf_processor* proc, float x, float y)
{
    PdfWalker* w = Walker(proc);
    w->cx = w->sx = x;
    w->cy = w->sy = y;
}

void WalkL(fz_context* ctx, pdf_processor* proc, float x, float y)
{
    PdfWalker* w = Walker(proc);
    AddSegment(ctx, w, w->cx, w->cy, x, y);
    w->cx = x;
    w->cy = y;
}

void WalkC(fz_context* ctx, pdf_processor* proc, float x1, float y1, float x2, float y2, float x3, float y3)
{
    Curve(ctx, Walker(proc), x1, y1, x2, y2, x3, y3);
}

void WalkV(fz_context* ctx, pdf_processor* proc, float x2, float y2, float x3, float y3)
{
    PdfWalker* w = Walker(proc);
    Curve(ctx, w, w->cx, w->cy, x2, y2, x3, y3);
}

void WalkY(fz_context* ctx, pdf_processor* proc, float x1, float y1, float x3, float y3)
{
    Curve(ctx, Walker(proc), x1, y1, x3, y3, x3, y3);
}

void WalkH(fz_context* ctx, pdf_processor* proc)
{
    PdfWalker* w = Walker(proc);
    AddSegment(ctx, w, w->cx, w->cy, w->sx, w->sy);
}

void WalkRe(fz_context* ctx, pdf_processor* proc, float x, float y, float width, float height)
{
    PdfWalker* w = Walker(proc);
    AddSegment(ctx, w, x, y, x, y + height);
    AddSegment(ctx, w, x, y + height, x + width, y + height);
    AddSegment(ctx, w, x + width, y + height, x + width, y);
    AddSegment(ctx, w, x + width, y, x, y);
    w->rectangle = 1;
}

void WalkPaint(fz_context* ctx, pdf_processor* proc)
{
    Paint(ctx, proc, 0);
}

void WalkClosePaint(fz_context* ctx, pdf_processor* proc)
{
    Paint(ctx, proc, 1);
}

void WalkText(fz_context* ctx, pdf_processor* proc, char*, size_t)
{
    PaintText(ctx, Walker(proc));
}

void WalkTJ(fz_context* ctx, pdf_processor* proc, pdf_obj*)
{
    PaintText(ctx, Walker(proc));
}

void WalkDquote(fz_context* ctx, pdf_processor* proc, float, float, char*, size_t)
{
    PaintText(ctx, Walker(proc));
}

void WalkStrokeSpace(fz_context* ctx, pdf_processor* proc, const char*, fz_colorspace* cs)
{
    SetColour(ctx, &Current(Walker(proc))->stroke, cs);
}

void WalkFillSpace(fz_context* ctx, pdf_processor* proc, const char*, fz_colorspace* cs)
{
    SetColour(ctx, &Current(Walker(proc))->fill, cs);
}

void WalkStrokeColour(fz_context*, pdf_processor* proc, int n, float* colour)
{
    SetValues(&Current(Walker(proc))->stroke, n, colour);
}

void WalkFillColour(fz_context*, pdf_processor* proc, int n, float* colour)
{
    SetValues(&Current(Walker(proc))->fill, n, colour);
}

void WalkStrokePattern(fz_context* ctx, pdf_processor* proc, const char*, pdf_pattern*, int, float*)
{
    SetColour(ctx, &Current(Walker(proc))->stroke, nullptr);
}

void WalkFillPattern(fz_context* ctx, pdf_processor* proc, const char*, pdf_pattern*, int, float*)
{
    SetColour(ctx, &Current(Walker(proc))->fill, nullptr);
}

void WalkStrokeShade(fz_context* ctx, pdf_processor* proc, const char*, fz_shade*)
{
    SetColour(ctx, &Current(Walker(proc))->stroke, nullptr);
}

void WalkFillShade(fz_context* ctx, pdf_processor* proc, const char*, fz_shade*)
{
    SetColour(ctx, &Current(Walker(proc))->fill, nullptr);
}

void SetDevice(fz_context* ctx, WalkColour* c, fz_colorspace* cs, int n, const float* v)
{
    SetColour(ctx, c, cs);
    SetValues(c, n, v);
}

void WalkGStroke(fz_context* ctx, pdf_processor* proc, float g)
{
    SetDevice(ctx, &Current(Walker(proc))->stroke, fz_device_gray(ctx), 1, &g);
}

void WalkGFill(fz_context* ctx, pdf_processor* proc, float g)
{
    SetDevice(ctx, &Current(Walker(proc))->fill, fz_device_gray(ctx), 1, &g);
}

void WalkRgbStroke(fz_context* ctx, pdf_processor* proc, float r, float g, float b)
{
    const float v[3] = {r, g, b};
    SetDevice(ctx, &Current(Walker(proc))->stroke, fz_device_rgb(ctx), 3, v);
}

void WalkRgbFill(fz_context* ctx, pdf_processor* proc, float r, float g, float b)
{
    const float v[3] = {r, g, b};
    SetDevice(ctx, &Current(Walker(proc))->fill, fz_device_rgb(ctx), 3, v);
}

void WalkCmykStroke(fz_context* ctx, pdf_processor* proc, float c, float m, float y, float k)
{
    const float v[4] = {c, m, y, k};
    SetDevice(ctx, &Current(Walker(proc))->stroke, fz_device_cmyk(ctx), 4, v);
}

void WalkCmykFill(fz_context* ctx, pdf_processor* proc, float c, float m, float y, float k)
{
    const float v[4] = {c, m, y, k};
    SetDevice(ctx, &Current(Walker(proc))->fill, fz_device_cmyk(ctx), 4, v);
}

// An image drawn while the fill space is a spot ink counts as a fill in that ink; otherwise the
// image's own space counts at full tint.
void Image(fz_context* ctx, PdfWalker* w, fz_image* image)
{
    if (w->hidden)
        return;
    WalkState* s = Current(w);
    if (Colorant(ctx, s->fill.cs))
        ReportColorant(ctx, w, s->fill.cs, s->fill.v);
    else if (image && !image->imagemask)
        ReportFullTint(ctx, w, image->colorspace);
}

void WalkInlineImage(fz_context* ctx, pdf_processor* proc, fz_image* image, const char*)
{
    Image(ctx, Walker(proc), image);
}

void WalkImage(fz_context* ctx, pdf_processor* proc, const char*, fz_image* image)
{
    Image(ctx, Walker(proc), image);
}

void WalkShading(fz_context* ctx, pdf_processor* proc, const char*, fz_shade* shade)
{
    if (shade && !Walker(proc)->hidden)
        ReportFullTint(ctx, Walker(proc), shade->colorspace);
}

void WalkForm(fz_context* ctx, pdf_processor* proc, const char*, pdf_obj* form, pdf_obj* pageResources)
{
    PdfWalker* w = Walker(proc);
    if (w->hidden || w->depth >= kWalkFormDepth ||
        (w->usage && pdf_is_ocg_hidden(ctx, w->doc, nullptr, w->usage, pdf_dict_get(ctx, form, PDF_NAME(OC)))) ||
        pdf_mark_obj(ctx, form))
        return;
    const int top = w->top;
    ++w->depth;
    fz_try(ctx)
    {
        WalkQ(ctx, proc);
        WalkState* s = Current(w);
        s->ctm = fz_concat(pdf_dict_get_matrix(ctx, form, PDF_NAME(Matrix)), s->ctm);
        pdf_obj* resources = pdf_dict_get(ctx, form, PDF_NAME(Resources));
        pdf_process_contents(ctx, proc, w->doc, resources ? resources : pageResources, form, nullptr);
    }
    fz_always(ctx)
    {
        --w->depth;
        while (w->top > top)
            PopState(ctx, w);
        pdf_unmark_obj(ctx, form);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

// Optional content: the layer states of the document, when the walk has a usage.
void OpenMarked(PdfWalker* w, int hides)
{
    if (w->marked < int(sizeof w->markedHidden))
        w->markedHidden[w->marked] = (unsigned char)hides;
    ++w->marked;
    w->hidden += hides;
}

void WalkBMC(fz_context*, pdf_processor* proc, const char*)
{
    OpenMarked(Walker(proc), 0);
}

void WalkBDC(fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj*, pdf_obj* cooked)
{
    PdfWalker* w = Walker(proc);
    const int hides = w->usage && tag && !std::strcmp(tag, "OC") && pdf_is_ocg_hidden(ctx, w->doc, nullptr, w->usage, cooked);
    OpenMarked(w, hides ? 1 : 0);
}

void WalkEMC(fz_context*, pdf_processor* proc)
{
    PdfWalker* w = Walker(proc);
    if (w->marked == 0)
        return;
    --w->marked;
    if (w->marked < int(sizeof w->markedHidden))
        w->hidden -= w->markedHidden[w->marked];
}

void DropWalker(fz_context* ctx, pdf_processor* proc)
{
    PdfWalker* w = Walker(proc);
    while (w->stack && w->top >= 0)
        PopState(ctx, w);
    fz_free(ctx, w->stack);
    fz_free(ctx, w->segments);
}

} // namespace

void WalkPdfContent(fz_context* ctx, pdf_document* doc, pdf_page* page, const char* usage, const PdfWalkSink& sink)
{
    PdfWalker* w = static_cast<PdfWalker*>(pdf_new_processor(ctx, sizeof(PdfWalker)));
    w->doc = doc;
    w->sink = &sink;
    w->usage = usage;
    w->super.drop_processor = DropWalker;
    fz_try(ctx)
    {
        w->cap = 16;
        w->stack = static_cast<WalkState*>(fz_calloc(ctx, size_t(w->cap), sizeof(WalkState)));
        w->top = 0;
        w->stack[0].ctm = fz_identity;
        SetColour(ctx, &w->stack[0].stroke, fz_device_gray(ctx));
        SetColour(ctx, &w->stack[0].fill, fz_device_gray(ctx));

        pdf_processor* p = &w->super;
        p->op_q = WalkQ;
        p->op_Q = WalkRestore;
        p->op_cm = WalkCm;
        p->op_m = WalkM;
        p->op_l = WalkL;
        p->op_c = WalkC;
        p->op_v = WalkV;
        p->op_y = WalkY;
        p->op_h = WalkH;
        p->op_re = WalkRe;
        p->op_S = WalkPaint;
        p->op_s = WalkClosePaint;
        p->op_F = WalkPaint;
        p->op_f = WalkPaint;
        p->op_fstar = WalkPaint;
        p->op_B = WalkPaint;
        p->op_Bstar = WalkPaint;
        p->op_b = WalkClosePaint;
        p->op_bstar = WalkClosePaint;
        p->op_n = WalkPaint;
        p->op_TJ = WalkTJ;
        p->op_Tj = WalkText;
        p->op_squote = WalkText;
        p->op_dquote = WalkDquote;
        p->op_CS = WalkStrokeSpace;
        p->op_cs = WalkFillSpace;
        p->op_SC_pattern = WalkStrokePattern;
        p->op_sc_pattern = WalkFillPattern;
        p->op_SC_shade = WalkStrokeShade;
        p->op_sc_shade = WalkFillShade;
        p->op_SC_color = WalkStrokeColour;
        p->op_sc_color = WalkFillColour;
        p->op_G = WalkGStroke;
        p->op_g = WalkGFill;
        p->op_RG = WalkRgbStroke;
        p->op_rg = WalkRgbFill;
        p->op_K = WalkCmykStroke;
        p->op_k = WalkCmykFill;
        p->op_BI = WalkInlineImage;
        p->op_sh = WalkShading;
        p->op_Do_image = WalkImage;
        p->op_Do_form = WalkForm;
        p->op_BMC = WalkBMC;
        p->op_BDC = WalkBDC;
        p->op_EMC = WalkEMC;
        // Resources first: the installed header names the two the other way round.
        pdf_process_contents(ctx, p, doc, pdf_page_resources(ctx, page), pdf_page_contents(ctx, page), nullptr);
        pdf_close_processor(ctx, p);
    }
    fz_always(ctx)
    {
        pdf_drop_processor(ctx, &w->super);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

} // namespace ka
