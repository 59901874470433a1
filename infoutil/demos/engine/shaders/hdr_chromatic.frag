// Reflection and per-channel refraction of the HDR environment, mixed by a
// Fresnel term, over the base texture. Buffer 1 keeps the depth and the
// blur amount for the depth-of-field pass.
uniform sampler2D tex;
uniform samplerCube env;
uniform float focalDistance;
uniform float focalRange;
uniform float reflectionFactor;
uniform vec3 fresnelValues; // bias, power
uniform vec3 IoR_Values;    // red, green, blue
varying vec3 N;
varying vec3 E;
varying float depth_z;

// Refracted direction; none (zero) at total internal reflection.
vec3 refractRay(vec3 i, vec3 n, float eta) {
  float cosi = dot(-i, n);
  float k = 1.0 - eta * eta * (1.0 - cosi * cosi);
  vec3 t = eta * i + (eta * cosi - sqrt(abs(k))) * n;
  return k > 0.0 ? t : vec3(0.0);
}

void main() {
  vec3 n = normalize(N);
  vec3 i = normalize(E);
  vec3 reflected = textureCube(env, normalize(reflect(i, n))).rgb;
  vec3 refracted;
  refracted.r = textureCube(env, refractRay(i, n, IoR_Values.x)).r;
  refracted.g = textureCube(env, refractRay(i, n, IoR_Values.y)).g;
  refracted.b = textureCube(env, refractRay(i, n, IoR_Values.z)).b;
  float facing = max(1.0 - dot(-i, n), 0.0);
  float fresnel = fresnelValues.x + pow(facing, fresnelValues.y) * (1.0 - fresnelValues.x);
  vec3 colour = mix(refracted, reflected, fresnel);
  vec3 base = texture2D(tex, gl_TexCoord[0].st).rgb;
  gl_FragData[0] = vec4(mix(base, colour, reflectionFactor), 1.0);
  float blur = clamp(abs(depth_z - focalDistance), 0.0, focalRange) / focalRange;
  gl_FragData[1] = vec4(depth_z, blur, 0.0, 0.0);
}
