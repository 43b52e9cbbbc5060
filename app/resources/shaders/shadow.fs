#version 150
// How much of the light a surface misses: 0 lit, the light's opacity where fully blocked.
uniform sampler2DShadow us_shadowMapPcf;
uniform vec3 u_worldspaceLightPos;
uniform float u_opacity;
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
        // Only inside the light's picture: nothing is known of the rest.
        if (all(greaterThanEqual(q, vec2(0.0))) && all(lessThanEqual(q, vec2(1.0)))) {
            float lit = texture(us_shadowMapPcf, vec3(q, v_lightspacePosition.z / v_lightspacePosition.w));
            amount = (1.0 - lit) * u_opacity;
        }
    }
    o_colour = vec4(amount, amount, amount, 1.0);
}
