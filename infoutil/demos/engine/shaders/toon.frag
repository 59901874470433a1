// Cel shading: black silhouettes, flat bands and a hard highlight.
uniform float silhouetteThreshold;

varying vec3 v;
varying vec3 normal;

void main() {
  vec3 n = normalize(normal);
  vec3 eye = normalize(-v);
  vec3 e = normalize(eye - v);
  vec3 l = normalize(gl_LightSource[0].position.xyz - v);
  vec3 h = normalize(l + e);
  if (max(dot(n, e), 0.0) < silhouetteThreshold) {
    gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
    return;
  }
  vec4 color = gl_FrontMaterial.diffuse;
  if (pow(max(dot(n, h), 0.0), 90.0) < 0.2)
    color *= 0.76;
  else
    color = gl_FrontMaterial.specular;
  if (max(dot(n, l), 0.0) < 0.5) color *= 0.7;
  gl_FragColor = color;
}
