// Report writers: the one interface through which every report section is
// written, and its two formats (plain text, XML body).
//
// A section calls, in order: beginSection(tag), then any number of values,
// lines, list items and nested sections, then endSection(). Only the writer
// knows the format: the text writer turns lines into text lines and ignores
// element structure, the XML writer turns sections into elements and values
// into attributes, escapes every value in one place and closes every element
// it opened, also when its buffer runs full. ReportSection closes its section
// when it goes out of scope, so an early return cannot leave a tag open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A zero-terminated text of bounded size: whatever does not fit is dropped,
// the text always stays terminated.
class ReportBuffer {
public:
  static constexpr int32_t kDefaultCapacity = 1000000; // bytes, the zero included

  explicit ReportBuffer(int32_t capacity = kDefaultCapacity);
  ~ReportBuffer();
  ReportBuffer(const ReportBuffer &) = delete;
  ReportBuffer &operator=(const ReportBuffer &) = delete;

  // Appends as much of text as fits; false when something was dropped.
  bool append(const char *text, std::size_t length);
  bool append(const char *text);
  // Appends all of text or nothing; `reserve` characters at the end stay free.
  bool appendWhole(const char *text, std::size_t length, std::size_t reserve);
  void clear();

  // Tests: the allocation every later buffer makes (calloc's shape); null
  // restores calloc.
  static void setAllocatorForTests(void *(*allocate)(std::size_t count, std::size_t size));

  // False when the buffer could not be allocated (the text is then empty and
  // nothing can be appended).
  bool allocated() const { return m_data != nullptr; }
  const char *text() const { return m_data ? m_data : ""; }
  int32_t length() const { return m_length; }
  int32_t capacity() const { return m_capacity; }
  int32_t room() const { return m_capacity - 1 - m_length; } // characters that still fit

private:
  char *m_data;
  int32_t m_length;
  int32_t m_capacity;
};

class ReportWriter {
public:
  virtual ~ReportWriter() = default;

  // Section heading line of the text form ("=====[ title ]").
  virtual void heading(const char *title) = 0;
  // A line of the text form (without line end); an empty text is an empty line.
  virtual void line(const char *text) = 0;
  // Opens an element of the XML form; its attributes follow as values.
  virtual void beginSection(const char *tag) = 0;
  // One attribute of the open XML element.
  virtual void attribute(const char *key, const char *value) = 0;
  // A child element with text content (<tag>text</tag>) of the XML form.
  virtual void element(const char *tag, const char *content) = 0;
  virtual void endSection() = 0;

  // A text line and the matching attribute; either may be null.
  void value(const char *textLine, const char *key, const char *xmlValue);
  void valuef(const char *key, const char *xmlFormat, ...) __attribute__((format(printf, 3, 4)));
  void linef(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void emptyLines(int count);
};

// Closes the section it opened when it goes out of scope.
class ReportSection {
public:
  ReportSection(ReportWriter &writer, const char *tag) : m_writer(writer) {
    m_writer.beginSection(tag);
  }
  ~ReportSection() { m_writer.endSection(); }
  ReportSection(const ReportSection &) = delete;
  ReportSection &operator=(const ReportSection &) = delete;

private:
  ReportWriter &m_writer;
};

// Text form: every line goes to the display buffer with CR LF and to the file
// buffer with LF. Control characters inside a line become blanks, so a value
// never breaks a line in two.
class TextReportWriter : public ReportWriter {
public:
  TextReportWriter(ReportBuffer &display, ReportBuffer &file);
  void heading(const char *title) override;
  void line(const char *text) override;
  void beginSection(const char *) override {}
  void attribute(const char *, const char *) override {}
  void element(const char *, const char *) override {}
  void endSection() override {}

private:
  ReportBuffer &m_display;
  ReportBuffer &m_file;
};

// XML form: the body of the document (no prolog, no root element). Values are
// escaped; characters XML 1.0 does not allow become '?'. Every write is whole
// or dropped, and room for the end tags of the open elements is kept free, so
// the body stays well-formed when the buffer runs full (truncated() is then
// true and later content is dropped).
class XmlReportWriter : public ReportWriter {
public:
  static constexpr int kMaxDepth = 16;

  // baseDepth: number of elements the body sits inside (the root).
  XmlReportWriter(ReportBuffer &body, int baseDepth = 1);
  ~XmlReportWriter() override;
  void heading(const char *) override {}
  void line(const char *) override {}
  void beginSection(const char *tag) override;
  void attribute(const char *key, const char *value) override;
  void element(const char *tag, const char *content) override;
  void endSection() override;

  // Ends every element still open.
  void finish();
  bool truncated() const { return m_truncated; }
  int depth() const { return m_depth; }

  // Escapes text for an attribute value or element content.
  static void escape(const char *text, char *out, std::size_t outSize);

private:
  void closeStartTag();
  bool write(const char *text, std::size_t length);
  std::size_t closingReserve() const;

  ReportBuffer &m_body;
  int m_baseDepth;
  int m_depth = 0;
  bool m_startTagOpen = false;
  bool m_truncated = false;
  bool m_hasChildren[kMaxDepth] = {};
  char m_tags[kMaxDepth][48] = {};
  int m_ignoredDepth = 0; // sections opened beyond kMaxDepth or after truncation
  std::string m_keys;     // attribute names of the open start tag, each followed by a blank
};

// Sends every call to both writers, the text writer first.
class ReportTee : public ReportWriter {
public:
  ReportTee(ReportWriter &first, ReportWriter &second) : m_first(first), m_second(second) {}
  void heading(const char *title) override;
  void line(const char *text) override;
  void beginSection(const char *tag) override;
  void attribute(const char *key, const char *value) override;
  void element(const char *tag, const char *content) override;
  void endSection() override;

private:
  ReportWriter &m_first;
  ReportWriter &m_second;
};
