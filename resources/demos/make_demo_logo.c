/* Draws the logo that the built-in demos show in their bottom-right corner
 * and writes it as demo_logo.jpg beside this file: a 256 x 256 RGB JPEG of
 * exactly LOGO_BYTES bytes. The picture is a ring of spectral colours around
 * a dark disc with a bright "S"-shaped wave; the encoder's output is padded to
 * the exact size with a JPEG comment segment right after the start marker.
 *
 * Build and run on the host (the JPEG is committed, so the build needs
 * neither):
 *   gcc -O2 -o /tmp/make_demo_logo resources/demos/make_demo_logo.c -lm
 *   /tmp/make_demo_logo resources/demos/demo_logo.jpg
 */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

enum { SIZE = 256, LOGO_BYTES = 9150 };

typedef struct {
  unsigned char* data;
  int size;
} Buffer;

static void append(void* context, void* data, int size) {
  Buffer* b = (Buffer*)context;
  b->data = (unsigned char*)realloc(b->data, (size_t)(b->size + size));
  memcpy(b->data + b->size, data, (size_t)size);
  b->size += size;
}

static unsigned char clampByte(double v) {
  if (v < 0.0) return 0;
  if (v > 255.0) return 255;
  return (unsigned char)(v + 0.5);
}

/* Hue in [0, 1) to a saturated colour. */
static void hue(double h, double rgb[3]) {
  for (int c = 0; c < 3; ++c) {
    double k = fmod(h * 6.0 + (4 - 2 * c) , 6.0);
    double v = 1.0 - fmax(0.0, fmin(fmin(k, 4.0 - k), 1.0));
    rgb[c] = 1.0 - v;
  }
}

static void draw(unsigned char* pixels) {
  const double pi = 3.14159265358979323846;
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      double u = (x + 0.5) / SIZE * 2.0 - 1.0, v = (y + 0.5) / SIZE * 2.0 - 1.0;
      double r = sqrt(u * u + v * v), a = atan2(v, u);
      double rgb[3] = {0.02, 0.02, 0.05};
      if (r > 0.62 && r < 0.95) {
        double ring[3];
        hue((a + pi) / (2.0 * pi), ring);
        double edge = fmin(r - 0.62, 0.95 - r) / 0.05;
        double k = fmin(edge, 1.0);
        for (int c = 0; c < 3; ++c) rgb[c] = rgb[c] * (1 - k) + ring[c] * k;
      } else if (r <= 0.62) {
        /* The wave: v = 0.32 sin(1.6 pi u), drawn as a soft bright line. */
        double d = fabs(v - 0.32 * sin(u * pi * 1.6));
        double glow = exp(-d * d * 260.0);
        rgb[0] += glow * 0.95;
        rgb[1] += glow * 0.95;
        rgb[2] += glow * 1.0;
      }
      unsigned char* p = pixels + 3 * (y * SIZE + x);
      for (int c = 0; c < 3; ++c) p[c] = clampByte(rgb[c] * 255.0);
    }
  }
}

int main(int argc, char** argv) {
  const char* out = argc > 1 ? argv[1] : "demo_logo.jpg";
  static unsigned char pixels[SIZE * SIZE * 3];
  draw(pixels);
  const char* note = "Spectrine demo logo";
  const int noteSegment = 4 + (int)strlen(note);
  /* The best quality whose file leaves room for the comment segment. */
  for (int quality = 100; quality >= 1; --quality) {
    Buffer jpeg = {NULL, 0};
    stbi_write_jpg_to_func(append, &jpeg, SIZE, SIZE, 3, pixels, quality);
    int pad = LOGO_BYTES - jpeg.size;
    if (pad < noteSegment || pad - 2 > 65533) {
      free(jpeg.data);
      continue;
    }
    /* FF FE, big-endian length (itself included), then the text padded
     * with blanks to the exact size. */
    int length = pad - 2;
    FILE* f = fopen(out, "wb");
    if (!f) return 1;
    fwrite(jpeg.data, 1, 2, f);
    unsigned char head[4] = {0xFF, 0xFE, (unsigned char)(length >> 8), (unsigned char)(length & 0xFF)};
    fwrite(head, 1, 4, f);
    fwrite(note, 1, strlen(note), f);
    for (int i = 0; i < length - 2 - (int)strlen(note); ++i) fputc(' ', f);
    fwrite(jpeg.data + 2, 1, (size_t)(jpeg.size - 2), f);
    fclose(f);
    printf("%s: quality %d, %d bytes of image, %d bytes of comment\n", out, quality, jpeg.size, pad);
    free(jpeg.data);
    return 0;
  }
  return 1;
}
