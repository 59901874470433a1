// Vertex displacement: the plane lifted by the brightness of the map, bright
// regions wobbling over time.
uniform float time; // seconds
uniform sampler2D displacementMap;

void main() {
  gl_TexCoord[0] = gl_MultiTexCoord0;
  float d = dot(vec3(0.30, 0.59, 0.11), texture2DLod(displacementMap, gl_MultiTexCoord0.xy, 0.0).rgb);
  vec4 v = gl_Vertex;
  float wobble = 0.0;
  if (d > 0.3) {
    float px = v.x / 200.0;
    float pz = v.z / 200.0;
    wobble = (1.414 - sqrt(px * px + pz * pz)) * d * 10.0 * cos(2.0 * time) * sin(8.0 * time);
  }
  v.y += d * 120.0 + wobble;
  gl_Position = gl_ModelViewProjectionMatrix * v;
}
