#include "artwork/PdfDrawEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Every callback runs inside the library's error frames: no object with a destructor may live
// on these stack frames, and failures go out through fz_throw.

namespace ka {

namespace {

// More cells or pixels than any drawing could paint: a count past it stays there.
constexpr double kMostCells = 1e18;

struct GlyphReplays;

// What is in force at one depth of clips, groups, masks and tiles.
struct DeviceLevel
{
    fz_irect scissor; // the clip; at depth 0 the pass's area
    int knockout;     // within a knockout group (and not within a group inside it)
};

struct PdfEstimateDevice
{
    fz_device super;
    PdfDrawWork* work;
    DeviceLevel* levels;
    int depth;
    int capacity;
    GlyphReplays* glyphs; // what the drawing's Type 3 glyphs cost, shared by the devices replaying them
    int nesting;          // 0 for the page; 1 and more inside the procedure of a Type 3 glyph
};

PdfEstimateDevice* EstimateDev(fz_device* dev)
{
    return reinterpret_cast<PdfEstimateDevice*>(dev);
}

const fz_irect& Scissor(PdfEstimateDevice* d)
{
    return d->levels[d->depth].scissor;
}

// The pixels of a box in device space that the pass draws: within its area and the clips.
fz_irect Covered(PdfEstimateDevice* d, fz_rect box)
{
    if (fz_is_empty_rect(box))
        return fz_empty_irect;
    // Far outside the pixels; a box of infinite extent is the scissor itself.
    box = fz_intersect_rect(box, fz_rect_from_irect(Scissor(d)));
    return fz_intersect_irect(fz_round_rect(box), Scissor(d));
}

double Width(const fz_irect& r)
{
    return r.x1 > r.x0 ? double(r.x1) - double(r.x0) : 0.0;
}

double Height(const fz_irect& r)
{
    return r.y1 > r.y0 ? double(r.y1) - double(r.y0) : 0.0;
}

double Pixels(const fz_irect& r)
{
    return Width(r) * Height(r);
}

void CountVisit(PdfEstimateDevice* d);

void Push(fz_context* ctx, PdfEstimateDevice* d, const fz_irect& clip)
{
    CountVisit(d);
    if (d->depth + 1 == d->capacity) {
        const int grown = d->capacity * 2;
        d->levels = static_cast<DeviceLevel*>(fz_realloc(ctx, d->levels, size_t(grown) * sizeof(DeviceLevel)));
        d->capacity = grown;
    }
    const fz_irect inner = fz_intersect_irect(clip, Scissor(d));
    ++d->depth;
    d->levels[d->depth].scissor = fz_is_empty_irect(inner) ? fz_empty_irect : inner;
    d->levels[d->depth].knockout = d->levels[d->depth - 1].knockout;
}

// Within a knockout group the library draws each element apart over a copy of what lies beneath,
// as large as the clip in force, and lays it back.
void ChargeKnockout(PdfEstimateDevice* d)
{
    if (d->levels[d->depth].knockout)
        d->work->knockoutPixels += Pixels(Scissor(d));
}

void Pop(PdfEstimateDevice* d)
{
    if (d->depth > 0)
        --d->depth;
}

// The straight edges of a path once flattened at the device's resolution and its length there.
struct EdgeCount
{
    fz_matrix ctm;
    fz_point last;
    fz_point start;
    double edges;
    double length;
};

void CountLine(EdgeCount* c, fz_point to)
{
    c->edges += 1;
    c->length += std::hypot(double(to.x - c->last.x), double(to.y - c->last.y));
    c->last = to;
}

void EdgeMoveTo(fz_context*, void* arg, float x, float y)
{
    auto* c = static_cast<EdgeCount*>(arg);
    c->last = c->start = fz_transform_point_xy(x, y, c->ctm);
}

void EdgeLineTo(fz_context*, void* arg, float x, float y)
{
    auto* c = static_cast<EdgeCount*>(arg);
    CountLine(c, fz_transform_point_xy(x, y, c->ctm));
}

// The library flattens a curve into more lines the larger it is on the device: about the square
// root of its size in pixels.
void EdgeCurveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3)
{
    auto* c = static_cast<EdgeCount*>(arg);
    const fz_point a = fz_transform_point_xy(x1, y1, c->ctm);
    const fz_point b = fz_transform_point_xy(x2, y2, c->ctm);
    const fz_point e = fz_transform_point_xy(x3, y3, c->ctm);
    const double hull = std::hypot(double(a.x - c->last.x), double(a.y - c->last.y)) +
                        std::hypot(double(b.x - a.x), double(b.y - a.y)) + std::hypot(double(e.x - b.x), double(e.y - b.y));
    const double lines = std::isfinite(hull) ? std::clamp(std::sqrt(hull), 1.0, 1024.0) : 1024.0;
    c->edges += lines;
    c->length += std::isfinite(hull) ? hull : 0.0;
    c->last = e;
}

void EdgeClose(fz_context*, void* arg)
{
    auto* c = static_cast<EdgeCount*>(arg);
    CountLine(c, c->start);
}

EdgeCount CountEdges(fz_context* ctx, const fz_path* path, fz_matrix ctm)
{
    static const fz_path_walker walker = {EdgeMoveTo, EdgeLineTo, EdgeCurveTo, EdgeClose, nullptr, nullptr, nullptr, nullptr};
    EdgeCount c = {ctm, {0, 0}, {0, 0}, 0.0, 0.0};
    fz_walk_path(ctx, path, &walker, &c);
    return c;
}

void ChargePath(fz_context* ctx, PdfEstimateDevice* d, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm)
{
    const fz_irect box = Covered(d, fz_bound_path(ctx, path, stroke, ctm));
    PdfDrawWork& w = *d->work;
    CountVisit(d);
    w.paths += 1;
    if (fz_is_empty_irect(box))
        return;
    const EdgeCount c = CountEdges(ctx, path, ctm);
    double edges = c.edges;
    if (stroke) {
        // A stroke is drawn as the outline of its sides and joins, each dash a piece of its own.
        edges *= 2;
        double period = 0;
        for (int i = 0; i < stroke->dash_len && i < 32; ++i)
            period += std::fabs(double(stroke->dash_list[i]));
        period *= double(fz_matrix_expansion(ctm));
        if (period > 0)
            edges += 4.0 * std::min(c.length / period * stroke->dash_len, 1e12);
    }
    w.edges += edges;
    (stroke ? w.strokeRows : w.rows) += Height(box);
    (stroke ? w.strokePixels : w.pixels) += Pixels(box);
}

void EstimateFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_colorspace*,
                      const float*, float, fz_color_params)
{
    ChargeKnockout(EstimateDev(dev));
    ChargePath(ctx, EstimateDev(dev), path, nullptr, ctm);
}

void EstimateStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                        fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params)
{
    ChargeKnockout(EstimateDev(dev));
    ChargePath(ctx, EstimateDev(dev), path, stroke, ctm);
}

// A clip is drawn as a mask of its own; what follows is drawn within it.
void ClipToPath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_rect scissor)
{
    PdfEstimateDevice* d = EstimateDev(dev);
    ChargePath(ctx, d, path, stroke, ctm);
    Push(ctx, d, Covered(d, fz_intersect_rect(fz_bound_path(ctx, path, stroke, ctm), scissor)));
}

void EstimateClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int, fz_matrix ctm, fz_rect scissor)
{
    ClipToPath(ctx, dev, path, nullptr, ctm, scissor);
}

void EstimateClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                            fz_matrix ctm, fz_rect scissor)
{
    ClipToPath(ctx, dev, path, stroke, ctm, scissor);
}

// The pictures of glyphs. The library draws a glyph of text by painting a picture of it: of a
// font's glyph, its outline as FreeType fills it; of a Type 3 glyph, its procedure (a display list
// of its own) run into pixels of the glyph's box, in every text operation, filled, stroked or
// clipping. A picture of a glyph no more than kMaxCachedGlyphSize pixels in size is drawn whole and
// kept in the glyph cache, under its font, glyph, size and shape (to a 65536th) and where it falls
// within a pixel, when its box is under kMaxCachedGlyphSize pixels a side; the cache holds
// kGlyphCacheBytes, the pictures used longest ago leaving first. Every other picture is drawn again
// at each use, a Type 3 one too large within the clips in force. A font's glyph larger than that,
// or stroked, has no picture: its outline is drawn at each use.
constexpr float kMaxCachedGlyphSize = 256;
constexpr double kGlyphCacheBytes = 1024.0 * 1024.0;
constexpr double kGlyphRecordBytes = 64; // the cache's record of a picture, beside its pixels
// Deeper than this, glyphs drawn inside glyphs are not replayed.
constexpr int kMostGlyphNesting = 8;
// The elements of glyph procedures measured in one estimate (as many as the content of a page may
// run): past them, a glyph not measured before is charged the costliest picture measured.
constexpr double kMostReplayedElements = 4e6;
// Glyphs told apart in one estimate; past them, pictures are drawn (and measured) again at each use.
constexpr int kMostGlyphKeys = 1 << 15;

// A picture as the library's cache tells it, and for a too large one, how much of it is shown.
enum GlyphClip { kWholeGlyph, kHiddenGlyph };

struct GlyphKey
{
    fz_font* font;
    int gid;
    int a, b, c, d;
    int e, f;
    int clip;
};

struct GlyphEntry
{
    GlyphKey key;
    int used;
    PdfDrawWork work; // of drawing its picture once
    double bytes;     // what the cache keeps of it
    int cached;
    int newer, older; // neighbours in the cache, -1 at its ends
};

struct GlyphReplays
{
    GlyphEntry* entries; // open addressing over capacity slots
    int capacity;
    int count;
    int newest, oldest;
    double cachedBytes;
    double visits; // elements replayed
    PdfDrawWork costliest;
};

// What the cache counts for a picture of box in channels: at most its pixels twice, as a picture
// kept as a pixmap counts the pixmap within the glyph too (runs of a mask count less), and its
// record.
double PictureBytes(const fz_irect& box, double channels)
{
    return kGlyphRecordBytes + 2.0 * (double(sizeof(fz_pixmap)) + Pixels(box) * channels);
}

void CountVisit(PdfEstimateDevice* d)
{
    if (d->nesting > 0)
        d->glyphs->visits += 1;
}

void AddWork(PdfDrawWork& into, const PdfDrawWork& w)
{
    into.paths += w.paths;
    into.edges += w.edges;
    into.rows += w.rows;
    into.pixels += w.pixels;
    into.strokeRows += w.strokeRows;
    into.strokePixels += w.strokePixels;
    into.glyphs += w.glyphs;
    into.glyphPixels += w.glyphPixels;
    into.glyphPictures += w.glyphPictures;
    into.glyphPicturePixels += w.glyphPicturePixels;
    into.outlinedGlyphs += w.outlinedGlyphs;
    into.outlinedGlyphPixels += w.outlinedGlyphPixels;
    into.images += w.images;
    into.imageSamples += w.imageSamples;
    into.imagePixels += w.imagePixels;
    into.shadePixels += w.shadePixels;
    into.meshTriangles += w.meshTriangles;
    into.meshPixels += w.meshPixels;
    into.groupPixels += w.groupPixels;
    into.knockoutPixels += w.knockoutPixels;
    into.tileCells += w.tileCells;
    into.tilePixels += w.tilePixels;
    into.imageBytes += w.imageBytes;
}

unsigned HashKey(const GlyphKey& key)
{
    unsigned char bytes[sizeof(GlyphKey)];
    std::memcpy(bytes, &key, sizeof key);
    unsigned h = 2166136261u;
    for (unsigned char b : bytes)
        h = (h ^ b) * 16777619u;
    return h;
}

// The slot of key: its entry, or the free slot where it goes.
int FindSlot(const GlyphReplays* g, const GlyphKey& key)
{
    int i = int(HashKey(key) & unsigned(g->capacity - 1));
    while (g->entries[i].used && std::memcmp(&g->entries[i].key, &key, sizeof key) != 0)
        i = (i + 1) & (g->capacity - 1);
    return i;
}

// The entry of key, added when there is room (-1 when there is none).
int GlyphEntryOf(fz_context* ctx, GlyphReplays* g, const GlyphKey& key)
{
    int slot = FindSlot(g, key);
    if (g->entries[slot].used)
        return slot;
    if (g->count >= kMostGlyphKeys)
        return -1;
    if (2 * (g->count + 1) > g->capacity) {
        // Grown, the cache's order kept by the slots' new places.
        GlyphEntry* old = g->entries;
        const int oldCapacity = g->capacity;
        int* moved = static_cast<int*>(fz_malloc(ctx, size_t(oldCapacity) * sizeof(int)));
        GlyphEntry* grown = nullptr;
        fz_try(ctx)
        {
            grown = static_cast<GlyphEntry*>(fz_calloc(ctx, size_t(oldCapacity) * 2, sizeof(GlyphEntry)));
        }
        fz_catch(ctx)
        {
            fz_free(ctx, moved);
            fz_rethrow(ctx);
        }
        g->entries = grown;
        g->capacity = oldCapacity * 2;
        for (int i = 0; i < oldCapacity; ++i) {
            moved[i] = -1;
            if (old[i].used) {
                const int to = FindSlot(g, old[i].key);
                g->entries[to] = old[i];
                moved[i] = to;
            }
        }
        for (int i = 0; i < g->capacity; ++i) {
            GlyphEntry& e = g->entries[i];
            if (e.used) {
                e.newer = e.newer < 0 ? -1 : moved[e.newer];
                e.older = e.older < 0 ? -1 : moved[e.older];
            }
        }
        g->newest = g->newest < 0 ? -1 : moved[g->newest];
        g->oldest = g->oldest < 0 ? -1 : moved[g->oldest];
        fz_free(ctx, moved);
        fz_free(ctx, old);
        slot = FindSlot(g, key);
    }
    GlyphEntry& e = g->entries[slot];
    std::memset(static_cast<void*>(&e), 0, sizeof e);
    e.key = key;
    e.used = 1;
    e.work = PdfDrawWork();
    e.bytes = -1; // not measured yet
    e.newer = e.older = -1;
    ++g->count;
    return slot;
}

void Unlink(GlyphReplays* g, int i)
{
    GlyphEntry& e = g->entries[i];
    (e.newer < 0 ? g->newest : g->entries[e.newer].older) = e.older;
    (e.older < 0 ? g->oldest : g->entries[e.older].newer) = e.newer;
    e.newer = e.older = -1;
}

void MakeNewest(GlyphReplays* g, int i)
{
    GlyphEntry& e = g->entries[i];
    e.older = g->newest;
    e.newer = -1;
    if (g->newest >= 0)
        g->entries[g->newest].newer = i;
    g->newest = i;
    if (g->oldest < 0)
        g->oldest = i;
}

// Keeps a drawn picture as the library's cache does, the oldest leaving while it holds too much.
void KeepPicture(GlyphReplays* g, int i)
{
    GlyphEntry& e = g->entries[i];
    e.cached = 1;
    g->cachedBytes += e.bytes;
    MakeNewest(g, i);
    while (g->cachedBytes > kGlyphCacheBytes && g->oldest >= 0) {
        const int out = g->oldest;
        Unlink(g, out);
        g->entries[out].cached = 0;
        g->cachedBytes -= g->entries[out].bytes;
    }
}

fz_device* NewEstimateDevice(fz_context* ctx, PdfDrawWork* work, fz_irect area, GlyphReplays* glyphs, int nesting);

// What drawing the picture of one glyph costs: its procedure run within box at trm, then the
// picture's pixels cleared, made a mask and kept.
PdfDrawWork MeasureGlyphPicture(fz_context* ctx, PdfEstimateDevice* d, fz_font* font, int gid, fz_matrix trm,
                                fz_irect box)
{
    PdfDrawWork work;
    fz_device* dev = nullptr;
    fz_var(work);
    fz_var(dev);
    fz_try(ctx)
    {
        dev = NewEstimateDevice(ctx, &work, box, d->glyphs, d->nesting + 1);
        fz_run_t3_glyph(ctx, font, gid, trm, dev);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    work.glyphPictures += 1;
    work.glyphPicturePixels += Pixels(box);
    if (work.Seconds() > d->glyphs->costliest.Seconds())
        d->glyphs->costliest = work;
    return work;
}

// Within the measure's bounds, the picture measured; past them, the costliest one measured.
PdfDrawWork GlyphPicture(fz_context* ctx, PdfEstimateDevice* d, fz_font* font, int gid, fz_matrix trm, fz_irect box)
{
    if (d->glyphs->visits > kMostReplayedElements)
        return d->glyphs->costliest;
    return MeasureGlyphPicture(ctx, d, font, gid, trm, box);
}

int KeyPart(float v)
{
    const double scaled = double(v) * 65536.0;
    return std::isfinite(scaled) ? int(std::clamp(scaled, -2147483647.0, 2147483647.0)) : 0;
}

// The cache's key of a picture of gid at subpixel (its shape and where it falls within a pixel).
GlyphKey KeyOf(fz_font* font, int gid, const fz_matrix& subpixel, unsigned char qe, unsigned char qf)
{
    GlyphKey key;
    std::memset(static_cast<void*>(&key), 0, sizeof key);
    key.font = font;
    key.gid = gid;
    key.a = KeyPart(subpixel.a);
    key.b = KeyPart(subpixel.b);
    key.c = KeyPart(subpixel.c);
    key.d = KeyPart(subpixel.d);
    key.e = qe;
    key.f = qf;
    return key;
}

// Charges the drawing of one use of Type 3 glyph gid at trm (glyph space to device pixels) for the
// picture the library draws for it, if it draws one.
void ChargeType3Glyph(fz_context* ctx, PdfEstimateDevice* d, fz_font* font, int gid, fz_matrix trm)
{
    if (gid < 0 || gid > 255 || !font->t3lists || !font->t3lists[gid] || d->nesting >= kMostGlyphNesting)
        return;
    GlyphReplays* g = d->glyphs;
    fz_matrix placed = trm, subpixel;
    unsigned char qe = 0, qf = 0;
    const float size = fz_subpixel_adjust(ctx, &placed, &subpixel, &qe, &qf);
    GlyphKey key = KeyOf(font, gid, subpixel, qe, qf);
    PdfDrawWork& w = *d->work;
    if (size <= kMaxCachedGlyphSize) {
        // Drawn whole, wherever it falls.
        key.clip = kWholeGlyph;
        const fz_irect box = fz_irect_from_rect(fz_expand_rect(fz_bound_glyph(ctx, font, gid, subpixel), 1));
        int i = GlyphEntryOf(ctx, g, key);
        if (i < 0) {
            AddWork(w, GlyphPicture(ctx, d, font, gid, subpixel, box));
            return;
        }
        if (g->entries[i].cached) {
            Unlink(g, i);
            MakeNewest(g, i);
            return;
        }
        if (g->entries[i].bytes < 0) {
            const PdfDrawWork picture = GlyphPicture(ctx, d, font, gid, subpixel, box);
            i = FindSlot(g, key); // glyphs drawn within it may have moved the entries
            // Its pixels, a colour glyph's in as many channels as a pixel of ink and alpha.
            const int colour = (font->t3flags[gid] & FZ_DEVFLAG_MASK) == 0 && (font->t3flags[gid] & FZ_DEVFLAG_COLOR) != 0;
            GlyphEntry& e = g->entries[i];
            e.work = picture;
            e.bytes = PictureBytes(box, colour ? FZ_MAX_COLORS + 1 : 1);
            if (!(Width(box) < kMaxCachedGlyphSize && Height(box) < kMaxCachedGlyphSize))
                e.bytes = 0; // never kept
        }
        AddWork(w, g->entries[i].work);
        if (g->entries[i].bytes > 0)
            KeepPicture(g, i);
        return;
    }
    // Too large to keep: drawn at each use within the clips in force.
    const fz_irect whole = fz_irect_from_rect(fz_expand_rect(fz_bound_glyph(ctx, font, gid, placed), 1));
    const fz_irect shown = fz_intersect_irect(whole, Scissor(d));
    const bool hidden = fz_is_empty_irect(shown);
    if (!hidden && std::memcmp(&shown, &whole, sizeof shown) != 0) {
        AddWork(w, GlyphPicture(ctx, d, font, gid, placed, shown));
        return;
    }
    key.clip = hidden ? kHiddenGlyph : kWholeGlyph;
    int i = GlyphEntryOf(ctx, g, key);
    if (i < 0) {
        AddWork(w, GlyphPicture(ctx, d, font, gid, placed, shown));
        return;
    }
    if (g->entries[i].bytes < 0) {
        const PdfDrawWork picture = GlyphPicture(ctx, d, font, gid, placed, shown);
        i = FindSlot(g, key);
        g->entries[i].work = picture;
        g->entries[i].bytes = 0;
    }
    AddWork(w, g->entries[i].work);
}

// Painting a picture of a glyph whose box is placed, within the clips (its look-up in the cache
// included).
void ChargeGlyphUse(PdfEstimateDevice* d, const fz_rect& placed)
{
    d->work->glyphs += 1;
    d->work->glyphPixels += Pixels(Covered(d, fz_expand_rect(placed, 1)));
}

// Charges one use of glyph gid of a font at trm (glyph space to device pixels), stroked with stroke
// under ctm when there is one: its picture painted, and drawn first when the cache does not hold
// it; or its outline drawn.
void ChargeFontGlyph(fz_context* ctx, PdfEstimateDevice* d, fz_font* font, int gid, fz_matrix trm,
                     const fz_stroke_state* stroke, fz_matrix ctm)
{
    fz_matrix placed = trm, subpixel;
    unsigned char qe = 0, qf = 0;
    const float size = fz_subpixel_adjust(ctx, &placed, &subpixel, &qe, &qf);
    const fz_rect bounds = fz_bound_glyph(ctx, font, gid, placed);
    PdfDrawWork& w = *d->work;
    if (stroke || !(size <= kMaxCachedGlyphSize)) {
        const fz_rect outline = stroke ? fz_adjust_rect_for_stroke(ctx, bounds, stroke, ctm) : bounds;
        w.outlinedGlyphs += 1;
        w.outlinedGlyphPixels += Pixels(Covered(d, fz_expand_rect(outline, 1)));
        return;
    }
    ChargeGlyphUse(d, bounds);
    // Drawn whole, wherever it falls.
    const fz_irect picture = fz_irect_from_rect(fz_bound_glyph(ctx, font, gid, subpixel));
    GlyphReplays* g = d->glyphs;
    int i = -1;
    if (Width(picture) < kMaxCachedGlyphSize && Height(picture) < kMaxCachedGlyphSize) {
        GlyphKey key = KeyOf(font, gid, subpixel, qe, qf);
        key.clip = kWholeGlyph;
        i = GlyphEntryOf(ctx, g, key);
        if (i >= 0 && g->entries[i].cached) {
            Unlink(g, i);
            MakeNewest(g, i);
            return;
        }
    }
    w.glyphPictures += 1;
    w.glyphPicturePixels += Pixels(picture);
    if (i >= 0) {
        g->entries[i].bytes = PictureBytes(picture, 1);
        KeepPicture(g, i);
    }
}

// Each glyph is painted from its picture at its size, drawn once while the library keeps it (for
// Type 3 glyphs, as above), or drawn from its outline.
void ChargeText(fz_context* ctx, PdfEstimateDevice* d, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm)
{
    CountVisit(d);
    for (const fz_text_span* span = text->head; span; span = span->next) {
        const bool type3 = fz_font_t3_procs(ctx, span->font) != nullptr;
        fz_matrix tm = span->trm;
        for (int i = 0; i < span->len; ++i) {
            const int gid = span->items[i].gid;
            if (gid < 0)
                continue;
            tm.e = span->items[i].x;
            tm.f = span->items[i].y;
            const fz_matrix trm = fz_concat(tm, ctm);
            if (type3) {
                ChargeGlyphUse(d, fz_bound_glyph(ctx, span->font, gid, trm));
                ChargeType3Glyph(ctx, d, span->font, gid, trm);
            } else {
                ChargeFontGlyph(ctx, d, span->font, gid, trm, stroke, ctm);
            }
        }
    }
}

void EstimateFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace*,
                      const float*, float, fz_color_params)
{
    ChargeKnockout(EstimateDev(dev));
    ChargeText(ctx, EstimateDev(dev), text, nullptr, ctm);
}

void EstimateStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                        fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params)
{
    ChargeKnockout(EstimateDev(dev));
    ChargeText(ctx, EstimateDev(dev), text, stroke, ctm);
}

void ClipToText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke, fz_matrix ctm,
                fz_rect scissor)
{
    PdfEstimateDevice* d = EstimateDev(dev);
    ChargeText(ctx, d, text, stroke, ctm);
    Push(ctx, d, Covered(d, fz_intersect_rect(fz_bound_text(ctx, text, stroke, ctm), scissor)));
}

void EstimateClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor)
{
    ClipToText(ctx, dev, text, nullptr, ctm, scissor);
}

void EstimateClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                            fz_matrix ctm, fz_rect scissor)
{
    ClipToText(ctx, dev, text, stroke, ctm, scissor);
}

// The triangles of a mesh shading painted within box, and their pixels there.
struct MeshCount
{
    fz_irect box;
    double triangles;
    double pixels;
};

// Past this many triangles in one shading, counting stops: the drawing is out of all bounds.
constexpr double kMostMeshTriangles = 2e6;

void CountMeshTriangle(fz_context* ctx, void* arg, fz_vertex* a, fz_vertex* b, fz_vertex* c)
{
    auto* m = static_cast<MeshCount*>(arg);
    m->triangles += 1;
    if (m->triangles > kMostMeshTriangles)
        fz_throw(ctx, FZ_ERROR_ABORT, "mesh too large to count");
    const float x0 = std::max(std::min(std::min(a->p.x, b->p.x), c->p.x), float(m->box.x0));
    const float y0 = std::max(std::min(std::min(a->p.y, b->p.y), c->p.y), float(m->box.y0));
    const float x1 = std::min(std::max(std::max(a->p.x, b->p.x), c->p.x), float(m->box.x1));
    const float y1 = std::min(std::max(std::max(a->p.y, b->p.y), c->p.y), float(m->box.y1));
    if (x1 > x0 && y1 > y0)
        m->pixels += double(x1 - x0) * double(y1 - y0) / 2;
}

// A shading is painted into pixels of its box; the library reads a mesh shading's vertices from
// its stream at each drawing and paints every triangle (a patch as the triangles it divides it
// into), however many overlap.
void EstimateFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float, fz_color_params)
{
    PdfEstimateDevice* d = EstimateDev(dev);
    CountVisit(d);
    ChargeKnockout(d);
    const fz_irect box = Covered(d, fz_bound_shade(ctx, shade, ctm));
    d->work->shadePixels += Pixels(box);
    if (shade->type < FZ_MESH_TYPE4 || fz_is_empty_irect(box))
        return;
    MeshCount m = {box, 0.0, 0.0};
    fz_try(ctx)
    {
        fz_process_shade(ctx, shade, ctm, fz_rect_from_irect(box), nullptr, CountMeshTriangle, &m);
    }
    fz_catch(ctx)
    {
        if (fz_caught(ctx) != FZ_ERROR_ABORT)
            fz_rethrow(ctx);
        m.triangles = kMostCells;
    }
    d->work->meshTriangles += m.triangles;
    d->work->meshPixels += m.pixels;
}

// The bytes an image takes in the file (decoded ones for an image held decoded).
double StoredImageBytes(fz_context* ctx, fz_image* image)
{
    const fz_compressed_buffer* stored = fz_compressed_image_buffer(ctx, image);
    if (stored && stored->buffer)
        return double(stored->buffer->len);
    return double(image->w) * double(image->h) * double(image->n) * double(image->bpc) / 8.0;
}

// Decoded at no more than the pixels it covers (the library halves a large image's samples until
// they fit), then scaled onto them.
fz_irect ChargeImage(fz_context* ctx, PdfEstimateDevice* d, fz_image* image, fz_matrix ctm)
{
    const fz_irect box = Covered(d, fz_transform_rect(fz_unit_rect, ctm));
    PdfDrawWork& w = *d->work;
    CountVisit(d);
    w.images += 1;
    if (fz_is_empty_irect(box) || !image)
        return box;
    const double samples = double(image->w) * double(image->h);
    const fz_rect whole = fz_transform_rect(fz_unit_rect, ctm);
    const double covers = std::max(1.0, double(whole.x1 - whole.x0) * double(whole.y1 - whole.y0));
    w.imageSamples += std::isfinite(covers) ? std::min(samples, 4.0 * covers) : samples;
    w.imagePixels += Pixels(box);
    // An image drawn small shows little of what it holds.
    w.imageBytes += std::min(StoredImageBytes(ctx, image), 4.0 * Pixels(box));
    return box;
}

void EstimateFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float, fz_color_params)
{
    ChargeKnockout(EstimateDev(dev));
    ChargeImage(ctx, EstimateDev(dev), image, ctm);
}

void EstimateFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace*,
                           const float*, float, fz_color_params)
{
    ChargeKnockout(EstimateDev(dev));
    ChargeImage(ctx, EstimateDev(dev), image, ctm);
}

void EstimateClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor)
{
    PdfEstimateDevice* d = EstimateDev(dev);
    const fz_irect box = ChargeImage(ctx, d, image, ctm);
    Push(ctx, d, fz_intersect_irect(box, fz_round_rect(scissor)));
}

void EstimatePopClip(fz_context*, fz_device* dev)
{
    Pop(EstimateDev(dev));
}

// A soft mask, a group or a tile is drawn into pixels of its own and laid over the page.
void ChargeArea(fz_context* ctx, PdfEstimateDevice* d, fz_rect area)
{
    const fz_irect box = Covered(d, area);
    d->work->groupPixels += Pixels(box);
    Push(ctx, d, box);
}

void EstimateBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int, fz_colorspace*, const float*, fz_color_params)
{
    ChargeArea(ctx, EstimateDev(dev), area);
}

void EstimateBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace*, int, int knockout, int, float)
{
    PdfEstimateDevice* d = EstimateDev(dev);
    ChargeKnockout(d);
    ChargeArea(ctx, d, area);
    d->levels[d->depth].knockout = knockout != 0;
}

void EstimateEndGroup(fz_context*, fz_device* dev)
{
    Pop(EstimateDev(dev));
}

// The cells along one axis of pattern space that the library paints to cover from..to: it starts
// a cell early and ends one late by a unit, and by as much as the drawn cell exceeds the step.
double CellsAlong(double from, double to, double cellFrom, double cellTo, float step)
{
    const double s = std::fabs(double(step));
    if (!(s > 0))
        return kMostCells;
    const double extra = std::max(0.0, cellTo - cellFrom - s);
    const double n = std::ceil((to + 1 - cellFrom + extra) / s) - std::floor((from - 1 - cellFrom - extra) / s);
    return std::isfinite(n) ? std::clamp(n, 0.0, kMostCells) : kMostCells;
}

// The library draws one cell of the pattern into pixels of its own (at least one), then paints a
// copy of it for every cell over the part of the area within the clips: a step far below a pixel
// paints billions of copies.
int EstimateBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
                      fz_matrix ctm, int)
{
    PdfEstimateDevice* d = EstimateDev(dev);
    PdfDrawWork& w = *d->work;
    ChargeKnockout(d);
    fz_irect cell = fz_round_rect(fz_transform_rect(view, ctm));
    cell.x1 = std::max(cell.x1, cell.x0 + 1);
    cell.y1 = std::max(cell.y1, cell.y0 + 1);
    const double cellPixels = Pixels(cell);
    w.groupPixels += cellPixels;
    const fz_matrix toPattern = fz_invert_matrix(ctm);
    const fz_rect shown =
        fz_intersect_rect(fz_transform_rect(fz_expand_rect(fz_rect_from_irect(Scissor(d)), 1), toPattern), area);
    if (!fz_is_empty_rect(shown)) {
        const fz_rect drawn = fz_transform_rect(fz_expand_rect(fz_rect_from_irect(cell), 1), toPattern);
        const double cells = std::min(CellsAlong(shown.x0, shown.x1, drawn.x0, drawn.x1, xstep) *
                                          CellsAlong(shown.y0, shown.y1, drawn.y0, drawn.y1, ystep),
                                      kMostCells);
        w.tileCells += cells;
        w.tilePixels += std::min(cells * cellPixels, kMostCells);
    }
    Push(ctx, d, cell);
    return 0; // its content comes once, as the library draws it once
}

void EstimateEndTile(fz_context*, fz_device* dev)
{
    Pop(EstimateDev(dev));
}

void EstimateDropDevice(fz_context* ctx, fz_device* dev)
{
    PdfEstimateDevice* d = EstimateDev(dev);
    fz_free(ctx, d->levels);
    d->levels = nullptr;
}

// Weights: the library's drawing time of each unit of work on one core of this kind of machine,
// fitted to its drawing of thirteen kinds of page (fine print as outlines and as text, page-wide
// lines plain, thick and dashed, rules of a table, large curves, page fills, shadings,
// multiplying transparent fills, images) at 10 to 386 dpi, within a factor of two of each.
constexpr double kPathSeconds = 4.7e-6;
constexpr double kEdgeSeconds = 2.6e-8;
constexpr double kRowSeconds = 2.15e-7;
constexpr double kPixelSeconds = 2.6e-10;
constexpr double kStrokeRowSeconds = 4.2e-7;
constexpr double kStrokePixelSeconds = 1.1e-9;
// Fitted to Helvetica at 0.4 to 80 points at 300 and 600 dpi, each glyph painted from the cache,
// each at a size of its own (a picture drawn for every one), stroked, and too large for the cache.
constexpr double kGlyphSeconds = 3e-7;
constexpr double kGlyphPixelSeconds = 4.5e-9;
constexpr double kGlyphPictureSeconds = 6.6e-6;
constexpr double kGlyphPicturePixelSeconds = 2.5e-9;
constexpr double kOutlinedGlyphSeconds = 30e-6;
constexpr double kOutlinedGlyphPixelSeconds = 1e-8;
constexpr double kImageSeconds = 50e-6;
constexpr double kImageSampleSeconds = 5e-9;
constexpr double kImagePixelSeconds = 1.8e-8;
constexpr double kShadePixelSeconds = 1.2e-8;
// Fitted to a million small triangles at 10 to 300 dpi and 10,000 triangles each a sixth of a
// letter page at 72 and 300 dpi.
constexpr double kMeshTriangleSeconds = 4.5e-7;
constexpr double kMeshPixelSeconds = 3.6e-9;
constexpr double kGroupPixelSeconds = 3.4e-8;
// Fitted to 1,000 and 10,000 small fills in a page-wide knockout group at 10 and 72 dpi.
constexpr double kKnockoutPixelSeconds = 3.4e-9;
// Fitted to tiling patterns of 0.005 to 2 point steps over an A3 page at 10 to 600 dpi.
constexpr double kTileCellSeconds = 7e-8;
constexpr double kTilePixelSeconds = 1.2e-9;

} // namespace

double PdfDrawWork::Seconds() const
{
    return paths * kPathSeconds + edges * kEdgeSeconds + rows * kRowSeconds + pixels * kPixelSeconds +
           strokeRows * kStrokeRowSeconds + strokePixels * kStrokePixelSeconds + glyphs * kGlyphSeconds +
           glyphPixels * kGlyphPixelSeconds + glyphPictures * kGlyphPictureSeconds +
           glyphPicturePixels * kGlyphPicturePixelSeconds + outlinedGlyphs * kOutlinedGlyphSeconds +
           outlinedGlyphPixels * kOutlinedGlyphPixelSeconds + images * kImageSeconds + imageSamples * kImageSampleSeconds +
           imagePixels * kImagePixelSeconds + shadePixels * kShadePixelSeconds + meshTriangles * kMeshTriangleSeconds + meshPixels * kMeshPixelSeconds +
           groupPixels * kGroupPixelSeconds +
           knockoutPixels * kKnockoutPixelSeconds + tileCells * kTileCellSeconds + tilePixels * kTilePixelSeconds;
}

namespace {

fz_device* NewEstimateDevice(fz_context* ctx, PdfDrawWork* work, fz_irect area, GlyphReplays* glyphs, int nesting)
{
    PdfEstimateDevice* d = fz_new_derived_device(ctx, PdfEstimateDevice);
    fz_device* dev = &d->super;
    dev->drop_device = EstimateDropDevice;
    d->work = work;
    d->glyphs = glyphs;
    d->nesting = nesting;
    d->capacity = 64;
    d->depth = 0;
    fz_try(ctx)
    {
        d->levels = static_cast<DeviceLevel*>(fz_malloc(ctx, size_t(d->capacity) * sizeof(DeviceLevel)));
    }
    fz_catch(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_rethrow(ctx);
    }
    d->levels[0].scissor = area;
    d->levels[0].knockout = 0;
    dev->fill_path = EstimateFillPath;
    dev->stroke_path = EstimateStrokePath;
    dev->clip_path = EstimateClipPath;
    dev->clip_stroke_path = EstimateClipStrokePath;
    dev->fill_text = EstimateFillText;
    dev->stroke_text = EstimateStrokeText;
    dev->clip_text = EstimateClipText;
    dev->clip_stroke_text = EstimateClipStrokeText;
    dev->fill_shade = EstimateFillShade;
    dev->fill_image = EstimateFillImage;
    dev->fill_image_mask = EstimateFillImageMask;
    dev->clip_image_mask = EstimateClipImageMask;
    dev->pop_clip = EstimatePopClip;
    dev->begin_mask = EstimateBeginMask;
    dev->begin_group = EstimateBeginGroup;
    dev->end_group = EstimateEndGroup;
    dev->begin_tile = EstimateBeginTile;
    dev->end_tile = EstimateEndTile;
    return dev;
}

} // namespace

PdfDrawWork MeasurePdfDrawWork(fz_context* ctx, fz_display_list* list, fz_irect area, fz_matrix ctm)
{
    PdfDrawWork work;
    GlyphReplays glyphs;
    std::memset(static_cast<void*>(&glyphs), 0, sizeof glyphs);
    glyphs.newest = glyphs.oldest = -1;
    glyphs.costliest = PdfDrawWork();
    fz_device* dev = nullptr;
    fz_var(work);
    fz_var(dev);
    fz_try(ctx)
    {
        glyphs.capacity = 64;
        glyphs.entries = static_cast<GlyphEntry*>(fz_calloc(ctx, size_t(glyphs.capacity), sizeof(GlyphEntry)));
        dev = NewEstimateDevice(ctx, &work, area, &glyphs, 0);
        fz_run_display_list(ctx, list, dev, ctm, fz_rect_from_irect(area), nullptr);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_free(ctx, glyphs.entries);
    }
    fz_catch(ctx)
    {
        fz_rethrow(ctx);
    }
    return work;
}

} // namespace ka
