// Furry cube: colour times fur density, the density thinning out to the
// outermost shell.
uniform sampler2D tigerMap;
uniform sampler2D furMap;
uniform float Layer;

varying vec3 normal;
varying vec3 lightDir0;
varying vec3 lightDir1;

void main() {
  vec4 color = texture2D(tigerMap, gl_TexCoord[0].xy);
  vec4 fur = texture2D(furMap, gl_TexCoord[0].xy);
  fur.a *= pow(1.0 - Layer, 1.2);
  color *= fur;
  vec3 n = normalize(normal);
  vec3 sum = vec3(0.0);
  vec3 dirs[2];
  dirs[0] = normalize(lightDir0);
  dirs[1] = normalize(lightDir1);
  for (int i = 0; i < 2; ++i) {
    sum += gl_LightSource[i].ambient.rgb * gl_FrontMaterial.ambient.rgb * color.rgb;
    sum += gl_LightSource[i].diffuse.rgb * gl_FrontMaterial.diffuse.rgb * clamp(dot(n, dirs[i]), 0.0, 1.0) * color.rgb;
  }
  gl_FragColor = vec4(sum, color.a);
}
