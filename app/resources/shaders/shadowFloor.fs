#version 150
// The floor's shadow, fading out around the point under the scene's centre.
uniform sampler2DShadow us_shadowMapPcf;
uniform vec3 u_worldspaceLightPos;
uniform float u_opacity;
// x, y: the centre in the light's picture; z: the radius of the fade.
uniform vec3 u_centreTexture;
in vec3 v_worldspacePosition;
in vec3 v_worldspaceNormal;
in vec4 v_lightspacePosition;
out vec4 o_colour;

void main()
{
    float amount = 0.0;
    float facing = dot(normalize(v_worldspaceNormal), normalize(u_worldspaceLightPos - v_worldspacePosition));
    if (facing < 0.0) {
        amount = u_opacity;
    } else {
        vec2 q = v_lightspacePosition.xy / v_lightspacePosition.w;
        if (all(greaterThanEqual(q, vec2(0.0))) && all(lessThanEqual(q, vec2(1.0)))) {
            float lit = texture(us_shadowMapPcf, vec3(q, v_lightspacePosition.z / v_lightspacePosition.w));
            vec2 offset = q - u_centreTexture.xy;
            float radius2 = u_centreTexture.z * u_centreTexture.z;
            float att = radius2 > 0.0 ? clamp(1.0 - dot(offset, offset) / radius2, 0.0, 1.0) : 0.0;
            amount = (1.0 - lit) * u_opacity * att * att;
        }
    }
    o_colour = vec4(amount, amount, amount, 1.0);
}
