#pragma once

#include "model/Material.h"
#include "raytrace/loader/Handle.h"

#include <QImage>
#include <QSize>

namespace ka {

/// Where the material builders create their objects, and the texture bound of the renderer.
struct MaterialTarget
{
    lu::Device device;
    int maxTextureWidth = 4096;
    int maxTextureHeight = 4096;
};

/// Flags of the builders (bit values).
enum MaterialBuildFlag : int {
    SkipTransparency = 1,
    SkipBumpMaps = 2,
    MirrorTextures = 4,
    SkipCoat = 8,
};

/// Which of a channel SetChannelParam sends.
enum ChannelPart : int { TextureOnly = 0, ColourOnly = 1, ValueOnly = 2, TextureColourOrValue = 3 };

/// Mesh flag of a film laid over what it wraps (a shrink film).
constexpr quint32 kFilmMeshFlag = 0x40;

/// Whether a mesh with these flags and this material is a thin see-through film over what it
/// wraps: a film mesh whose opacity is a plain value between 0 and 1.
bool IsThinFilm(quint32 meshFlags, const Material& material);

/// The material a thin film is traced with. Light reaches what the film covers through it twice
/// (in to it, and back out to the eye) where the OpenGL view blends the film over it once, so
/// each crossing takes the opacity 1 - sqrt(1 - a) that makes the two pass what one blend of
/// opacity a passes. A plastic film's colour also takes the absorption of its layer, which its
/// specular colour gives.
Material ThinFilmMaterial(const Material& material);

/// The ray-tracer material graph of material; the outermost node goes to *out, and for a liquid
/// its medium to *medium (else it stays empty). The caller owns one reference of each.
void CreateMaterial(const MaterialTarget& target, const Material& material, int flags, lu::Material* out,
                    lu::Medium* medium);

/// Sets one parameter of built from a channel: its texture (converted by colourMode), its colour
/// or its value as a grey colour, as which (ChannelPart) allows. An unset channel sets nothing.
void SetChannelParam(const MaterialTarget& target, lu::Material built, const char* name,
                     const Material::ColourSource& channel, int colourMode, int flags, int which);

/// The channel's first image repeated by its u and v repeat counts into an image no larger than
/// bound; null when the channel has no 8-bit image.
QImage PrepareChannelImage(const Material::ColourSource& channel, const QSize& bound);

/// The channel's colour as the material builders compare it (see the builders): black when
/// unset, the texture's average when textured, grey from a plain value.
QColor ChannelColour(const Material::ColourSource& channel);

} // namespace ka
