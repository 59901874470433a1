/*
 * Turns the XML text of a scene into a SceneDesc and reads typed parameters back out of it.
 * parseScene jumps from one '<' to the next, skips comments and declarations, and gives the rest
 * to readTag; two flags track whether it is inside the scene and its effect, which decides where
 * an element may stand. Text between tags is ignored. Parameters stay strings until number,
 * integer or text looks one up by name.
 */
#include "SceneFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vors {

namespace {

struct Tag {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attrs;
  bool closing = false;

  // The first attribute wins when a key is repeated. The pointer leads into attrs, so it is good
  // only while the tag lives and attrs is unchanged.
  const std::string* attr(const char* key) const {
    for (const auto& a : attrs)
      if (a.first == key) return &a.second;
    return nullptr;
  }
};

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == ':' || c == '.';
}

void skipSpace(const std::string& s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
}

// Reads the tag that starts at s[i] == '<'; i ends after its '>'.
bool readTag(const std::string& s, size_t& i, Tag& tag, std::string& error) {
  ++i;
  if (i < s.size() && s[i] == '/') {
    tag.closing = true;
    ++i;
  }
  size_t start = i;
  while (i < s.size() && isNameChar(s[i])) ++i;
  tag.name = s.substr(start, i - start);
  if (tag.name.empty()) {
    error = "a tag without a name";
    return false;
  }
  // Two ways lead out: a return at '>' or '/>', or a break on malformed or exhausted input, which
  // falls to the shared error below.
  for (;;) {
    skipSpace(s, i);
    if (i >= s.size()) break;
    if (s[i] == '>') {
      ++i;
      return true;
    }
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '>') {
      i += 2;
      return true;
    }
    start = i;
    while (i < s.size() && isNameChar(s[i])) ++i;
    std::string key = s.substr(start, i - start);
    skipSpace(s, i);
    if (key.empty() || i >= s.size() || s[i] != '=') break;
    ++i;
    skipSpace(s, i);
    if (i >= s.size() || (s[i] != '"' && s[i] != '\'')) break;
    char quote = s[i++];
    size_t end = s.find(quote, i);
    if (end == std::string::npos) break;
    // The value is kept as written between the quotes, with no decoding of entities. The closing
    // quote must match the opening one, so the other kind may appear inside.
    tag.attrs.emplace_back(key, s.substr(i, end - i));
    i = end + 1;
  }
  error = "tag <" + tag.name + "> is not closed properly";
  return false;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// "major.minor" and nothing else: a major of one or two digits without a
// leading zero, a minor of one digit, so that major * 10 + minor ranks
// versions ("3.10" would rank above "4.0").
bool readVersion(const std::string& text, int& major, int& minor) {
  const size_t dot = text.find('.');
  // dot is also the number of major digits, so the size test leaves exactly one character after
  // it: "4.6" has dot 1 and size 3, while "4.60" is refused.
  if (dot == std::string::npos || dot < 1 || dot > 2 || text.size() != dot + 2) return false;
  if (text[0] == '0' || !isDigit(text[0]) || (dot == 2 && !isDigit(text[1])) || !isDigit(text[dot + 1]))
    return false;
  major = std::atoi(text.c_str());
  minor = text[dot + 1] - '0';
  return true;
}

// A value that reads whole as a number that is not finite ("nan", "inf",
// "1e999"): the effects' clamps let such a value through.
bool isNonFiniteNumber(const std::string& text) {
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // The end test demands that the whole text was read: "inf" is caught here, but "info" is plain
  // text and passes.
  return end != text.c_str() && *end == '\0' && !std::isfinite(v);
}

// The first parameter of that name as a finite number: false when there is
// none or its value does not begin with one.
bool findNumber(const std::vector<std::pair<std::string, std::string>>& params, const char* name, float& out) {
  for (const auto& p : params)
    if (p.first == name) {
      char* end = nullptr;
      const float v = std::strtof(p.second.c_str(), &end);
      // Trailing text is allowed, so "12px" gives 12. A first match that is no number ends the
      // search, and a later parameter of the same name is not tried.
      if (end == p.second.c_str() || !std::isfinite(v)) return false;
      out = v;
      return true;
    }
  return false;
}

} // namespace

float SceneDesc::number(const char* name, float fallback) const {
  float v = 0.0f;
  return findNumber(params, name, v) ? v : fallback;
}

int SceneDesc::integer(const char* name, int fallback, int min, int max) const {
  float v = 0.0f;
  // Compared as a double, which holds every int exactly (a float holds
  // neither INT_MAX nor the ints near it).
  const double value = findNumber(params, name, v) ? static_cast<double>(v) : static_cast<double>(fallback);
  // Clamping comes before the cast because converting a double outside int's range is undefined:
  // "1e10" with a max of 100 gives 100. In range the fraction is cut off, so 2.9 gives 2. The
  // fallback is clamped as well.
  if (value <= min) return min;
  if (value >= max) return max;
  return static_cast<int>(value);
}

std::string SceneDesc::text(const char* name, const char* fallback) const {
  for (const auto& p : params)
    if (p.first == name) return p.second;
  return fallback;
}

bool parseScene(const std::string& xml, SceneDesc& scene, std::string& error) {
  // Starts from defaults, so nothing of an earlier scene survives; after a failure the scene may
  // be partly filled.
  scene = SceneDesc();
  bool inScene = false, sawScene = false, inEffect = false;
  size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    // Comments must be skipped before readTag sees them, and as a whole, since they may contain
    // tags.
    if (xml.compare(i, 4, "<!--") == 0) {
      size_t end = xml.find("-->", i + 4);
      if (end == std::string::npos) {
        error = "a comment is not closed";
        return false;
      }
      i = end + 3;
      continue;
    }
    if (xml.compare(i, 2, "<?") == 0) {
      size_t end = xml.find("?>", i + 2);
      if (end == std::string::npos) {
        error = "the declaration is not closed";
        return false;
      }
      i = end + 2;
      continue;
    }
    // Other markup that begins with "<!", such as a DOCTYPE, fails here as a tag without a name.
    Tag tag;
    if (!readTag(xml, i, tag, error)) return false;
    // A closing tag only ends its scope; the names param and require need no action.
    if (tag.closing) {
      if (tag.name == "effect") inEffect = false;
      if (tag.name == "vorl_scene") inScene = false;
      continue;
    }
    if (tag.name == "vorl_scene") {
      if (sawScene) {
        error = "more than one <vorl_scene>";
        return false;
      }
      sawScene = inScene = true;
      if (const std::string* r = tag.attr("renderer")) scene.renderer = *r;
      if (const std::string* v = tag.attr("gl_version")) {
        if (!readVersion(*v, scene.glMajor, scene.glMinor)) {
          error = "gl_version \"" + *v + "\" is not a version (major.minor, one digit after the dot)";
          return false;
        }
      }
      if (const std::string* p = tag.attr("profile")) scene.coreProfile = *p == "core";
      if (const std::string* o = tag.attr("osi")) {
        if (*o != "on" && *o != "off") {
          error = "osi \"" + *o + "\" is neither on nor off";
          return false;
        }
        scene.onScreenInfo = *o == "on";
      }
      // readTag left i just after '>', so the two characters before i tell whether the tag closed
      // itself. No closing tag will follow in that case, so the scope ends now.
      bool selfClosed = xml.compare(i - 2, 2, "/>") == 0;
      if (selfClosed) inScene = false;
    } else if (!inScene) {
      error = "<" + tag.name + "> outside <vorl_scene>";
      return false;
    } else if (tag.name == "effect") {
      const std::string* name = tag.attr("name");
      // A non-empty scene.effect means an effect was already read, so a second one is refused too.
      if (!name || name->empty() || !scene.effect.empty()) {
        error = "one <effect> with a name is needed";
        return false;
      }
      scene.effect = *name;
      // A self-closed effect takes no parameters: a param after it is an error.
      inEffect = xml.compare(i - 2, 2, "/>") != 0;
    } else if (tag.name == "param") {
      const std::string* name = tag.attr("name");
      const std::string* value = tag.attr("value");
      if (!inEffect || !name || !value) {
        error = "<param> needs a name and a value inside <effect>";
        return false;
      }
      // Refused at load so that no effect has to deal with it; ordinary words pass, as parameters
      // may be text.
      if (isNonFiniteNumber(*value)) {
        error = "<param> " + *name + " = \"" + *value + "\" is not a finite number";
        return false;
      }
      scene.params.emplace_back(*name, *value);
    } else if (tag.name == "require") {
      const std::string* ext = tag.attr("extension");
      if (!ext || ext->empty()) {
        error = "<require> needs an extension";
        return false;
      }
      scene.requiredExtensions.push_back(*ext);
    } else {
      error = "unknown element <" + tag.name + ">";
      return false;
    }
  }
  // These checks wait for the end of the input because they concern what never appeared.
  if (!sawScene) {
    error = "no <vorl_scene> element";
    return false;
  }
  if (scene.renderer != "gl" && scene.renderer != "vk") {
    error = "renderer \"" + scene.renderer + "\" is neither gl nor vk";
    return false;
  }
  if (scene.effect.empty()) {
    error = "no <effect>";
    return false;
  }
  // A major of 0 means no version was given, as readVersion refuses a leading zero.
  if (scene.renderer == "gl" && scene.glMajor == 0) {
    error = "an OpenGL scene needs gl_version";
    return false;
  }
  return true;
}

} // namespace vors
