#version 450
// Two triangles covering the whole framebuffer, moved by the push-constant
// matrix (offset 0, vertex stage).
layout(push_constant) uniform Transform {
  mat4 transform;
} pc;
void main() {
  const vec2 corners[6] = vec2[](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0),
                                 vec2(-1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, 1.0));
  gl_Position = pc.transform * vec4(corners[gl_VertexIndex], 0.5, 1.0);
}
