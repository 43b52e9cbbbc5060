#version 150
// A head-light: the light shines along the viewing direction, so the side facing the camera is
// brightest. Normals need not be unit length.
in vec3 a_vertex;
in vec3 a_normal;
uniform mat4 u_ModelViewProjectionMatrix;
uniform mat3 u_NormalMatrix;
out vec3 v_colour;

void main()
{
    gl_Position = u_ModelViewProjectionMatrix * vec4(a_vertex, 1.0);
    float intensity = clamp(dot(normalize(u_NormalMatrix * a_normal), vec3(0.0, 0.0, 1.0)), 0.0, 1.0);
    v_colour = vec3(intensity);
}
