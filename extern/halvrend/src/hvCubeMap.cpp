/*
 * Turns an RGBE picture of a cube, laid out as an upright cross, into a cube-map texture. The
 * loader reads and decodes the file, cuts the cross into six faces, hands the new object to the
 * current render window and uploads it. The faces stay in memory for the object's life, so bind
 * can still upload when no texture name exists yet. Removal goes through releaseLive, which lets
 * the owning window free the object.
 */
#include "halvrend/hvCubeMap.h"

#include "halvrend/hvTexture.h"
#include "halvrend/hvFileRead.h"
#include "hvImage.h"
#include "hvGLCalls.h"
#include "hvInternal.h"

#include <climits>
#include <cstring>
#include <memory>

namespace Halvio_nsp {

namespace {

// Where each face sits in the cross (in faces), and whether it is stored
// turned by half a turn.
struct CrossCell {
  int column, row;
  bool turned;
};
// Indexed by face number. The order has to stay that of OpenGL's cube targets, because upload adds
// the same index to GL_TEXTURE_CUBE_MAP_POSITIVE_X.
const CrossCell kCross[6] = {
    {2, 1, false}, // +x
    {0, 1, false}, // -x
    {1, 0, false}, // +y
    {1, 2, false}, // -y
    {1, 1, false}, // +z
    {1, 3, true},  // -z
};

} // namespace

// With null faces this only checks the shape and reports the face size, so a caller can size its
// buffer first. Otherwise faces must hold size * size * 4 * 6 floats.
bool hvSplitCubeCross(const float* rgba, int width, int height, int& size, float* faces) {
  // The division drops a remainder, which the products below catch: 300 x 400 gives faces of 100,
  // while a width of 100 gives 33 and fails because 99 is not 100.
  size = width / 3;
  if (!rgba || size < 1 || width != size * 3 || height != size * 4) return false;
  if (!faces) return true;
  size_t faceFloats = static_cast<size_t>(size) * size * 4;
  for (int f = 0; f < 6; ++f) {
    const CrossCell& c = kCross[f];
    float* out = faces + faceFloats * f;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // A half turn reverses both axes: with faces of 4, output texel (0, 0) is read from (3, 3)
        // of the cell.
        int sx = c.turned ? size - 1 - x : x;
        int sy = c.turned ? size - 1 - y : y;
        // For faces of 2 in a cross 6 wide, the first +z texel is at row 2, column 2, so it starts
        // at float (2 * 6 + 2) * 4 = 56.
        const float* in = rgba + (static_cast<size_t>(c.row * size + sy) * width + c.column * size + sx) * 4;
        memcpy(out + (static_cast<size_t>(y) * size + x) * 4, in, 4 * sizeof(float));
      }
  }
  return true;
}

// Takes ownership of texels, which must come from new[] because the destructor uses delete[].
hvCubeMap::hvCubeMap(const char* name, int size, float* texels)
    : hvResource(HV_RES_CUBE_MAP, name), m_size(size), m_texels(texels) {}

hvCubeMap::~hvCubeMap() {
  // A texture name means something only in its own context. When that is not current, the name is
  // left to go with the context.
  if (m_glId && ownerContextCurrent()) glDeleteTextures(1, &m_glId);
  delete[] m_texels;
}

// Faces lie back to back, four floats a texel: with a size of 2, face 3 starts at float 48.
const float* hvCubeMap::getFaceTexels(int face) const {
  if (face < HV_CUBE_POS_X || face > HV_CUBE_NEG_Z) return nullptr;
  return m_texels + static_cast<size_t>(m_size) * m_size * 4 * face;
}

bool hvCubeMap::upload() {
  const hvGLSupport& gl = hvCurrentGLSupport();
  if (!gl.cubeMaps) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "cube map \"%s\": no cube maps in this context", getName());
    return false;
  }
  if (!m_glId) glGenTextures(1, &m_glId);
  // Without multitexture this value stays, so the restore at the end works out to unit 0.
  GLint prevUnit = GL_TEXTURE0;
  if (gl.multitexture) glGetIntegerv(GL_ACTIVE_TEXTURE, &prevUnit);
  hvSelectTextureUnit(0);
  GLint prev = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &prev);
  glBindTexture(GL_TEXTURE_CUBE_MAP, m_glId);
  // Errors left by earlier calls are drained, so the check after the upload reports this upload
  // alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  // A row of RGBA floats is a multiple of 16 bytes, so this alignment adds no padding.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Cube faces are sampled with their first row at the top, as kept.
  for (int f = 0; f < 6; ++f)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, GL_RGB32F, m_size, m_size, 0, GL_RGBA, GL_FLOAT,
                 getFaceTexels(f));
  // Only level 0 is loaded. The default minifying filter expects mipmaps and would leave the
  // texture incomplete.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  GLenum err = glGetError();
  glBindTexture(GL_TEXTURE_CUBE_MAP, static_cast<GLuint>(prev));
  hvSelectTextureUnit(static_cast<int>(prevUnit - GL_TEXTURE0));
  if (err != GL_NO_ERROR) {
    hvTraceMgr::getInstance()->logTrace(HV_TRACE_ERROR, "cube map \"%s\": upload failed (GL error 0x%x)", getName(),
                                        err);
    return false;
  }
  return true;
}

void hvCubeMap::bind(int unit) {
  if (unit < 0 || unit >= kHvMaxTextureUnits) return;
  if (!hvCurrentGLSupport().cubeMaps) return;
  if (!m_glId) upload();
  if (!hvSelectTextureUnit(unit)) return;
  glBindTexture(GL_TEXTURE_CUBE_MAP, m_glId);
  // Unit 0 is selected again for later calls that act on the active unit.
  hvSelectTextureUnit(0);
}

void hvCubeMap::unbind(int unit) {
  if (unit < 0 || unit >= kHvMaxTextureUnits || !hvCurrentGLSupport().cubeMaps) return;
  if (!hvSelectTextureUnit(unit)) return;
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  hvSelectTextureUnit(0);
}

hvCubeMap* hvTextureMgr::loadRGBECubeMap(const char* path) {
  hvTraceMgr* trace = hvTraceMgr::getInstance();
  std::vector<unsigned char> bytes;
  std::string readError;
  if (!hvReadWholeFile(path, kHvMaxImageFileSize, bytes, readError) || bytes.empty()) {
    trace->logTrace(HV_TRACE_ERROR, "cube map \"%s\": %s", path ? path : "",
                    readError.empty() ? "empty file" : readError.c_str());
    return nullptr;
  }
  static const char kMagic[] = "#?RADIANCE";
  static const char kMagicShort[] = "#?RGBE";
  // Each comparison is cut to the file's length, so memcmp stays inside a very short buffer.
  if (memcmp(bytes.data(), kMagic, bytes.size() < 10 ? bytes.size() : 10) != 0 &&
      memcmp(bytes.data(), kMagicShort, bytes.size() < 6 ? bytes.size() : 6) != 0) {
    trace->logTrace(HV_TRACE_ERROR, "cube map \"%s\": not an RGBE image", path);
    return nullptr;
  }
  if (!currentWindow()) {
    trace->logTrace(HV_TRACE_ERROR, "cube map \"%s\": no current render window", path);
    return nullptr;
  }
  // The cross is 3 faces wide and 4 high, each face within the context's
  // cube-map limit.
  GLint maxFace = 0;
  glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &maxFace);
  // The bound keeps maxSide * 4 within an int; a limit of 16384 allows a cross of 49152 x 65536.
  const int maxSide = maxFace > 0 && maxFace <= INT_MAX / 4 ? maxFace : 0;
  hvImage image;
  std::string error;
  if (!hvDecodeImage(bytes.data(), bytes.size(), maxSide * 3, maxSide * 4, image, error)) {
    trace->logTrace(HV_TRACE_ERROR, "cube map \"%s\": %s", path, error.c_str());
    return nullptr;
  }
  int size = 0;
  // The shape is judged before any memory is taken for the faces.
  if (!hvSplitCubeCross(image.texels.get(), image.width, image.height, size, nullptr)) {
    trace->logTrace(HV_TRACE_ERROR, "cube map \"%s\": %d x %d is not a 3 x 4 cross of square faces", path,
                    image.width, image.height);
    return nullptr;
  }
  // The faces are the cube's own texels: the cross is freed before the
  // upload, so at most two copies of the image are held at once.
  std::unique_ptr<float[]> faces(hvAllocTexels(hvTexelFloatCount(size, static_cast<int64_t>(size) * 6)));
  if (!faces) {
    trace->logTrace(HV_TRACE_ERROR, "cube map \"%s\": out of memory for %d x %d faces", path, size, size);
    return nullptr;
  }
  hvSplitCubeCross(image.texels.get(), image.width, image.height, size, faces.get());
  image.texels.reset();
  hvCubeMap* cube = adoptIntoCurrent(new hvCubeMap(path, size, faces.release()), "cube map");
  // The window already owns the cube here, so a failed upload has to be undone through
  // releaseLive, not by a plain delete.
  if (cube && !cube->upload()) {
    releaseLive(cube, HV_RES_CUBE_MAP);
    return nullptr;
  }
  return cube;
}

bool hvTextureMgr::killCubeMap(hvCubeMap* cube) { return releaseLive(cube, HV_RES_CUBE_MAP); }

} // namespace Halvio_nsp
