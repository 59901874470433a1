/*
 * Turns one stream of report calls into plain text and into an XML body, both held in fixed-size
 * buffers. Text lines go to two buffers that differ only in their line ends. The XML writer tracks
 * the open elements on a small stack and holds back the room their end tags need before it appends
 * anything, so endSection and finish can still close them after the body runs full. The first
 * piece that does not fit sets m_truncated for good; from then on sections are only counted and
 * content is dropped.
 */
#include "ReportWriter.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- ReportBuffer ----

namespace {
void *(*gAllocate)(std::size_t, std::size_t) = std::calloc;
} // namespace

void ReportBuffer::setAllocatorForTests(void *(*allocate)(std::size_t, std::size_t)) {
  // The destructor releases the block with std::free, so a replacement must return memory that
  // free accepts, or null to simulate a failed allocation.
  gAllocate = allocate ? allocate : std::calloc;
}

ReportBuffer::ReportBuffer(int32_t capacity)
    : m_data(static_cast<char *>(gAllocate(capacity > 0 ? capacity : 1, 1))), m_length(0),
      m_capacity(m_data ? (capacity > 0 ? capacity : 1) : 0) {}

ReportBuffer::~ReportBuffer() { std::free(m_data); }

bool ReportBuffer::append(const char *text, std::size_t length) {
  if (!m_data || !text)
    return false;
  // With m_data set, room() cannot be negative because the capacity is at least 1. Capacity 10 on
  // an empty buffer gives room 9: appending 12 characters copies 9, puts the zero at index 9 and
  // returns false.
  const std::size_t room = static_cast<std::size_t>(this->room());
  const std::size_t n = length < room ? length : room;
  std::memcpy(m_data + m_length, text, n);
  m_length += static_cast<int32_t>(n);
  m_data[m_length] = 0;
  return n == length;
}

bool ReportBuffer::append(const char *text) { return append(text, text ? std::strlen(text) : 0); }

bool ReportBuffer::appendWhole(const char *text, std::size_t length, std::size_t reserve) {
  if (!m_data || !text)
    return false;
  // The reserve is only checked, not consumed: a later plain append may use it, which is how the
  // end tags get written.
  if (length + reserve > static_cast<std::size_t>(room()))
    return false;
  return append(text, length);
}

void ReportBuffer::clear() {
  m_length = 0;
  if (m_data)
    m_data[0] = 0;
}

// ---- ReportWriter helpers ----

void ReportWriter::value(const char *textLine, const char *key, const char *xmlValue) {
  // One call serves both formats: the text writer ignores attribute() and the XML writer ignores
  // line(), so behind a ReportTee each picks up its own half.
  if (textLine)
    line(textLine);
  if (key)
    attribute(key, xmlValue ? xmlValue : "");
}

void ReportWriter::valuef(const char *key, const char *xmlFormat, ...) {
  char text[4096];
  va_list args;
  va_start(args, xmlFormat);
  // Formatted values longer than 4095 characters are cut here, before escaping, so the cut cannot
  // split an entity.
  std::vsnprintf(text, sizeof(text), xmlFormat, args);
  va_end(args);
  attribute(key, text);
}

void ReportWriter::linef(const char *format, ...) {
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  line(text);
}

void ReportWriter::emptyLines(int count) {
  for (int i = 0; i < count; ++i)
    line("");
}

// ---- TextReportWriter ----

TextReportWriter::TextReportWriter(ReportBuffer &display, ReportBuffer &file)
    : m_display(display), m_file(file) {}

void TextReportWriter::heading(const char *title) {
  char text[512];
  std::snprintf(text, sizeof(text), "===================================[ %s ]", title);
  line(text);
}

void TextReportWriter::line(const char *text) {
  char clean[4096];
  std::size_t n = 0;
  // Stops at 4095 characters to leave space for the zero. Tabs survive; the line end is added
  // after this loop, so a CR or LF in the text cannot pass for one.
  for (const char *p = text ? text : ""; *p && n < sizeof(clean) - 1; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    clean[n++] = (c < 0x20 && c != '\t') ? ' ' : static_cast<char>(c);
  }
  clean[n] = 0;
  m_display.append(clean, n);
  m_file.append(clean, n);
  m_display.append("\r\n", 2);
  m_file.append("\n", 1);
}

// ---- XmlReportWriter ----

namespace {

void tabs(std::string &out, int count) { out.append(static_cast<std::size_t>(count), '\t'); }

bool isNameChar(char c, bool first) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
    return true;
  return !first && ((c >= '0' && c <= '9') || c == '-' || c == '.');
}

// A tag or attribute name made of name characters only.
std::string xmlName(const char *name) {
  std::string out;
  for (const char *p = name ? name : ""; *p && out.size() < 47; ++p)
    out += isNameChar(*p, out.empty()) ? *p : (out.empty() ? '_' : '_');
  if (out.empty())
    out = "_";
  return out;
}

} // namespace

XmlReportWriter::XmlReportWriter(ReportBuffer &body, int baseDepth)
    : m_body(body), m_baseDepth(baseDepth) {}

// Writes the missing end tags into the body, so the body buffer must outlive this writer.
XmlReportWriter::~XmlReportWriter() { finish(); }

void XmlReportWriter::escape(const char *text, char *out, std::size_t outSize) {
  if (!out || outSize == 0)
    return;
  std::size_t n = 0;
  for (const char *p = text ? text : ""; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const char *rep = nullptr;
    char single[2] = {static_cast<char>(c), 0};
    switch (c) {
    case '&': rep = "&amp;"; break;
    case '<': rep = "&lt;"; break;
    case '>': rep = "&gt;"; break;
    case '"': rep = "&quot;"; break;
    case '\'': rep = "&apos;"; break;
    case '\t': rep = "&#9;"; break;
    case '\n': rep = "&#10;"; break;
    case '\r': rep = "&#13;"; break;
    default:
      // Other control characters are not allowed in XML 1.0 at all.
      if (c < 0x20)
        single[0] = '?';
      rep = single;
      break;
    }
    const std::size_t len = std::strlen(rep);
    // Leaves the loop, not the switch, and keeps one byte for the zero. With outSize 6, "a&b"
    // yields just "a", because 1 + 5 characters would fill the buffer completely.
    if (n + len >= outSize)
      break; // never half an entity
    std::memcpy(out + n, rep, len);
    n += len;
  }
  out[n] = 0;
}

// For one open element "Cpu" at base depth 1 this gives 3 + (1 + 1 + 3 + 3) = 11: eight for a line
// feed, a tab and "</Cpu>", three for ending the start tag.
std::size_t XmlReportWriter::closingReserve() const {
  // Per open element at most "\n", its indentation and "</tag>"; one more
  // for the " />" or ">" that may still end the open start tag.
  std::size_t reserve = 3;
  for (int d = 0; d < m_depth; ++d)
    reserve += 1 + static_cast<std::size_t>(m_baseDepth + d) + std::strlen(m_tags[d]) + 3;
  return reserve;
}

bool XmlReportWriter::write(const char *text, std::size_t length) {
  if (m_truncated)
    return false;
  if (!m_body.appendWhole(text, length, closingReserve())) {
    m_truncated = true;
    return false;
  }
  return true;
}

// Must run before any child content is appended. Clearing m_keys lets the next element use the
// same attribute names again.
void XmlReportWriter::closeStartTag() {
  if (m_depth > 0 && m_startTagOpen) {
    // Always fits: the reserve kept room for it.
    m_body.append(" >", 2);
    m_startTagOpen = false;
    m_keys.clear();
  }
}

void XmlReportWriter::beginSection(const char *tag) {
  // A refused section is counted, not stored, so its endSection call is matched here and does not
  // close an outer element. Everything nested inside it is refused as well.
  if (m_ignoredDepth > 0 || m_truncated || m_depth >= kMaxDepth) {
    ++m_ignoredDepth;
    return;
  }
  const std::string name = xmlName(tag);
  std::string text = "\n";
  tabs(text, m_baseDepth + m_depth);
  text += "<" + name;
  // The new element needs its own closing room as well.
  const std::size_t ownReserve = 1 + static_cast<std::size_t>(m_baseDepth + m_depth) + name.size() + 3;
  if (m_startTagOpen && !m_truncated) {
    // Both the parent's " >" and the new start tag are checked before either is written. On
    // failure the parent's start tag stays open and can still end with " />".
    if (m_body.room() < 0 ||
        static_cast<std::size_t>(m_body.room()) < 2 + text.size() + ownReserve + closingReserve()) {
      m_truncated = true;
      ++m_ignoredDepth;
      return;
    }
    closeStartTag();
  }
  if (static_cast<std::size_t>(m_body.room()) < text.size() + ownReserve + closingReserve()) {
    m_truncated = true;
    ++m_ignoredDepth;
    return;
  }
  m_body.append(text.c_str(), text.size());
  if (m_depth > 0)
    m_hasChildren[m_depth - 1] = true;
  std::snprintf(m_tags[m_depth], sizeof(m_tags[m_depth]), "%s", name.c_str());
  m_hasChildren[m_depth] = false;
  ++m_depth;
  m_startTagOpen = true;
  m_keys.clear();
}

void XmlReportWriter::attribute(const char *key, const char *value) {
  if (m_ignoredDepth > 0 || m_truncated || m_depth == 0)
    return;
  static char escaped[16384];
  escape(value, escaped, sizeof(escaped));
  const std::string name = xmlName(key);
  // The original value is passed on, not the escaped text, because element() escapes it itself;
  // doing both would turn "&" into "&amp;amp;".
  if (!m_startTagOpen) {
    // The start tag already ended: the value becomes a child element.
    element(name.c_str(), value);
    return;
  }
  // A repeated name would make the element ill-formed: number the repeats.
  std::string unique = name;
  // The blanks around each name prevent partial matches, so "Size" is not found inside "MaxSize".
  // Three attributes called "Size" come out as Size, Size_2 and Size_3.
  for (int n = 2; m_keys.find(" " + unique + " ") != std::string::npos; ++n)
    unique = name + "_" + std::to_string(n);
  std::string text = "\n";
  tabs(text, m_baseDepth + m_depth);
  text += unique + "=\"" + escaped + "\"";
  // The name is recorded only after the attribute was written whole.
  if (write(text.c_str(), text.size())) {
    if (m_keys.empty())
      m_keys = " ";
    m_keys += unique + " ";
  }
}

void XmlReportWriter::element(const char *tag, const char *content) {
  if (m_ignoredDepth > 0 || m_truncated || m_depth == 0)
    return;
  static char escaped[16384];
  escape(content, escaped, sizeof(escaped));
  const std::string name = xmlName(tag);
  std::string text = "\n";
  tabs(text, m_baseDepth + m_depth);
  text += "<" + name + ">" + escaped + "</" + name + ">";
  // Two characters for the " >" that closeStartTag() is about to append; the check covers it
  // together with the element, so neither is written alone.
  const std::size_t closeTag = m_startTagOpen ? 2 : 0;
  if (static_cast<std::size_t>(m_body.room()) < closeTag + text.size() + closingReserve()) {
    m_truncated = true;
    return;
  }
  closeStartTag();
  m_body.append(text.c_str(), text.size());
  m_hasChildren[m_depth - 1] = true;
}

void XmlReportWriter::endSection() {
  // Refused sections are always the innermost ones, so they are used up before a real element is
  // closed.
  if (m_ignoredDepth > 0) {
    --m_ignoredDepth;
    return;
  }
  if (m_depth == 0)
    return;
  // Room for these was reserved, so they always fit.
  if (m_startTagOpen) {
    m_body.append(" />", 3);
    m_startTagOpen = false;
    m_keys.clear();
  } else {
    std::string text = "\n";
    tabs(text, m_baseDepth + m_depth - 1);
    text += "</";
    text += m_tags[m_depth - 1];
    text += ">";
    m_body.append(text.c_str(), text.size());
  }
  --m_depth;
}

void XmlReportWriter::finish() {
  // From here each endSection() call closes a real element. Afterwards the depth is 0, so a late
  // endSection() or a second finish() does nothing.
  m_ignoredDepth = 0;
  while (m_depth > 0)
    endSection();
}

// ---- ReportTee ----

void ReportTee::heading(const char *title) {
  m_first.heading(title);
  m_second.heading(title);
}
void ReportTee::line(const char *text) {
  m_first.line(text);
  m_second.line(text);
}
// Each writer keeps its own nesting and truncation state: when the XML body is full, the text side
// still receives its lines.
void ReportTee::beginSection(const char *tag) {
  m_first.beginSection(tag);
  m_second.beginSection(tag);
}
void ReportTee::attribute(const char *key, const char *value) {
  m_first.attribute(key, value);
  m_second.attribute(key, value);
}
void ReportTee::element(const char *tag, const char *content) {
  m_first.element(tag, content);
  m_second.element(tag, content);
}
void ReportTee::endSection() {
  m_first.endSection();
  m_second.endSection();
}
