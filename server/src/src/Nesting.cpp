#include "Nesting.h"

#include <cstring>
#include <vector>

namespace {

// One open bracket, with what nests inside it without brackets.
struct Frame {
  long chained = 0;     // ?: and assignments in the current expression
  long statements = 0;  // if/else/loops nested in the current statement
  bool statementEnded = false;
};

bool Is(const char* token, size_t length, const char* text) {
  return std::strlen(text) == length && std::memcmp(token, text, length) == 0;
}

bool IsAny(const char* token, size_t length,
           std::initializer_list<const char*> texts) {
  for (const char* text : texts)
    if (Is(token, length, text)) return true;
  return false;
}

bool IsChaining(const char* t, size_t n) {
  return IsAny(t, n, {"?", "=", "+=", "-=", "*=", "/=", "%=", "**=", "&=",
                      "|=", "^=", "<<=", ">>=", ">>>="});
}

bool IsNestingStatement(const char* t, size_t n) {
  return IsAny(t, n, {"if", "else", "while", "for", "do", "switch"});
}

class Scanner {
 public:
  Scanner(asIScriptEngine* engine, const char* code, size_t length)
      : engine(engine), code(code), length(length) {}

  // The next token that is not white space or a comment; false at the end.
  bool Next(size_t& start, size_t& size) {
    while (pos < length) {
      asUINT n = 0;
      asETokenClass kind = engine->ParseToken(code + pos, length - pos, &n);
      if (n == 0) n = 1;
      start = pos;
      size = n;
      pos += n;
      if (kind != asTC_WHITESPACE && kind != asTC_COMMENT) return true;
    }
    return false;
  }

  // After "#": true when this is "#if WORD", whose block the builder drops.
  bool AtIfWord() {
    size_t save = pos, start, size;
    if (Raw(start, size) && Is(code + start, size, "if")) {
      asETokenClass kind = Raw(start, size);
      if (kind == asTC_WHITESPACE) kind = Raw(start, size);
      if (kind == asTC_IDENTIFIER) return true;
    }
    pos = save;
    return false;
  }

  // Steps over the dropped block up to and including its #endif.
  void SkipIfBlock() {
    int nested = 0;
    size_t start, size;
    while (Raw(start, size)) {
      if (code[start] != '#') continue;
      if (!Raw(start, size)) return;
      if (Is(code + start, size, "if")) {
        nested++;
      } else if (Is(code + start, size, "endif") && nested-- == 0) {
        return;
      }
    }
  }

  size_t Position() const { return pos; }

 private:
  asETokenClass Raw(size_t& start, size_t& size) {
    if (pos >= length) return asTC_UNKNOWN;
    asUINT n = 0;
    asETokenClass kind = engine->ParseToken(code + pos, length - pos, &n);
    if (n == 0) n = 1;
    start = pos;
    size = n;
    pos += n;
    return kind;
  }

  asIScriptEngine* engine;
  const char* code;
  size_t length;
  size_t pos = 0;
};

NestingReport ReportAt(const char* code, size_t offset) {
  NestingReport report;
  report.tooDeep = true;
  report.row = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; i++) {
    if (code[i] == '\n') {
      report.row++;
      lineStart = i + 1;
    }
  }
  report.col = static_cast<int>(offset - lineStart) + 1;
  return report;
}

}  // namespace

NestingReport CheckNesting(asIScriptEngine* engine, const char* code,
                           size_t length) {
  Scanner scanner(engine, code, length);
  std::vector<Frame> frames(1);
  long depth = 0;
  size_t start, size;
  while (scanner.Next(start, size)) {
    const char* token = code + start;
    if (token[0] == '#' && size == 1) {
      if (scanner.AtIfWord()) scanner.SkipIfBlock();
      continue;
    }

    Frame* frame = &frames.back();
    if (frame->statementEnded) {
      frame->statementEnded = false;
      // "else" continues the statement that just seemed to end.
      if (!Is(token, size, "else")) {
        depth -= frame->statements;
        frame->statements = 0;
      }
    }

    if (IsAny(token, size, {"(", "[", "{"})) {
      frames.emplace_back();
      depth++;
    } else if (IsAny(token, size, {")", "]", "}"})) {
      if (frames.size() > 1) {
        depth -= 1 + frame->chained + frame->statements;
        frames.pop_back();
        if (token[0] == '}') frames.back().statementEnded = true;
      }
    } else if (Is(token, size, ";")) {
      depth -= frame->chained;
      frame->chained = 0;
      frame->statementEnded = true;
    } else if (Is(token, size, ",")) {
      depth -= frame->chained;
      frame->chained = 0;
    } else if (IsChaining(token, size)) {
      frame->chained++;
      depth++;
    } else if (IsNestingStatement(token, size)) {
      frame->statements++;
      depth++;
    }

    if (depth > kMaxNesting) return ReportAt(code, start);
  }
  return NestingReport();
}
