// Phong shading of the planet and the asteroids: two coloured lights, the
// material's colours, the colour map.
uniform sampler2D colorMap;
uniform vec4 light_diffuse[2];

varying vec3 normal;
varying vec3 eyeVec;
varying vec3 lightDir0;
varying vec3 lightDir1;

vec3 lit(vec3 N, vec3 E, vec3 lightDir, vec3 diffuse, vec3 colour)
{
  vec3 L = normalize(lightDir);
  float lambert = dot(N, L);
  if (lambert <= 0.0) return vec3(0.0);
  vec3 R = reflect(-L, N);
  float highlight = pow(max(dot(R, E), 0.0), gl_FrontMaterial.shininess);
  return diffuse * gl_FrontMaterial.diffuse.rgb * lambert * colour
       + vec3(0.1) * gl_FrontMaterial.specular.rgb * highlight * lambert;
}

void main()
{
  vec3 colour = texture2D(colorMap, gl_TexCoord[0].st).rgb;
  vec3 N = normalize(normal);
  vec3 E = normalize(eyeVec);
  vec3 result = vec3(0.02) * gl_FrontMaterial.ambient.rgb * colour;
  result += lit(N, E, lightDir0, light_diffuse[0].rgb, colour);
  result += lit(N, E, lightDir1, light_diffuse[1].rgb, colour);
  gl_FragColor = vec4(result, 1.0);
}
