/*
 * Turns CMYK ink into RGB through two lcms transforms, one for floats and one for bytes, built
 * together on first use and shared by all callers. Both converters ask PdfCmykIsManaged first, and
 * unless both transforms exist they subtract ink plus black from white. Single colours and image
 * pixels therefore switch method together and stay consistent.
 */
#include "artwork/PdfColour.h"

#include <QFile>

#include <lcms2.h>

#include <algorithm>

namespace ka {

namespace {

struct PdfCmykTransforms
{
    PdfCmykTransforms()
    {
        cmsHPROFILE cmyk = cmsOpenProfileFromFile(QFile::encodeName(PdfCmykProfilePath()).constData(), "r");
        // Both handles stay null, which PdfCmykIsManaged reports as unmanaged.
        if (!cmyk)
            return;
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        // NOCACHE: one transform serves every thread without a shared last-colour cache.
        const cmsUInt32Number flags = cmsFLAGS_NOCACHE;
        floats = cmsCreateTransform(cmyk, TYPE_CMYK_FLT, srgb, TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, flags);
        bytes = cmsCreateTransform(cmyk, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, flags);
        // The transforms keep what they need, so the profiles can be closed here.
        cmsCloseProfile(srgb);
        cmsCloseProfile(cmyk);
    }
    ~PdfCmykTransforms()
    {
        if (floats)
            cmsDeleteTransform(floats);
        if (bytes)
            cmsDeleteTransform(bytes);
    }
    cmsHTRANSFORM floats = nullptr;
    cmsHTRANSFORM bytes = nullptr;
};

const PdfCmykTransforms& CmykTransforms()
{
    // Built once, also with several threads calling; a profile installed later is not noticed
    // until the program restarts.
    static const PdfCmykTransforms transforms;
    return transforms;
}

// The library's own rule, used when no profile is installed.
void NaiveCmykToRgb(const float cmyk[4], float rgb[3])
{
    for (int i = 0; i < 3; ++i)
        rgb[i] = 1.0f - std::min(1.0f, cmyk[i] + cmyk[3]);
}

} // namespace

QString PdfCmykProfilePath()
{
    return QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
}

bool PdfCmykIsManaged()
{
    return CmykTransforms().floats && CmykTransforms().bytes;
}

void PdfCmykToRgb(const float cmyk[4], float rgb[3])
{
    if (!PdfCmykIsManaged()) {
        NaiveCmykToRgb(cmyk, rgb);
        return;
    }
    // lcms takes floating-point ink as percentages.
    float in[4];
    for (int i = 0; i < 4; ++i)
        in[i] = std::clamp(cmyk[i], 0.0f, 1.0f) * 100.0f;
    cmsDoTransform(CmykTransforms().floats, in, rgb, 1);
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(rgb[i], 0.0f, 1.0f);
}

void PdfCmykBytesToRgb(const unsigned char* cmyk, unsigned char* rgb, int count)
{
    if (PdfCmykIsManaged()) {
        cmsDoTransform(CmykTransforms().bytes, cmyk, rgb, cmsUInt32Number(count));
        return;
    }
    for (int i = 0; i < count; ++i, cmyk += 4, rgb += 3) {
        // Ink 50 with black 100 gives 105; ink 200 with black 100 is capped at 255 and gives 0.
        for (int c = 0; c < 3; ++c)
            rgb[c] = (unsigned char)(255 - std::min(255, int(cmyk[c]) + int(cmyk[3])));
    }
}

} // namespace ka
