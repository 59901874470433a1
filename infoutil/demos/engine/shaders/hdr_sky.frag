// The HDR environment as it is, with depth and blur for the depth of field
// like every other surface of the scene pass.
uniform samplerCube env;
uniform float focalDistance;
uniform float focalRange;
varying vec3 direction;
varying float depth_z;

void main() {
  gl_FragData[0] = vec4(textureCube(env, direction).rgb, 1.0);
  float blur = clamp(abs(depth_z - focalDistance), 0.0, focalRange) / focalRange;
  gl_FragData[1] = vec4(depth_z, blur, 0.0, 0.0);
}
