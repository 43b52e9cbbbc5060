#include "artwork/PdfContentWalker.h"

#include "artwork/PdfColourDevice.h"
#include "geometry/primitives/BezierSegment.h"

#include <algorithm>
#include <cmath>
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
    float strokeAlpha; // CA
    float fillAlpha;   // ca
    int strokeOverprint; // OP
    int fillOverprint;   // op
    pdf_font_desc* font; // Tf, held while the walk counts glyph procedures
};

// A path operator kept until its painting operator, so that a rewrite can set colours first.
struct WalkPathOp
{
    int code; // 'm', 'l', 'c', 'v', 'y', 'h', 'r'
    float v[6];
};

// A form a rewrite wrote: drawn again with the same content and resources, it is drawn from the
// same new form (name: the one it was last given in a stream's forms).
struct RewrittenForm
{
    unsigned long long hash; // of the form's number and the new content
    int form;
    fz_buffer* content;
    pdf_obj* resources;
    pdf_obj* ref;
    char name[32];
};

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
    // Rewriting: the processor the content goes on to, the resources of the stream being
    // written, the path operators of the path under construction and its pending clip.
    pdf_processor* chain;
    pdf_obj* resources;
    // A form's resources are its own as read until the rewrite adds to them: then a copy
    // (WritableResources), held here. The page's own are added to where they are.
    int resourcesWritable;
    pdf_obj* resourcesCopy;
    WalkPathOp* pathOps;
    int pathCount;
    int pathCapacity;
    int clip; // 0 none, 1 W, 2 W*
    int names; // where the search for a free name of our forms in the resources starts
    RewrittenForm* rewritten;
    int rewrittenCount;
    int rewrittenCapacity;
    int* rewrittenSlots; // open addressing by hash: an index into rewritten + 1, or 0
    int slotCount;       // a power of two, at least twice rewrittenCount
    // Walking everything a rendering runs: the glyph procedures of Type 3 fonts too, each font
    // once (by object number; a font written in place each time).
    int glyphProcedures;
    int* glyphFonts;
    int glyphFontCount;
    int glyphFontCapacity;
    long long operators; // of the whole walk, against sink->operatorLimit
    long long segmentsTotal; // against sink->segmentLimit
    double drawCost;         // against sink->drawLimit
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

[[noreturn]] void StopAtLimit(fz_context* ctx, PdfWalker* w, PdfWalkLimit limit)
{
    if (w->sink->overLimit)
        *w->sink->overLimit = limit;
    fz_throw(ctx, FZ_ERROR_ABORT, "the content is too large to walk");
}

// One content operator more; forms drawn many times count each time, so nested forms that repeat
// each other cannot make a small file walk for minutes.
void CountOperator(fz_context* ctx, PdfWalker* w, int weight = 1)
{
    if (w->sink->operatorLimit > 0 && (w->operators += weight) > w->sink->operatorLimit)
        StopAtLimit(ctx, w, PdfTooManyOperators);
}


// Drawing work more, in paths (PdfWalkSink::drawLimit).
void AddDrawCost(fz_context* ctx, PdfWalker* w, double cost)
{
    if (w->sink->drawLimit > 0 && (w->drawCost += cost) > w->sink->drawLimit)
        StopAtLimit(ctx, w, PdfTooCostlyToDraw);
}

void AddSegment(fz_context* ctx, PdfWalker* w, float x0, float y0, float x1, float y1)
{
    if (w->sink->segmentLimit > 0 && ++w->segmentsTotal > w->sink->segmentLimit)
        StopAtLimit(ctx, w, PdfTooManySegments);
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

void KeepPathOp(fz_context* ctx, PdfWalker* w, int code, float a = 0, float b = 0, float c = 0, float d = 0,
                float e = 0, float f = 0)
{
    if (!w->chain)
        return;
    if (w->pathCount == w->pathCapacity) {
        const int grown = w->pathCapacity ? w->pathCapacity * 2 : 32;
        w->pathOps = static_cast<WalkPathOp*>(fz_realloc(ctx, w->pathOps, size_t(grown) * sizeof(WalkPathOp)));
        w->pathCapacity = grown;
    }
    WalkPathOp* op = &w->pathOps[w->pathCount++];
    op->code = code;
    op->v[0] = a;
    op->v[1] = b;
    op->v[2] = c;
    op->v[3] = d;
    op->v[4] = e;
    op->v[5] = f;
}

void EmitPathOps(fz_context* ctx, PdfWalker* w)
{
    pdf_processor* c = w->chain;
    for (int i = 0; i < w->pathCount; ++i) {
        const float* v = w->pathOps[i].v;
        switch (w->pathOps[i].code) {
        case 'm': c->op_m(ctx, c, v[0], v[1]); break;
        case 'l': c->op_l(ctx, c, v[0], v[1]); break;
        case 'c': c->op_c(ctx, c, v[0], v[1], v[2], v[3], v[4], v[5]); break;
        case 'v': c->op_v(ctx, c, v[0], v[1], v[2], v[3]); break;
        case 'y': c->op_y(ctx, c, v[0], v[1], v[2], v[3]); break;
        case 'h': c->op_h(ctx, c); break;
        case 'r': c->op_re(ctx, c, v[0], v[1], v[2], v[3]); break;
        }
    }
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

enum WalkPaintOp { PaintS, Paints, PaintF, Paintf, PaintfStar, PaintB, PaintBStar, Paintb, PaintbStar, Paintn };

int PaintStrokes(int code)
{
    return code == PaintS || code == Paints || code == PaintB || code == PaintBStar || code == Paintb ||
           code == PaintbStar;
}

int PaintFills(int code)
{
    return code != PaintS && code != Paints && code != Paintn;
}

int IsRemoved(fz_context* ctx, PdfWalker* w, fz_colorspace* cs)
{
    const char* name = Colorant(ctx, cs);
    return name && w->sink->removed && w->sink->removed(w->sink->user, name);
}

// The resources of a rewritten form once the rewrite adds to them: the form's entries, with the
// categories it adds to (forms, opacity states) copied. The form as read keeps its resources, and
// what one drawing of a form adds never lands in a dictionary all its drawings share: a form drawn
// ten thousand times gathered ten thousand names there, each found past all the earlier ones, and
// every rewritten copy of it wrote them all out again (a minute for a file of two kilobytes).
pdf_obj* WritableResources(fz_context* ctx, PdfWalker* w)
{
    if (w->resourcesWritable)
        return w->resources;
    pdf_obj* own =
        pdf_is_dict(ctx, w->resources) ? pdf_copy_dict(ctx, w->resources) : pdf_new_dict(ctx, w->doc, 2);
    fz_try(ctx)
    {
        for (pdf_obj* category : {PDF_NAME(XObject), PDF_NAME(ExtGState)}) {
            pdf_obj* entries = pdf_dict_get(ctx, own, category);
            if (pdf_is_dict(ctx, entries))
                pdf_dict_put_drop(ctx, own, category, pdf_copy_dict(ctx, entries));
        }
    }
    fz_catch(ctx)
    {
        pdf_drop_obj(ctx, own);
        fz_rethrow(ctx);
    }
    w->resources = own;
    w->resourcesCopy = own;
    w->resourcesWritable = 1;
    return own;
}

// The name of an ExtGState of the stream's resources that sets these opacities (ours, reused
// when one with the same values exists; other names are never touched).
void OpacityStateName(fz_context* ctx, PdfWalker* w, float fillAlpha, float strokeAlpha, char name[32], pdf_obj** state)
{
    pdf_obj* states = pdf_dict_get(ctx, w->resources, PDF_NAME(ExtGState));
    for (int n = 0;; ++n) {
        fz_snprintf(name, 32, "KaGs%d", n);
        pdf_obj* existing = pdf_dict_gets(ctx, states, name);
        if (!existing)
            break;
        if (pdf_dict_len(ctx, existing) == 3 && pdf_dict_get_real(ctx, existing, PDF_NAME(ca)) == fillAlpha &&
            pdf_dict_get_real(ctx, existing, PDF_NAME(CA)) == strokeAlpha && pdf_dict_get(ctx, existing, PDF_NAME(Type))) {
            *state = existing;
            return;
        }
    }
    pdf_obj* own = WritableResources(ctx, w);
    states = pdf_dict_get(ctx, own, PDF_NAME(ExtGState));
    if (!pdf_is_dict(ctx, states))
        states = pdf_dict_put_dict(ctx, own, PDF_NAME(ExtGState), 4);
    pdf_obj* gs = pdf_new_dict(ctx, w->doc, 3);
    fz_try(ctx)
    {
        pdf_dict_put(ctx, gs, PDF_NAME(Type), PDF_NAME(ExtGState));
        pdf_dict_put_real(ctx, gs, PDF_NAME(ca), fillAlpha);
        pdf_dict_put_real(ctx, gs, PDF_NAME(CA), strokeAlpha);
        pdf_dict_puts(ctx, states, name, gs);
    }
    fz_always(ctx)
    {
        pdf_drop_obj(ctx, gs);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    *state = pdf_dict_gets(ctx, states, name);
}

void EmitOpacity(fz_context* ctx, PdfWalker* w, float fillAlpha, float strokeAlpha)
{
    char name[32];
    pdf_obj* state = nullptr;
    OpacityStateName(ctx, w, fillAlpha, strokeAlpha, name, &state);
    w->chain->op_gs_begin(ctx, w->chain, name, state);
    if (w->chain->op_gs_end)
        w->chain->op_gs_end(ctx, w->chain);
}

// What a rewrite changes around one painting: inks that go become tint 0, or nothing where they
// overprint.
struct WalkChange
{
    int zeroStroke, zeroFill, hideStroke, hideFill;
};

WalkChange ChangeFor(fz_context* ctx, PdfWalker* w, int strokes, int fills)
{
    WalkState* s = Current(w);
    const int strokeGone = strokes && IsRemoved(ctx, w, s->stroke.cs);
    const int fillGone = fills && IsRemoved(ctx, w, s->fill.cs);
    return {strokeGone && !s->strokeOverprint, fillGone && !s->fillOverprint, strokeGone && s->strokeOverprint,
            fillGone && s->fillOverprint};
}

void BeginChange(fz_context* ctx, PdfWalker* w, const WalkChange& c)
{
    static const float zeros[FZ_MAX_COLORS] = {};
    WalkState* s = Current(w);
    if (c.zeroStroke)
        w->chain->op_SC_color(ctx, w->chain, fz_colorspace_n(ctx, s->stroke.cs), const_cast<float*>(zeros));
    if (c.zeroFill)
        w->chain->op_sc_color(ctx, w->chain, fz_colorspace_n(ctx, s->fill.cs), const_cast<float*>(zeros));
    if (c.hideStroke || c.hideFill)
        EmitOpacity(ctx, w, c.hideFill ? 0.0f : s->fillAlpha, c.hideStroke ? 0.0f : s->strokeAlpha);
}

void EndChange(fz_context* ctx, PdfWalker* w, const WalkChange& c)
{
    WalkState* s = Current(w);
    if (c.zeroStroke)
        w->chain->op_SC_color(ctx, w->chain, fz_colorspace_n(ctx, s->stroke.cs), s->stroke.v);
    if (c.zeroFill)
        w->chain->op_sc_color(ctx, w->chain, fz_colorspace_n(ctx, s->fill.cs), s->fill.v);
    if (c.hideStroke || c.hideFill)
        EmitOpacity(ctx, w, s->fillAlpha, s->strokeAlpha);
}

void EmitPaintOp(fz_context* ctx, pdf_processor* c, int code)
{
    switch (code) {
    case PaintS: c->op_S(ctx, c); break;
    case Paints: c->op_s(ctx, c); break;
    case PaintF: c->op_F(ctx, c); break;
    case Paintf: c->op_f(ctx, c); break;
    case PaintfStar: c->op_fstar(ctx, c); break;
    case PaintB: c->op_B(ctx, c); break;
    case PaintBStar: c->op_Bstar(ctx, c); break;
    case Paintb: c->op_b(ctx, c); break;
    case PaintbStar: c->op_bstar(ctx, c); break;
    default: c->op_n(ctx, c); break;
    }
}

void EmitClip(fz_context* ctx, PdfWalker* w)
{
    if (w->clip == 1)
        w->chain->op_W(ctx, w->chain);
    else if (w->clip == 2)
        w->chain->op_Wstar(ctx, w->chain);
}

void RewritePaint(fz_context* ctx, PdfWalker* w, int code)
{
    const int strokes = PaintStrokes(code);
    const int fills = PaintFills(code);
    const WalkChange change = ChangeFor(ctx, w, strokes, fills);
    const int changed = change.zeroStroke || change.zeroFill || change.hideStroke || change.hideFill;
    int clip = w->clip;
    if (changed && clip) {
        // The clip stays in force after the painting, so it is set on its own first.
        EmitPathOps(ctx, w);
        EmitClip(ctx, w);
        w->chain->op_n(ctx, w->chain);
        clip = 0;
    }
    if (changed)
        BeginChange(ctx, w, change);
    EmitPathOps(ctx, w);
    if (clip)
        EmitClip(ctx, w);
    EmitPaintOp(ctx, w->chain, code);
    if (changed)
        EndChange(ctx, w, change);
}

void Paint(fz_context* ctx, pdf_processor* proc, int code)
{
    CountOperator(ctx, Walker(proc));
    PdfWalker* w = Walker(proc);
    const int close = code == Paints || code == Paintb || code == PaintbStar;
    if (w->chain)
        RewritePaint(ctx, w, code);
    w->pathCount = 0;
    w->clip = 0;
    if (w->hidden) {
        w->count = 0;
        w->rectangle = 0;
        w->cx = w->cy = w->sx = w->sy = 0;
        return;
    }
    if (close)
        AddSegment(ctx, w, w->cx, w->cy, w->sx, w->sy);
    AddDrawCost(ctx, w, kPdfPathCost);
    WalkState* s = Current(w);
    ReportColorant(ctx, w, s->stroke.cs, s->stroke.v);
    ReportColorant(ctx, w, s->fill.cs, s->fill.v);
    if (w->sink->path) {
        // A shape that is only filled shows in its fill colour: die-lines drawn as filled
        // hairline shapes keep their cut and crease colours apart.
        const WalkColour& colour = PaintFills(code) && !PaintStrokes(code) ? s->fill : s->stroke;
        float rgb[3];
        PdfColourToRgb(ctx, colour.cs, colour.v, rgb);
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

void PushState(fz_context* ctx, pdf_processor* proc)
{
    PdfWalker* w = Walker(proc);
    if (w->sink->stateLimit > 0 && w->top >= w->sink->stateLimit)
        StopAtLimit(ctx, w, PdfStatesTooDeep);
    if (w->top + 1 == w->cap) {
        const int grown = w->cap * 2;
        w->stack = static_cast<WalkState*>(fz_realloc(ctx, w->stack, size_t(grown) * sizeof(WalkState)));
        w->cap = grown;
    }
    w->stack[w->top + 1] = w->stack[w->top];
    ++w->top;
    fz_keep_colorspace(ctx, Current(w)->stroke.cs);
    fz_keep_colorspace(ctx, Current(w)->fill.cs);
    if (Current(w)->font)
        pdf_keep_font(ctx, Current(w)->font);
}

#define KA_WALK_FORWARD(op, params, args)                                                                   \
    void Forward_##op params                                                                                \
    {                                                                                                       \
        CountOperator(ctx, Walker(proc));                                                                   \
        pdf_processor* c = Walker(proc)->chain;                                                             \
        if (c && c->op)                                                                                     \
            c->op args;                                                                                     \
    }

KA_WALK_FORWARD(op_q, (fz_context * ctx, pdf_processor* proc), (ctx, c))
KA_WALK_FORWARD(op_Q, (fz_context * ctx, pdf_processor* proc), (ctx, c))
KA_WALK_FORWARD(op_cm, (fz_context * ctx, pdf_processor* proc, float a, float b, float cc, float d, float e, float f),
                (ctx, c, a, b, cc, d, e, f))
KA_WALK_FORWARD(op_w, (fz_context * ctx, pdf_processor* proc, float v), (ctx, c, v))
KA_WALK_FORWARD(op_j, (fz_context * ctx, pdf_processor* proc, int v), (ctx, c, v))
KA_WALK_FORWARD(op_J, (fz_context * ctx, pdf_processor* proc, int v), (ctx, c, v))
KA_WALK_FORWARD(op_M, (fz_context * ctx, pdf_processor* proc, float v), (ctx, c, v))
KA_WALK_FORWARD(op_d, (fz_context * ctx, pdf_processor* proc, pdf_obj* array, float phase), (ctx, c, array, phase))
KA_WALK_FORWARD(op_ri, (fz_context * ctx, pdf_processor* proc, const char* intent), (ctx, c, intent))
KA_WALK_FORWARD(op_i, (fz_context * ctx, pdf_processor* proc, float v), (ctx, c, v))
KA_WALK_FORWARD(op_gs_begin, (fz_context * ctx, pdf_processor* proc, const char* name, pdf_obj* state), (ctx, c, name, state))
KA_WALK_FORWARD(op_gs_end, (fz_context * ctx, pdf_processor* proc), (ctx, c))
KA_WALK_FORWARD(op_BT, (fz_context * ctx, pdf_processor* proc), (ctx, c))
KA_WALK_FORWARD(op_ET, (fz_context * ctx, pdf_processor* proc), (ctx, c))
KA_WALK_FORWARD(op_Tc, (fz_context * ctx, pdf_processor* proc, float v), (ctx, c, v))
KA_WALK_FORWARD(op_Tw, (fz_context * ctx, pdf_processor* proc, float v), (ctx, c, v))
KA_WALK_FORWARD(op_Tz, (fz_context * ctx, pdf_processor* proc, float v), (ctx, c, v))
KA_WALK_FORWARD(op_TL, (fz_context * ctx, pdf_processor* proc, float v), (ctx, c, v))
KA_WALK_FORWARD(op_Tf, (fz_context * ctx, pdf_processor* proc, const char* name, pdf_font_desc* font, float size),
                (ctx, c, name, font, size))
KA_WALK_FORWARD(op_Tr, (fz_context * ctx, pdf_processor* proc, int v), (ctx, c, v))
KA_WALK_FORWARD(op_Ts, (fz_context * ctx, pdf_processor* proc, float v), (ctx, c, v))
KA_WALK_FORWARD(op_Td, (fz_context * ctx, pdf_processor* proc, float x, float y), (ctx, c, x, y))
KA_WALK_FORWARD(op_TD, (fz_context * ctx, pdf_processor* proc, float x, float y), (ctx, c, x, y))
KA_WALK_FORWARD(op_Tm, (fz_context * ctx, pdf_processor* proc, float a, float b, float cc, float d, float e, float f),
                (ctx, c, a, b, cc, d, e, f))
KA_WALK_FORWARD(op_Tstar, (fz_context * ctx, pdf_processor* proc), (ctx, c))
KA_WALK_FORWARD(op_d0, (fz_context * ctx, pdf_processor* proc, float wx, float wy), (ctx, c, wx, wy))
KA_WALK_FORWARD(op_d1, (fz_context * ctx, pdf_processor* proc, float wx, float wy, float a, float b, float cc, float d),
                (ctx, c, wx, wy, a, b, cc, d))
KA_WALK_FORWARD(op_MP, (fz_context * ctx, pdf_processor* proc, const char* tag), (ctx, c, tag))
KA_WALK_FORWARD(op_DP, (fz_context * ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked),
                (ctx, c, tag, raw, cooked))
KA_WALK_FORWARD(op_BX, (fz_context * ctx, pdf_processor* proc), (ctx, c))
KA_WALK_FORWARD(op_EX, (fz_context * ctx, pdf_processor* proc), (ctx, c))
KA_WALK_FORWARD(op_CS, (fz_context * ctx, pdf_processor* proc, const char* name, fz_colorspace* cs), (ctx, c, name, cs))
KA_WALK_FORWARD(op_cs, (fz_context * ctx, pdf_processor* proc, const char* name, fz_colorspace* cs), (ctx, c, name, cs))
KA_WALK_FORWARD(op_SC_pattern, (fz_context * ctx, pdf_processor* proc, const char* name, pdf_pattern* pat, int n, float* v),
                (ctx, c, name, pat, n, v))
KA_WALK_FORWARD(op_sc_pattern, (fz_context * ctx, pdf_processor* proc, const char* name, pdf_pattern* pat, int n, float* v),
                (ctx, c, name, pat, n, v))
KA_WALK_FORWARD(op_SC_shade, (fz_context * ctx, pdf_processor* proc, const char* name, fz_shade* shade), (ctx, c, name, shade))
KA_WALK_FORWARD(op_sc_shade, (fz_context * ctx, pdf_processor* proc, const char* name, fz_shade* shade), (ctx, c, name, shade))
KA_WALK_FORWARD(op_SC_color, (fz_context * ctx, pdf_processor* proc, int n, float* v), (ctx, c, n, v))
KA_WALK_FORWARD(op_sc_color, (fz_context * ctx, pdf_processor* proc, int n, float* v), (ctx, c, n, v))
KA_WALK_FORWARD(op_G, (fz_context * ctx, pdf_processor* proc, float g), (ctx, c, g))
KA_WALK_FORWARD(op_g, (fz_context * ctx, pdf_processor* proc, float g), (ctx, c, g))
KA_WALK_FORWARD(op_RG, (fz_context * ctx, pdf_processor* proc, float r, float g, float b), (ctx, c, r, g, b))
KA_WALK_FORWARD(op_rg, (fz_context * ctx, pdf_processor* proc, float r, float g, float b), (ctx, c, r, g, b))
KA_WALK_FORWARD(op_K, (fz_context * ctx, pdf_processor* proc, float cc, float m, float y, float k), (ctx, c, cc, m, y, k))
KA_WALK_FORWARD(op_k, (fz_context * ctx, pdf_processor* proc, float cc, float m, float y, float k), (ctx, c, cc, m, y, k))
KA_WALK_FORWARD(op_BMC, (fz_context * ctx, pdf_processor* proc, const char* tag), (ctx, c, tag))
KA_WALK_FORWARD(op_BDC, (fz_context * ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked),
                (ctx, c, tag, raw, cooked))
KA_WALK_FORWARD(op_EMC, (fz_context * ctx, pdf_processor* proc), (ctx, c))

#undef KA_WALK_FORWARD

void WalkOpQ(fz_context* ctx, pdf_processor* proc)
{
    PushState(ctx, proc);
    Forward_op_q(ctx, proc);
}

void PopState(fz_context* ctx, PdfWalker* w)
{
    fz_drop_colorspace(ctx, Current(w)->stroke.cs);
    fz_drop_colorspace(ctx, Current(w)->fill.cs);
    if (Current(w)->font)
        pdf_drop_font(ctx, Current(w)->font);
    --w->top;
}

void WalkRestore(fz_context* ctx, pdf_processor* proc)
{
    PdfWalker* w = Walker(proc);
    if (w->top > 0)
        PopState(ctx, w);
    Forward_op_Q(ctx, proc);
}

void WalkCm(fz_context* ctx, pdf_processor* proc, float a, float b, float c, float d, float e, float f)
{
    WalkState* s = Current(Walker(proc));
    s->ctm = fz_concat(fz_make_matrix(a, b, c, d, e, f), s->ctm);
    Forward_op_cm(ctx, proc, a, b, c, d, e, f);
}

void WalkM(fz_context*, pdf_processor* proc, float x, float y)
{
    PdfWalker* w = Walker(proc);
    w->cx = w->sx = x;
    w->cy = w->sy = y;
}

void WalkMove(fz_context* ctx, pdf_processor* proc, float x, float y)
{
    CountOperator(ctx, Walker(proc));
    KeepPathOp(ctx, Walker(proc), 'm', x, y);
    WalkM(ctx, proc, x, y);
}

void WalkL(fz_context* ctx, pdf_processor* proc, float x, float y)
{
    CountOperator(ctx, Walker(proc));
    PdfWalker* w = Walker(proc);
    KeepPathOp(ctx, w, 'l', x, y);
    AddSegment(ctx, w, w->cx, w->cy, x, y);
    w->cx = x;
    w->cy = y;
}

void WalkC(fz_context* ctx, pdf_processor* proc, float x1, float y1, float x2, float y2, float x3, float y3)
{
    CountOperator(ctx, Walker(proc));
    KeepPathOp(ctx, Walker(proc), 'c', x1, y1, x2, y2, x3, y3);
    Curve(ctx, Walker(proc), x1, y1, x2, y2, x3, y3);
}

void WalkV(fz_context* ctx, pdf_processor* proc, float x2, float y2, float x3, float y3)
{
    CountOperator(ctx, Walker(proc));
    PdfWalker* w = Walker(proc);
    KeepPathOp(ctx, w, 'v', x2, y2, x3, y3);
    Curve(ctx, w, w->cx, w->cy, x2, y2, x3, y3);
}

void WalkY(fz_context* ctx, pdf_processor* proc, float x1, float y1, float x3, float y3)
{
    CountOperator(ctx, Walker(proc));
    KeepPathOp(ctx, Walker(proc), 'y', x1, y1, x3, y3);
    Curve(ctx, Walker(proc), x1, y1, x3, y3, x3, y3);
}

void WalkH(fz_context* ctx, pdf_processor* proc)
{
    CountOperator(ctx, Walker(proc));
    PdfWalker* w = Walker(proc);
    KeepPathOp(ctx, w, 'h');
    AddSegment(ctx, w, w->cx, w->cy, w->sx, w->sy);
}

void WalkRe(fz_context* ctx, pdf_processor* proc, float x, float y, float width, float height)
{
    CountOperator(ctx, Walker(proc));
    PdfWalker* w = Walker(proc);
    KeepPathOp(ctx, w, 'r', x, y, width, height);
    AddSegment(ctx, w, x, y, x, y + height);
    AddSegment(ctx, w, x, y + height, x + width, y + height);
    AddSegment(ctx, w, x + width, y + height, x + width, y);
    AddSegment(ctx, w, x + width, y, x, y);
    w->rectangle = 1;
}

void WalkOpS(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, PaintS); }
void WalkOps(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, Paints); }
void WalkOpF(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, PaintF); }
void WalkOpf(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, Paintf); }
void WalkOpfStar(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, PaintfStar); }
void WalkOpB(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, PaintB); }
void WalkOpBStar(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, PaintBStar); }
void WalkOpb(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, Paintb); }
void WalkOpbStar(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, PaintbStar); }
void WalkOpn(fz_context* ctx, pdf_processor* proc) { Paint(ctx, proc, Paintn); }
void WalkOpW(fz_context*, pdf_processor* proc) { Walker(proc)->clip = 1; }
void WalkOpWStar(fz_context*, pdf_processor* proc) { Walker(proc)->clip = 2; }

// Text shows: colours and opacities may change inside a text object, so the show is wrapped.
void WalkTf(fz_context* ctx, pdf_processor* proc, const char* name, pdf_font_desc* font, float size)
{
    PdfWalker* w = Walker(proc);
    if (w->glyphProcedures) {
        WalkState* s = Current(w);
        if (s->font)
            pdf_drop_font(ctx, s->font);
        s->font = font ? pdf_keep_font(ctx, font) : nullptr;
    }
    Forward_op_Tf(ctx, proc, name, font, size);
}

// A Type 3 glyph the library cannot keep as a picture (its procedure paints in the colours or
// lines of the text around it) has its procedure run again into the page at every use while the
// page is recorded: the walk reads it again at every use of it in the string.
void WalkUncachedGlyphs(fz_context* ctx, PdfWalker* w, const char* text, size_t len)
{
    pdf_font_desc* desc = w->glyphProcedures && !w->chain ? Current(w)->font : nullptr;
    fz_font* font = desc ? desc->font : nullptr;
    if (!font || !fz_font_t3_procs(ctx, font) || !desc->encoding)
        return;
    auto* p = reinterpret_cast<unsigned char*>(const_cast<char*>(text));
    unsigned char* end = p + len;
    while (p < end) {
        unsigned int code = 0;
        p += std::max(1, pdf_decode_cmap(desc->encoding, p, end, &code));
        const int cid = pdf_lookup_cmap(desc->encoding, code);
        const int gid = cid < 0 ? -1 : pdf_font_cid_to_gid(ctx, desc, cid);
        if (gid < 0 || gid > 255 || !font->t3procs[gid] || fz_glyph_cacheable(ctx, font, gid))
            continue;
        CountOperator(ctx, w, kPdfFormWeight);
        const int top = w->top;
        ++w->depth;
        fz_try(ctx)
        {
            if (w->depth > kPdfWalkFormDepth)
                StopAtLimit(ctx, w, PdfFormsTooDeep);
            PushState(ctx, &w->super);
            pdf_process_glyph(ctx, &w->super, w->doc, static_cast<pdf_obj*>(font->t3resources), font->t3procs[gid]);
        }
        fz_always(ctx)
        {
            --w->depth;
            while (w->top > top)
                PopState(ctx, w);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    }
}

WalkChange BeginText(fz_context* ctx, PdfWalker* w)
{
    PaintText(ctx, w);
    WalkChange change = {};
    if (w->chain) {
        change = ChangeFor(ctx, w, 1, 1);
        BeginChange(ctx, w, change);
    }
    return change;
}

void WalkText(fz_context* ctx, pdf_processor* proc, char* text, size_t len)
{
    PdfWalker* w = Walker(proc);
    WalkUncachedGlyphs(ctx, w, text, len);
    const WalkChange change = BeginText(ctx, w);
    if (w->chain) {
        w->chain->op_Tj(ctx, w->chain, text, len);
        EndChange(ctx, w, change);
    }
}

void WalkQuote(fz_context* ctx, pdf_processor* proc, char* text, size_t len)
{
    PdfWalker* w = Walker(proc);
    WalkUncachedGlyphs(ctx, w, text, len);
    const WalkChange change = BeginText(ctx, w);
    if (w->chain) {
        w->chain->op_squote(ctx, w->chain, text, len);
        EndChange(ctx, w, change);
    }
}

void WalkTJ(fz_context* ctx, pdf_processor* proc, pdf_obj* array)
{
    PdfWalker* w = Walker(proc);
    for (int i = 0, n = pdf_array_len(ctx, array); i < n; ++i) {
        pdf_obj* part = pdf_array_get(ctx, array, i);
        if (pdf_is_string(ctx, part))
            WalkUncachedGlyphs(ctx, w, pdf_to_str_buf(ctx, part), pdf_to_str_len(ctx, part));
    }
    const WalkChange change = BeginText(ctx, w);
    if (w->chain) {
        w->chain->op_TJ(ctx, w->chain, array);
        EndChange(ctx, w, change);
    }
}

void WalkDquote(fz_context* ctx, pdf_processor* proc, float aw, float ac, char* text, size_t len)
{
    PdfWalker* w = Walker(proc);
    WalkUncachedGlyphs(ctx, w, text, len);
    const WalkChange change = BeginText(ctx, w);
    if (w->chain) {
        w->chain->op_dquote(ctx, w->chain, aw, ac, text, len);
        EndChange(ctx, w, change);
    }
}

void WalkStrokeSpace(fz_context* ctx, pdf_processor* proc, const char* name, fz_colorspace* cs)
{
    SetColour(ctx, &Current(Walker(proc))->stroke, cs);
    Forward_op_CS(ctx, proc, name, cs);
}

void WalkFillSpace(fz_context* ctx, pdf_processor* proc, const char* name, fz_colorspace* cs)
{
    SetColour(ctx, &Current(Walker(proc))->fill, cs);
    Forward_op_cs(ctx, proc, name, cs);
}

void WalkStrokeColour(fz_context* ctx, pdf_processor* proc, int n, float* colour)
{
    SetValues(&Current(Walker(proc))->stroke, n, colour);
    Forward_op_SC_color(ctx, proc, n, colour);
}

void WalkFillColour(fz_context* ctx, pdf_processor* proc, int n, float* colour)
{
    SetValues(&Current(Walker(proc))->fill, n, colour);
    Forward_op_sc_color(ctx, proc, n, colour);
}

void WalkStrokePattern(fz_context* ctx, pdf_processor* proc, const char* name, pdf_pattern* pat, int n, float* v)
{
    SetColour(ctx, &Current(Walker(proc))->stroke, nullptr);
    Forward_op_SC_pattern(ctx, proc, name, pat, n, v);
}

void WalkFillPattern(fz_context* ctx, pdf_processor* proc, const char* name, pdf_pattern* pat, int n, float* v)
{
    SetColour(ctx, &Current(Walker(proc))->fill, nullptr);
    Forward_op_sc_pattern(ctx, proc, name, pat, n, v);
}

void WalkStrokeShade(fz_context* ctx, pdf_processor* proc, const char* name, fz_shade* shade)
{
    SetColour(ctx, &Current(Walker(proc))->stroke, nullptr);
    Forward_op_SC_shade(ctx, proc, name, shade);
}

void WalkFillShade(fz_context* ctx, pdf_processor* proc, const char* name, fz_shade* shade)
{
    SetColour(ctx, &Current(Walker(proc))->fill, nullptr);
    Forward_op_sc_shade(ctx, proc, name, shade);
}

void SetDevice(fz_context* ctx, WalkColour* c, fz_colorspace* cs, int n, const float* v)
{
    SetColour(ctx, c, cs);
    SetValues(c, n, v);
}

void WalkGStroke(fz_context* ctx, pdf_processor* proc, float g)
{
    SetDevice(ctx, &Current(Walker(proc))->stroke, fz_device_gray(ctx), 1, &g);
    Forward_op_G(ctx, proc, g);
}

void WalkGFill(fz_context* ctx, pdf_processor* proc, float g)
{
    SetDevice(ctx, &Current(Walker(proc))->fill, fz_device_gray(ctx), 1, &g);
    Forward_op_g(ctx, proc, g);
}

void WalkRgbStroke(fz_context* ctx, pdf_processor* proc, float r, float g, float b)
{
    const float v[3] = {r, g, b};
    SetDevice(ctx, &Current(Walker(proc))->stroke, fz_device_rgb(ctx), 3, v);
    Forward_op_RG(ctx, proc, r, g, b);
}

void WalkRgbFill(fz_context* ctx, pdf_processor* proc, float r, float g, float b)
{
    const float v[3] = {r, g, b};
    SetDevice(ctx, &Current(Walker(proc))->fill, fz_device_rgb(ctx), 3, v);
    Forward_op_rg(ctx, proc, r, g, b);
}

void WalkCmykStroke(fz_context* ctx, pdf_processor* proc, float c, float m, float y, float k)
{
    const float v[4] = {c, m, y, k};
    SetDevice(ctx, &Current(Walker(proc))->stroke, fz_device_cmyk(ctx), 4, v);
    Forward_op_K(ctx, proc, c, m, y, k);
}

void WalkCmykFill(fz_context* ctx, pdf_processor* proc, float c, float m, float y, float k)
{
    const float v[4] = {c, m, y, k};
    SetDevice(ctx, &Current(Walker(proc))->fill, fz_device_cmyk(ctx), 4, v);
    Forward_op_k(ctx, proc, c, m, y, k);
}

// An image drawn while the fill space is a spot ink counts as a fill in that ink; otherwise the
// image's own space counts at full tint.
void Image(fz_context* ctx, PdfWalker* w, fz_image* image)
{
    if (w->hidden)
        return;
    if (image) {
        // Decoding its pixels, whatever the resolution it is drawn at.
        const double cost = kPdfPathCost + double(image->w) * double(image->h) / kPdfImagePixelsPerPath;
        AddDrawCost(ctx, w, std::isfinite(cost) ? cost : 1e300);
    }
    WalkState* s = Current(w);
    if (Colorant(ctx, s->fill.cs))
        ReportColorant(ctx, w, s->fill.cs, s->fill.v);
    else if (image && !image->imagemask)
        ReportFullTint(ctx, w, image->colorspace);
}

// Rewriting: an image or shading in a removed ink, or drawn while the fill space is one, is drawn
// at opacity 0.
int HidesImage(fz_context* ctx, PdfWalker* w, fz_colorspace* own)
{
    return w->chain && (IsRemoved(ctx, w, Current(w)->fill.cs) || IsRemoved(ctx, w, own));
}

void BeginHidden(fz_context* ctx, PdfWalker* w, int hide)
{
    if (hide)
        EmitOpacity(ctx, w, 0.0f, Current(w)->strokeAlpha);
}

void EndHidden(fz_context* ctx, PdfWalker* w, int hide)
{
    if (hide)
        EmitOpacity(ctx, w, Current(w)->fillAlpha, Current(w)->strokeAlpha);
}

// Reports an image and, when rewriting, begins to hide it if it must go; -1 when nothing is written.
int BeginImage(fz_context* ctx, PdfWalker* w, fz_image* image)
{
    Image(ctx, w, image);
    if (!w->chain)
        return -1;
    const int hide = HidesImage(ctx, w, image ? image->colorspace : nullptr);
    BeginHidden(ctx, w, hide);
    return hide;
}

void WalkInlineImage(fz_context* ctx, pdf_processor* proc, fz_image* image, const char* colorspace)
{
    PdfWalker* w = Walker(proc);
    const int hide = BeginImage(ctx, w, image);
    if (hide < 0)
        return;
    w->chain->op_BI(ctx, w->chain, image, colorspace);
    EndHidden(ctx, w, hide);
}

void WalkImage(fz_context* ctx, pdf_processor* proc, const char* name, fz_image* image)
{
    PdfWalker* w = Walker(proc);
    const int hide = BeginImage(ctx, w, image);
    if (hide < 0)
        return;
    w->chain->op_Do_image(ctx, w->chain, name, image);
    EndHidden(ctx, w, hide);
}

void WalkShading(fz_context* ctx, pdf_processor* proc, const char* name, fz_shade* shade)
{
    PdfWalker* w = Walker(proc);
    if (shade && !w->hidden)
        ReportFullTint(ctx, w, shade->colorspace);
    if (!w->chain)
        return;
    const int hide = w->chain && shade && IsRemoved(ctx, w, shade->colorspace);
    BeginHidden(ctx, w, hide);
    w->chain->op_sh(ctx, w->chain, name, shade);
    EndHidden(ctx, w, hide);
}

void WalkGsCA(fz_context*, pdf_processor* proc, float alpha)
{
    Current(Walker(proc))->strokeAlpha = alpha;
}

void WalkGsca(fz_context*, pdf_processor* proc, float alpha)
{
    Current(Walker(proc))->fillAlpha = alpha;
}

void WalkGsOP(fz_context*, pdf_processor* proc, int on)
{
    // OP sets both until op says otherwise, as the ExtGState entries do.
    Current(Walker(proc))->strokeOverprint = on;
    Current(Walker(proc))->fillOverprint = on;
}

void WalkGsop(fz_context*, pdf_processor* proc, int on)
{
    Current(Walker(proc))->fillOverprint = on;
}

// A unique name of our own in a resource category of the stream being written; the search starts
// at *next and leaves it past the name found (the rewrite only ever adds names to a stream's).
void FreeResourceName(fz_context* ctx, pdf_obj* category, const char* prefix, int* next, char name[32])
{
    for (;; ++*next) {
        fz_snprintf(name, 32, "%s%d", prefix, *next);
        if (!pdf_dict_gets(ctx, category, name)) {
            ++*next;
            return;
        }
    }
}

unsigned long long RewrittenHash(fz_context* ctx, int form, fz_buffer* content)
{
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, content, &data);
    unsigned long long hash = 14695981039346656037ull ^ (unsigned long long)(unsigned)form;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 1099511628211ull;
    return hash;
}

int SameContent(fz_context* ctx, fz_buffer* a, fz_buffer* b)
{
    unsigned char* x = nullptr;
    unsigned char* y = nullptr;
    const size_t n = fz_buffer_storage(ctx, a, &x);
    return n == fz_buffer_storage(ctx, b, &y) && (n == 0 || std::memcmp(x, y, n) == 0);
}

// The new form written before for this form with this content and these resources, or null.
RewrittenForm* FindRewrittenForm(fz_context* ctx, PdfWalker* w, unsigned long long hash, int form, fz_buffer* content,
                                 pdf_obj* resources)
{
    if (!w->slotCount)
        return nullptr;
    for (int slot = int(hash & unsigned(w->slotCount - 1));; slot = (slot + 1) & (w->slotCount - 1)) {
        const int index = w->rewrittenSlots[slot];
        if (!index)
            return nullptr;
        RewrittenForm* r = &w->rewritten[index - 1];
        if (r->hash == hash && r->form == form && SameContent(ctx, r->content, content) &&
            (r->resources == resources || (r->resources && resources && !pdf_objcmp(ctx, r->resources, resources))))
            return r;
    }
}

// Keeps a new form for FindRewrittenForm (the references are the walker's from here on).
RewrittenForm* KeepRewrittenForm(fz_context* ctx, PdfWalker* w, unsigned long long hash, int form, fz_buffer* content,
                                 pdf_obj* resources, pdf_obj* ref)
{
    if (w->rewrittenCount == w->rewrittenCapacity) {
        const int grown = w->rewrittenCapacity ? w->rewrittenCapacity * 2 : 16;
        w->rewritten = static_cast<RewrittenForm*>(fz_realloc(ctx, w->rewritten, size_t(grown) * sizeof(RewrittenForm)));
        w->rewrittenCapacity = grown;
    }
    if (2 * (w->rewrittenCount + 1) > w->slotCount) {
        const int slots = w->slotCount ? w->slotCount * 2 : 64;
        int* table = static_cast<int*>(fz_calloc(ctx, size_t(slots), sizeof(int)));
        fz_free(ctx, w->rewrittenSlots);
        w->rewrittenSlots = table;
        w->slotCount = slots;
        for (int i = 0; i < w->rewrittenCount; ++i) {
            int slot = int(w->rewritten[i].hash & unsigned(slots - 1));
            while (table[slot])
                slot = (slot + 1) & (slots - 1);
            table[slot] = i + 1;
        }
    }
    RewrittenForm* r = &w->rewritten[w->rewrittenCount];
    r->hash = hash;
    r->form = form;
    r->content = fz_keep_buffer(ctx, content);
    r->resources = pdf_keep_obj(ctx, resources);
    r->ref = pdf_keep_obj(ctx, ref);
    r->name[0] = 0;
    ++w->rewrittenCount;
    int slot = int(hash & unsigned(w->slotCount - 1));
    while (w->rewrittenSlots[slot])
        slot = (slot + 1) & (w->slotCount - 1);
    w->rewrittenSlots[slot] = w->rewrittenCount;
    return r;
}

// Rewriting a form: its content goes through the same rewrite into a new form with the same
// dictionary and resources, drawn where the old one was; the graphics state is inherited as before.
// A form drawn again in the same state comes out the same: it is written once, so that a form
// drawn ten thousand times through nested forms does not make ten thousand objects (the library
// grows its object table one entry at a time, copying it whole each time).
void RewriteForm(fz_context* ctx, PdfWalker* w, pdf_obj* form, pdf_obj* resources)
{
    pdf_processor* outer = w->chain;
    pdf_obj* outerResources = w->resources;
    const int outerWritable = w->resourcesWritable;
    pdf_obj* outerCopy = w->resourcesCopy;
    const int outerNames = w->names;
    fz_buffer* buffer = nullptr;
    pdf_processor* inner = nullptr;
    pdf_obj* innerCopy = nullptr;
    pdf_obj* copy = nullptr;
    pdf_obj* ref = nullptr;
    int inForm = 0;
    fz_var(buffer);
    fz_var(inner);
    fz_var(innerCopy);
    fz_var(inForm);
    fz_var(copy);
    fz_var(ref);
    fz_try(ctx)
    {
        buffer = fz_new_buffer(ctx, 1024);
        inner = pdf_new_buffer_processor(ctx, buffer, 0);
        w->chain = inner;
        w->resources = resources;
        w->resourcesWritable = 0;
        w->resourcesCopy = nullptr;
        w->names = 0;
        inForm = 1;
        pdf_process_contents(ctx, &w->super, w->doc, resources, form, nullptr);
        pdf_close_processor(ctx, inner);
        pdf_obj* innerResources = w->resources;
        innerCopy = w->resourcesCopy;
        inForm = 0;
        w->chain = outer;
        w->resources = outerResources;
        w->resourcesWritable = outerWritable;
        w->resourcesCopy = outerCopy;
        w->names = outerNames;

        const int number = pdf_to_num(ctx, form);
        const unsigned long long hash = RewrittenHash(ctx, number, buffer);
        RewrittenForm* done = number > 0 ? FindRewrittenForm(ctx, w, hash, number, buffer, innerResources) : nullptr;
        if (!done) {
            if (w->rewrittenCount >= kPdfRewrittenForms)
                StopAtLimit(ctx, w, PdfTooManyRewrittenForms);
            copy = pdf_copy_dict(ctx, form);
            pdf_dict_del(ctx, copy, PDF_NAME(Filter));
            pdf_dict_del(ctx, copy, PDF_NAME(DecodeParms));
            pdf_dict_del(ctx, copy, PDF_NAME(Length));
            if (innerResources)
                pdf_dict_put(ctx, copy, PDF_NAME(Resources), innerResources);
            ref = pdf_add_stream(ctx, w->doc, buffer, copy, 0);
            done = KeepRewrittenForm(ctx, w, hash, number, buffer, innerResources, ref);
        }
        pdf_obj* own = WritableResources(ctx, w);
        pdf_obj* xobjects = pdf_dict_get(ctx, own, PDF_NAME(XObject));
        if (!pdf_is_dict(ctx, xobjects))
            xobjects = pdf_dict_put_dict(ctx, own, PDF_NAME(XObject), 4);
        pdf_obj* named = done->name[0] ? pdf_dict_gets(ctx, xobjects, done->name) : nullptr;
        if (!named || pdf_to_num(ctx, named) != pdf_to_num(ctx, done->ref)) {
            FreeResourceName(ctx, xobjects, "KaFm", &w->names, done->name);
            pdf_dict_puts(ctx, xobjects, done->name, done->ref);
        }
        outer->op_Do_form(ctx, outer, done->name, done->ref, own);
    }
    fz_always(ctx)
    {
        // After a jump out of the form's content, the walker still writes the form's.
        if (inForm) {
            pdf_drop_obj(ctx, w->resourcesCopy);
            w->resources = outerResources;
            w->resourcesWritable = outerWritable;
            w->resourcesCopy = outerCopy;
            w->names = outerNames;
        }
        w->chain = outer;
        pdf_drop_processor(ctx, inner);
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, innerCopy);
        pdf_drop_obj(ctx, copy);
        pdf_drop_obj(ctx, ref);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
}

// Whether the walk has counted font number already; if not, it has now.
int GlyphFontSeen(fz_context* ctx, PdfWalker* w, int number)
{
    if (number <= 0)
        return 0;
    for (int i = 0; i < w->glyphFontCount; ++i)
        if (w->glyphFonts[i] == number)
            return 1;
    if (w->glyphFontCount == w->glyphFontCapacity) {
        const int grown = std::max(16, w->glyphFontCapacity * 2);
        w->glyphFonts = static_cast<int*>(fz_realloc(ctx, w->glyphFonts, size_t(grown) * sizeof(int)));
        w->glyphFontCapacity = grown;
    }
    w->glyphFonts[w->glyphFontCount++] = number;
    return 0;
}

// The library runs every glyph procedure of a Type 3 font into a display list of its own when it
// loads the font, which the content that sets the font (and this walk reading it) does: before the
// content of a resource dictionary is read, the procedures of its Type 3 fonts are walked as forms
// (their fonts' first), each font once.
void WalkGlyphProcedures(fz_context* ctx, PdfWalker* w, pdf_obj* resources)
{
    if (!w->glyphProcedures || w->chain)
        return;
    pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    for (int i = 0, n = pdf_dict_len(ctx, fonts); i < n; ++i) {
        pdf_obj* font = pdf_dict_get_val(ctx, fonts, i);
        if (!pdf_name_eq(ctx, pdf_dict_get(ctx, font, PDF_NAME(Subtype)), PDF_NAME(Type3)) ||
            GlyphFontSeen(ctx, w, pdf_to_num(ctx, font)) || pdf_mark_obj(ctx, font))
            continue;
        const int top = w->top;
        ++w->depth;
        fz_try(ctx)
        {
            if (w->depth > kPdfWalkFormDepth && w->sink->stopAtDeepForms)
                StopAtLimit(ctx, w, PdfFormsTooDeep);
            pdf_obj* own = pdf_dict_get(ctx, font, PDF_NAME(Resources));
            pdf_obj* procResources = own ? own : resources;
            if (own)
                WalkGlyphProcedures(ctx, w, own);
            pdf_obj* procs = pdf_dict_get(ctx, font, PDF_NAME(CharProcs));
            for (int k = 0, count = pdf_dict_len(ctx, procs); k < count; ++k) {
                pdf_obj* proc = pdf_dict_get_val(ctx, procs, k);
                if (!pdf_is_stream(ctx, proc))
                    continue;
                CountOperator(ctx, w, kPdfFormWeight);
                PushState(ctx, &w->super);
                pdf_process_contents(ctx, &w->super, w->doc, procResources, proc, nullptr);
                while (w->top > top)
                    PopState(ctx, w);
            }
        }
        fz_always(ctx)
        {
            --w->depth;
            while (w->top > top)
                PopState(ctx, w);
            pdf_unmark_obj(ctx, font);
        }
        fz_catch(ctx)
        {
            fz_rethrow(ctx);
        }
    }
}

void WalkForm(fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* form, pdf_obj* pageResources)
{
    CountOperator(ctx, Walker(proc), kPdfFormWeight);
    PdfWalker* w = Walker(proc);
    if (w->depth >= kPdfWalkFormDepth && w->sink->stopAtDeepForms && !w->hidden)
        StopAtLimit(ctx, w, PdfFormsTooDeep);
    if (w->hidden || w->depth >= kPdfWalkFormDepth ||
        (w->usage && pdf_is_ocg_hidden(ctx, w->doc, nullptr, w->usage, pdf_dict_get(ctx, form, PDF_NAME(OC)))) ||
        pdf_mark_obj(ctx, form)) {
        // A form that cannot be entered (it contains itself) is kept as it is.
        if (w->chain && !w->hidden)
            w->chain->op_Do_form(ctx, w->chain, name, form, pageResources);
        return;
    }
    const int top = w->top;
    ++w->depth;
    fz_try(ctx)
    {
        PushState(ctx, proc);
        WalkState* s = Current(w);
        s->ctm = fz_concat(pdf_dict_get_matrix(ctx, form, PDF_NAME(Matrix)), s->ctm);
        pdf_obj* resources = pdf_dict_get(ctx, form, PDF_NAME(Resources));
        if (!resources)
            resources = pageResources;
        if (w->chain) {
            RewriteForm(ctx, w, form, resources);
        } else {
            WalkGlyphProcedures(ctx, w, resources);
            pdf_process_contents(ctx, proc, w->doc, resources, form, nullptr);
        }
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
    // Beyond the depth kept, sequences neither hide nor unhide.
    if (w->marked < int(sizeof w->markedHidden)) {
        w->markedHidden[w->marked] = (unsigned char)hides;
        w->hidden += hides;
    }
    ++w->marked;
}

void WalkBMC(fz_context* ctx, pdf_processor* proc, const char* tag)
{
    OpenMarked(Walker(proc), 0);
    Forward_op_BMC(ctx, proc, tag);
}

void WalkBDC(fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked)
{
    PdfWalker* w = Walker(proc);
    const int hides = w->usage && tag && !std::strcmp(tag, "OC") && pdf_is_ocg_hidden(ctx, w->doc, nullptr, w->usage, cooked);
    OpenMarked(w, hides ? 1 : 0);
    Forward_op_BDC(ctx, proc, tag, raw, cooked);
}

void WalkEMC(fz_context* ctx, pdf_processor* proc)
{
    PdfWalker* w = Walker(proc);
    Forward_op_EMC(ctx, proc);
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
    fz_free(ctx, w->pathOps);
    for (int i = 0; i < w->rewrittenCount; ++i) {
        fz_drop_buffer(ctx, w->rewritten[i].content);
        pdf_drop_obj(ctx, w->rewritten[i].resources);
        pdf_drop_obj(ctx, w->rewritten[i].ref);
    }
    fz_free(ctx, w->rewritten);
    fz_free(ctx, w->rewrittenSlots);
    fz_free(ctx, w->glyphFonts);
}

PdfWalker* NewWalker(fz_context* ctx, pdf_document* doc, const char* usage, const PdfWalkSink& sink)
{
    PdfWalker* w = static_cast<PdfWalker*>(pdf_new_processor(ctx, sizeof(PdfWalker)));
    w->doc = doc;
    w->sink = &sink;
    w->usage = usage;
    w->top = -1;
    w->super.drop_processor = DropWalker;
    fz_try(ctx)
    {
        w->cap = 16;
        w->stack = static_cast<WalkState*>(fz_calloc(ctx, size_t(w->cap), sizeof(WalkState)));
        w->top = 0;
        w->stack[0].ctm = fz_identity;
        w->stack[0].fillAlpha = 1.0f;
        w->stack[0].strokeAlpha = 1.0f;
        SetColour(ctx, &w->stack[0].stroke, fz_device_gray(ctx));
        SetColour(ctx, &w->stack[0].fill, fz_device_gray(ctx));
    }
    fz_catch(ctx)
    {
        pdf_drop_processor(ctx, &w->super);
        fz_rethrow(ctx);
    }
    pdf_processor* p = &w->super;
    p->op_w = Forward_op_w;
    p->op_j = Forward_op_j;
    p->op_J = Forward_op_J;
    p->op_M = Forward_op_M;
    p->op_d = Forward_op_d;
    p->op_ri = Forward_op_ri;
    p->op_i = Forward_op_i;
    p->op_gs_begin = Forward_op_gs_begin;
    p->op_gs_end = Forward_op_gs_end;
    p->op_gs_ca = WalkGsca;
    p->op_gs_CA = WalkGsCA;
    p->op_gs_OP = WalkGsOP;
    p->op_gs_op = WalkGsop;
    p->op_q = WalkOpQ;
    p->op_Q = WalkRestore;
    p->op_cm = WalkCm;
    p->op_m = WalkMove;
    p->op_l = WalkL;
    p->op_c = WalkC;
    p->op_v = WalkV;
    p->op_y = WalkY;
    p->op_h = WalkH;
    p->op_re = WalkRe;
    p->op_S = WalkOpS;
    p->op_s = WalkOps;
    p->op_F = WalkOpF;
    p->op_f = WalkOpf;
    p->op_fstar = WalkOpfStar;
    p->op_B = WalkOpB;
    p->op_Bstar = WalkOpBStar;
    p->op_b = WalkOpb;
    p->op_bstar = WalkOpbStar;
    p->op_n = WalkOpn;
    p->op_W = WalkOpW;
    p->op_Wstar = WalkOpWStar;
    p->op_BT = Forward_op_BT;
    p->op_ET = Forward_op_ET;
    p->op_Tc = Forward_op_Tc;
    p->op_Tw = Forward_op_Tw;
    p->op_Tz = Forward_op_Tz;
    p->op_TL = Forward_op_TL;
    p->op_Tf = WalkTf;
    p->op_Tr = Forward_op_Tr;
    p->op_Ts = Forward_op_Ts;
    p->op_Td = Forward_op_Td;
    p->op_TD = Forward_op_TD;
    p->op_Tm = Forward_op_Tm;
    p->op_Tstar = Forward_op_Tstar;
    p->op_TJ = WalkTJ;
    p->op_Tj = WalkText;
    p->op_squote = WalkQuote;
    p->op_dquote = WalkDquote;
    p->op_d0 = Forward_op_d0;
    p->op_d1 = Forward_op_d1;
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
    p->op_MP = Forward_op_MP;
    p->op_DP = Forward_op_DP;
    p->op_BMC = WalkBMC;
    p->op_BDC = WalkBDC;
    p->op_EMC = WalkEMC;
    p->op_BX = Forward_op_BX;
    p->op_EX = Forward_op_EX;
    return w;
}

} // namespace

void WalkPdfContent(fz_context* ctx, pdf_document* doc, pdf_page* page, const char* usage, const PdfWalkSink& sink)
{
    PdfWalker* w = NewWalker(ctx, doc, usage, sink);
    fz_try(ctx)
    {
        // Resources first: the installed header names the two the other way round.
        pdf_process_contents(ctx, &w->super, doc, pdf_page_resources(ctx, page), pdf_page_contents(ctx, page), nullptr);
        pdf_close_processor(ctx, &w->super);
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

void WalkAllPdfContent(fz_context* ctx, pdf_document* doc, pdf_page* page, const PdfWalkSink& sink)
{
    PdfWalker* w = NewWalker(ctx, doc, nullptr, sink);
    w->glyphProcedures = 1;
    fz_try(ctx)
    {
        WalkGlyphProcedures(ctx, w, pdf_page_resources(ctx, page));
        pdf_process_contents(ctx, &w->super, doc, pdf_page_resources(ctx, page), pdf_page_contents(ctx, page), nullptr);
        // An appearance is drawn as a form within a saved state, as the renderer does.
        for (int widgets = 0; widgets < 2; ++widgets) {
            for (pdf_annot* annot = widgets ? pdf_first_widget(ctx, page) : pdf_first_annot(ctx, page); annot;
                 annot = widgets ? pdf_next_widget(ctx, annot) : pdf_next_annot(ctx, annot)) {
                WalkGlyphProcedures(ctx, w, pdf_dict_get(ctx, pdf_annot_ap(ctx, annot), PDF_NAME(Resources)));
                pdf_process_annot(ctx, &w->super, annot, nullptr);
            }
        }
        pdf_close_processor(ctx, &w->super);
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

namespace {

// After a rewrite that stopped: the objects it added go again, and so do the names the page's
// resources got for them, so that a refused page leaves the document as it was.
void ForgetRewrite(fz_context* ctx, pdf_document* doc, pdf_obj* resources, int firstNew)
{
    fz_try(ctx)
    {
        pdf_obj* xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
        for (int i = pdf_dict_len(ctx, xobjects) - 1; i >= 0; --i) {
            pdf_obj* value = pdf_dict_get_val(ctx, xobjects, i);
            if (pdf_is_indirect(ctx, value) && pdf_to_num(ctx, value) >= firstNew)
                pdf_dict_del(ctx, xobjects, pdf_dict_get_key(ctx, xobjects, i));
        }
        for (int number = pdf_xref_len(ctx, doc) - 1; number >= firstNew; --number)
            pdf_delete_object(ctx, doc, number);
    }
    fz_catch(ctx)
    {
    }
}

} // namespace

void RewritePdfContent(fz_context* ctx, pdf_document* doc, pdf_page* page, const PdfWalkSink& sink)
{
    fz_buffer* buffer = nullptr;
    pdf_processor* chain = nullptr;
    pdf_obj* contents = nullptr;
    PdfWalker* w = nullptr;
    pdf_obj* resources = nullptr;
    int firstNew = 0;
    fz_var(buffer);
    fz_var(chain);
    fz_var(contents);
    fz_var(w);
    fz_var(resources);
    fz_var(firstNew);
    fz_try(ctx)
    {
        firstNew = pdf_xref_len(ctx, doc);
        resources = pdf_page_resources(ctx, page);
        if (!pdf_is_dict(ctx, resources))
            resources = pdf_dict_put_dict(ctx, page->obj, PDF_NAME(Resources), 4);
        buffer = fz_new_buffer(ctx, 4096);
        chain = pdf_new_buffer_processor(ctx, buffer, 0);
        w = NewWalker(ctx, doc, nullptr, sink);
        w->chain = chain;
        w->resources = resources;
        w->resourcesWritable = 1;
        pdf_process_contents(ctx, &w->super, doc, resources, pdf_page_contents(ctx, page), nullptr);
        pdf_close_processor(ctx, &w->super);
        pdf_close_processor(ctx, chain);
        contents = pdf_add_stream(ctx, doc, buffer, nullptr, 0);
        pdf_dict_put(ctx, page->obj, PDF_NAME(Contents), contents);
    }
    fz_always(ctx)
    {
        if (w)
            pdf_drop_processor(ctx, &w->super);
        pdf_drop_processor(ctx, chain);
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, contents);
    }
    fz_catch(ctx)
    {
        if (firstNew > 0 && resources)
            ForgetRewrite(ctx, doc, resources, firstNew);
        fz_rethrow(ctx);
    }
}

} // namespace ka
