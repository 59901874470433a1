// Rows of the scene-engine benchmark result file: at most 255 characters, and
// still ten columns that a CSV reader gets back, whatever the texts hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demos/vorl/VorlDemos.h"

namespace {

// Splits a CSV row; false when a quote is left open or stray text follows a
// closing quote.
bool parseRow(const std::string& line, std::vector<std::string>* fields) {
  // Starting with one empty field means an empty line still yields one column, and n commas
  // outside quotes yield n + 1.
  fields->assign(1, "");
  enum { Start, Plain, Quoted, Closed } state = Start;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (state == Quoted) {
      // A doubled quote inside quotes stands for one quote, so "a""b" in quotes reads back as a"b;
      // the size check keeps the look-ahead inside the line.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields->back() += '"';
        ++i;
      } else if (c == '"') {
        state = Closed;
      } else {
        fields->back() += c;
      }
    } else if (c == ',') {
      // Commas inside quotes were taken by the branch above, so one that gets here ends the field,
      // even straight after a closing quote.
      fields->emplace_back();
      state = Start;
    } else if (state == Closed) {
      return false;
    } else if (c == '"' && state == Start) {
      // A quote opens a field only as its first character; later in an unquoted field it is kept
      // as text.
      state = Quoted;
    } else {
      fields->back() += c;
      state = Plain;
    }
  }
  return state != Quoted;
}

std::string repeat(const std::string& piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

} // namespace

TEST(VorlResultRow, TextsAreCutBeforeTheyAreQuotedSoEveryRowKeepsItsColumns) {
  // The repeated texts run to 300 characters, more than a whole row may hold, so cutting after
  // quoting could split a doubled quote or lose the closing one.
  struct Case {
    const char* name;
    std::string renderer, api, id, msaa;
  } cases[] = {
      {"plain", "OpenGL", "4.5", "gl_triangle", "Off"},
      {"long renderer with commas", repeat("GL,", 100), "4.5", "gl_triangle", "Off"},
      {"long id with quotes", "Vulkan", "1.3", repeat("a\"b", 100), "4X"},
      {"quote pair at the cut", "Vulkan", "1.3", repeat("\"", 300), "Off"},
      {"every text long", repeat("r,", 90), repeat("v\"", 90), repeat("i", 200), repeat("m,", 90)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VorlDemo demo;
    demo.rendererModel = c.renderer;
    demo.apiVersion = c.api;
    demo.id = c.id;
    demo.msaaLabel = c.msaa;
    demo.width = 1920;
    demo.height = 1080;
    demo.fullscreen = 1;
    demo.avgFps = 144;
    demo.frameCount = 8640;
    const std::string row = formatVorlBenchmarkRow(demo, 60000);
    EXPECT_LE(row.size(), kMaxVorlBenchmarkRow);

    std::vector<std::string> f;
    ASSERT_TRUE(parseRow(row, &f)) << row;
    // Fatal, because the checks below index all ten fields.
    ASSERT_EQ(f.size(), 10u) << row;
    // Each text comes back as it was, or as its beginning.
    const std::string* texts[] = {&c.renderer, &c.api, &c.id};
    // This tests for a prefix, so a text cut down to nothing would pass too.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(texts[i]->compare(0, f[i].size(), f[i]), 0) << f[i];
    EXPECT_EQ(c.msaa.compare(0, f[5].size(), f[5]), 0) << f[5];
    const std::vector<std::string> numbers = {"1920", "1080", "yes", "144", "8640", "60000"};
    // Numbers get no such allowance: they must come back whole however long the texts are.
    EXPECT_EQ(std::vector<std::string>({f[3], f[4], f[6], f[7], f[8], f[9]}), numbers);
  }

  // Fullscreen is left at its default, which must print as "no", and texts without commas or
  // quotes must stay unquoted.
  VorlDemo plain;
  plain.rendererModel = "OpenGL";
  plain.apiVersion = "4.5";
  plain.id = "gl_triangle";
  plain.msaaLabel = "Off";
  plain.width = 640;
  plain.height = 480;
  plain.avgFps = 60;
  plain.frameCount = 600;
  EXPECT_EQ(formatVorlBenchmarkRow(plain, 10000), "OpenGL,4.5,gl_triangle,640,480,Off,no,60,600,10000");
}
