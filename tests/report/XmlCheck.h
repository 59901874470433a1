/*
 * Parses a whole XML text in one pass by recursive descent and builds a tree of elements that
 * tests then query by name. parse() is the entry: it sets up a parser at offset 0, which skips the
 * prolog, reads the root element with its children and accepts only trailing blanks, comments and
 * processing instructions. The parsing steps share one read position and one error text. A step
 * that fails returns false, its callers pass that up at once, and the tree filled so far stays
 * with the caller.
 */
#pragma once
// A strict well-formedness check for the XML the report writes: one root
// element, balanced and properly nested tags, quoted attributes without
// repeats, no raw '<' or '&' outside markup, only the five predefined
// entities and character references, only characters XML 1.0 allows.
// Also a small reader for tests: attributes and elements by path.

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace xmlcheck {

struct Element {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::vector<Element> children;
  std::string text;

  // index counts down only on children whose name matches, because && skips the decrement
  // otherwise: child("gpu", 1) gives the second gpu whatever stands between. The pointer leads
  // into children and holds only while that vector is unchanged.
  const Element* child(const std::string& n, int index = 0) const {
    for (const Element& c : children)
      if (c.name == n && index-- == 0) return &c;
    return nullptr;
  }
  int count(const std::string& n) const {
    int k = 0;
    for (const Element& c : children) k += c.name == n;
    return k;
  }
  // The marker lets a test tell an attribute that is absent from one that is present but empty.
  std::string attr(const std::string& n) const {
    auto it = attributes.find(n);
    return it == attributes.end() ? std::string("<missing>") : it->second;
  }
};

class Parser {
public:
  // Only a reference is kept, so the text must outlive the parser.
  explicit Parser(const std::string& s) : m_s(s) {}

  // True when the whole text is a well-formed document; error() says why not.
  bool parseDocument(Element* root) {
    skipProlog();
    if (!parseElement(root, 0)) return false;
    skipMisc();
    if (m_p != m_s.size()) return fail("content after the root element");
    return true;
  }
  const std::string& error() const { return m_error; }

private:
  bool fail(const std::string& why) {
    // The first failure wins, so the message keeps the innermost reason and the offset where it
    // was found.
    if (m_error.empty()) m_error = why + " at offset " + std::to_string(m_p);
    return false;
  }
  bool at(const char* t) const { return m_s.compare(m_p, strlen(t), t) == 0; }
  void skipSpace() {
    while (m_p < m_s.size() && strchr(" \t\r\n", m_s[m_p])) ++m_p;
  }
  void skipMisc() {
    for (;;) {
      skipSpace();
      if (at("<!--")) {
        size_t e = m_s.find("-->", m_p + 4);
        if (e == std::string::npos) { m_p = m_s.size() + 1; return; }
        m_p = e + 3;
      } else if (at("<?")) {
        size_t e = m_s.find("?>", m_p + 2);
        if (e == std::string::npos) { m_p = m_s.size() + 1; return; }
        m_p = e + 2;
      } else {
        return;
      }
    }
  }
  void skipProlog() { skipMisc(); }
  static bool nameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
  }
  static bool nameChar(char c) {
    return nameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  bool parseName(std::string* out) {
    if (m_p >= m_s.size() || !nameStart(m_s[m_p])) return fail("name expected");
    size_t b = m_p;
    while (m_p < m_s.size() && nameChar(m_s[m_p])) ++m_p;
    *out = m_s.substr(b, m_p - b);
    return true;
  }
  static bool allowedChar(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }
  // Reads character data up to one of the stop characters, resolving references.
  bool parseText(char stop, std::string* out) {
    while (m_p < m_s.size() && m_s[m_p] != stop) {
      unsigned char c = static_cast<unsigned char>(m_s[m_p]);
      if (c == '<') return stop == '<' ? true : fail("'<' in an attribute value");
      if (!allowedChar(c)) return fail("control character");
      if (c == '&') {
        // The reference ends at the next semicolon, at most 10 characters after the ampersand, so
        // a stray ampersand is not paired with a semicolon far away.
        size_t e = m_s.find(';', m_p);
        if (e == std::string::npos || e - m_p > 10) return fail("bad reference");
        std::string ref = m_s.substr(m_p + 1, e - m_p - 1);
        static const std::map<std::string, char> named = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        if (named.count(ref)) *out += named.at(ref);
        else if (ref.size() > 1 && ref[0] == '#') {
          // For "&#x41;" ref is "#x41", and the digits after the x read in base 16 give 65, the
          // letter A. "&#65;" gives the same in base 10. Values over 255 are refused, since the
          // result is stored as one byte.
          long v = ref[1] == 'x' ? strtol(ref.c_str() + 2, nullptr, 16) : strtol(ref.c_str() + 1, nullptr, 10);
          if (v <= 0 || v > 255 || !allowedChar(static_cast<unsigned char>(v))) return fail("bad character reference");
          *out += static_cast<char>(v);
        } else return fail("unknown entity &" + ref + ";");
        m_p = e + 1;
      } else {
        *out += static_cast<char>(c);
        ++m_p;
      }
    }
    return true;
  }
  bool parseElement(Element* el, int depth) {
    // The root has depth 0, so 65 nested levels pass and the next one fails, which bounds the
    // recursion.
    if (depth > 64) return fail("too deep");
    if (!at("<")) return fail("'<' expected");
    ++m_p;
    if (!parseName(&el->name)) return false;
    for (;;) {
      size_t before = m_p;
      skipSpace();
      if (at("/>")) { m_p += 2; return true; }
      if (at(">")) { ++m_p; break; }
      // Nothing was skipped since the last attribute or the name, so input like a="1"b="2" is
      // refused. The two tag ends above need no blank before them.
      if (m_p == before) return fail("blank expected before an attribute");
      std::string key, value;
      if (!parseName(&key)) return false;
      skipSpace();
      if (!at("=")) return fail("'=' expected");
      ++m_p;
      skipSpace();
      if (!at("\"") && !at("'")) return fail("quoted value expected");
      // The opening quote is also the stop character, so a value in double quotes may contain
      // single ones and the other way round.
      char q = m_s[m_p++];
      if (!parseText(q, &value)) return false;
      // parseText also returns true when the input runs out, so the caller has to tell that case
      // from a found stop character. The content loop below does the same.
      if (m_p >= m_s.size()) return fail("unterminated attribute");
      ++m_p;
      if (el->attributes.count(key)) return fail("repeated attribute " + key);
      el->attributes[key] = value;
    }
    for (;;) {
      // Text on both sides of a child or comment is joined into the one text field of this
      // element.
      if (!parseText('<', &el->text)) return false;
      if (m_p >= m_s.size()) return fail("unclosed element " + el->name);
      if (at("</")) {
        m_p += 2;
        std::string end;
        if (!parseName(&end)) return false;
        if (end != el->name) return fail("end tag " + end + " closes " + el->name);
        skipSpace();
        if (!at(">")) return fail("'>' expected");
        ++m_p;
        return true;
      }
      if (at("<!--")) {
        size_t e = m_s.find("-->", m_p);
        if (e == std::string::npos) return fail("unterminated comment");
        m_p = e + 3;
        continue;
      }
      // The child is added first and filled in place. The reference stays good because the
      // recursion adds only to the child's own list, never to this one.
      el->children.emplace_back();
      if (!parseElement(&el->children.back(), depth + 1)) return false;
    }
  }

  const std::string& m_s;
  size_t m_p = 0;
  std::string m_error;
};

inline bool parse(const std::string& text, Element* root, std::string* error) {
  Parser p(text);
  bool ok = p.parseDocument(root);
  // On success the error text is emptied, and a caller that doesn't want it may pass null.
  if (error) *error = p.error();
  return ok;
}

}  // namespace xmlcheck
