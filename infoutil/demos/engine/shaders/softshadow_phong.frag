#version 120
// Soft shadows, lit pass of one light: Phong lighting times the share of 12
// shadow-map comparisons around the point that the light reaches, which
// softens the shadow's edge.
uniform sampler2DShadow shadowMap;
uniform sampler2D colorMap;
uniform float filter_scale;

varying vec4 projCoord;
varying vec3 normal;
varying vec3 eyeVec;
varying vec3 lightDir;

const int kTaps = 12;
const vec2 kPoissonDisk[12] = vec2[12](
    vec2(0.617481, -0.613392), vec2(-0.040254, 0.170019), vec2(0.791925, -0.299417),
    vec2(0.493210, 0.645680), vec2(0.027070, 0.421003), vec2(-0.271096, -0.817194),
    vec2(-0.668203, -0.705374), vec2(-0.108615, 0.977050), vec2(0.142369, 0.063326),
    vec2(0.326090, -0.667531), vec2(-0.295755, -0.098422), vec2(0.215369, -0.885922));

void main() {
  vec3 coord = projCoord.xyz / projCoord.w;
  float shadow = 0.0;
  for (int i = 0; i < kTaps; ++i)
    shadow += shadow2D(shadowMap, coord + vec3(kPoissonDisk[i] * filter_scale, 0.0)).r;
  shadow /= float(kTaps);

  vec4 texel = texture2D(colorMap, gl_TexCoord[0].st);
  vec4 color = gl_LightSource[0].ambient * gl_FrontMaterial.ambient * texel;
  vec3 n = normalize(normal);
  vec3 l = normalize(lightDir);
  float lambert = dot(n, l);
  if (lambert > 0.0) {
    color += gl_LightSource[0].diffuse * gl_FrontMaterial.diffuse * lambert * texel;
    vec3 e = normalize(eyeVec);
    vec3 r = reflect(-l, n);
    color += gl_LightSource[0].specular * gl_FrontMaterial.specular *
             pow(max(dot(r, e), 0.0), gl_FrontMaterial.shininess);
  }
  gl_FragColor = vec4(color.rgb * shadow, gl_FrontMaterial.diffuse.a);
}
