#include "gl/LightingMaps.h"

#include "gl/Texture.h"

#include <QOpenGLContext>

namespace ka {

namespace {

LightingMaps::Maker g_maker = nullptr;
bool g_held = false;

} // namespace

LightingMaps LightingMaps::Make(const Environment& environment, bool fullQuality)
{
    if (!g_maker || !QOpenGLContext::currentContext())
        return {};
    return g_maker(environment, fullQuality);
}

void LightingMaps::SetMaker(Maker maker)
{
    g_maker = maker;
}

void LightingMaps::SetHeld(bool held)
{
    g_held = held;
}

bool LightingMaps::Held()
{
    return g_held;
}

} // namespace ka
