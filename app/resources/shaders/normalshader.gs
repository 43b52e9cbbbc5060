#version 150
layout(triangles) in;
layout(line_strip, max_vertices = 6) out;
in vec3 v_normal[];
uniform mat4 u_ModelViewProjectionMatrix;
uniform float u_normallen;

void main()
{
    for (int k = 0; k < 3; ++k) {
        gl_Position = u_ModelViewProjectionMatrix * gl_in[k].gl_Position;
        EmitVertex();
        gl_Position = u_ModelViewProjectionMatrix * vec4(gl_in[k].gl_Position.xyz + v_normal[k] * u_normallen, 1.0);
        EmitVertex();
        EndPrimitive();
    }
}
