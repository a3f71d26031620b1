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

enum class Token { Other, Open, Close, Semicolon, Comma, Chaining, Statement };

// Called for every token of every section, so it looks at the first
// character before it compares any text.
Token Classify(const char* t, size_t n) {
  if (n == 1) {
    switch (t[0]) {
      case '(': case '[': case '{': return Token::Open;
      case ')': case ']': case '}': return Token::Close;
      case ';': return Token::Semicolon;
      case ',': return Token::Comma;
      case '?': case '=': return Token::Chaining;
      default: return Token::Other;
    }
  }
  if (t[n - 1] == '=') {  // compound assignments, not comparisons
    bool compound =
        (n == 2 && std::strchr("+-*/%&|^", t[0]) != nullptr) ||
        (n == 3 && t[0] == t[1] && std::strchr("*<>", t[0]) != nullptr) ||
        (n == 4 && std::memcmp(t, ">>>=", 4) == 0);
    return compound ? Token::Chaining : Token::Other;
  }
  switch (t[0]) {
    case 'i': return n == 2 && t[1] == 'f' ? Token::Statement : Token::Other;
    case 'e': return Is(t, n, "else") ? Token::Statement : Token::Other;
    case 'w': return Is(t, n, "while") ? Token::Statement : Token::Other;
    case 'f': return Is(t, n, "for") ? Token::Statement : Token::Other;
    case 'd': return Is(t, n, "do") ? Token::Statement : Token::Other;
    case 's': return Is(t, n, "switch") ? Token::Statement : Token::Other;
    default: return Token::Other;
  }
}

class Scanner {
 public:
  Scanner(asIScriptEngine* engine, const char* code, size_t length,
          const DefinedWords& defined)
      : engine(engine), code(code), length(length), defined(defined) {}

  // The next token that is not white space or a comment; false at the end.
  bool Next(size_t& start, size_t& size) {
    asETokenClass kind;
    while (Raw(start, size, kind))
      if (kind != asTC_WHITESPACE && kind != asTC_COMMENT) return true;
    return false;
  }

  // After "#": true when this is "#if WORD" for a word not defined, whose
  // block the builder drops.
  bool AtIfWord() {
    size_t save = pos, start, size;
    asETokenClass kind;
    if (Raw(start, size, kind) && Is(code + start, size, "if") &&
        Raw(start, size, kind)) {
      if (kind == asTC_WHITESPACE && !Raw(start, size, kind)) kind = asTC_UNKNOWN;
      if (kind == asTC_IDENTIFIER &&
          defined.count(std::string(code + start, size)) == 0)
        return true;
    }
    pos = save;
    return false;
  }

  // Steps over the dropped block up to and including its #endif.
  void SkipIfBlock() {
    int nested = 0;
    size_t start, size;
    asETokenClass kind;
    while (Raw(start, size, kind)) {
      if (code[start] != '#') continue;
      if (!Raw(start, size, kind)) return;
      if (Is(code + start, size, "if")) {
        nested++;
      } else if (Is(code + start, size, "endif") && nested-- == 0) {
        return;
      }
    }
  }

 private:
  // The next token, of any class; false at the end.
  bool Raw(size_t& start, size_t& size, asETokenClass& kind) {
    if (pos >= length) return false;
    asUINT n = 0;
    kind = engine->ParseToken(code + pos, length - pos, &n);
    if (n == 0) n = 1;
    start = pos;
    size = n;
    pos += n;
    return true;
  }

  asIScriptEngine* engine;
  const char* code;
  size_t length;
  const DefinedWords& defined;
  size_t pos = 0;
};

void ReportAt(NestingReport& report, const char* code, size_t offset) {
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
}

}  // namespace

NestingReport CheckNesting(asIScriptEngine* engine, const char* code,
                           size_t length, const DefinedWords& defined) {
  NestingReport report;
  Scanner scanner(engine, code, length, defined);
  std::vector<Frame> frames(1);
  long depth = 0;
  size_t start, size;
  while (scanner.Next(start, size)) {
    const char* token = code + start;
    if (token[0] == '#' && size == 1) {
      if (scanner.AtIfWord()) scanner.SkipIfBlock();
      continue;
    }

    Token kind = Classify(token, size);
    Frame* frame = &frames.back();
    if (frame->statementEnded) {
      frame->statementEnded = false;
      // "else" continues the statement that just seemed to end.
      if (!Is(token, size, "else")) {
        depth -= frame->statements;
        frame->statements = 0;
      }
    }

    switch (kind) {
      case Token::Open:
        frames.emplace_back();
        depth++;
        break;
      case Token::Close:
        if (frames.size() > 1) {
          depth -= 1 + frame->chained + frame->statements;
          frames.pop_back();
          if (token[0] == '}') frames.back().statementEnded = true;
        }
        break;
      case Token::Semicolon:
        depth -= frame->chained;
        frame->chained = 0;
        frame->statementEnded = true;
        break;
      case Token::Comma:
        depth -= frame->chained;
        frame->chained = 0;
        break;
      case Token::Chaining:
        frame->chained++;
        depth++;
        break;
      case Token::Statement:
        frame->statements++;
        depth++;
        break;
      case Token::Other:
        break;
    }

    if (depth > report.deepest) report.deepest = depth;
    if (depth > kMaxNesting) {
      ReportAt(report, code, start);
      break;
    }
  }
  return report;
}

NestingReport BoundNesting(asIScriptEngine* engine, const char* code,
                           size_t length, const DefinedWords& defined) {
  constexpr size_t kShortCode = 256;
  if (length > kShortCode || std::memchr(code, '#', length) != nullptr)
    return CheckNesting(engine, code, length, defined);
  NestingReport bound;
  bound.deepest = static_cast<long>(length);
  return bound;
}
