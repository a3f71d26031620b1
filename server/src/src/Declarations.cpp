#include "Declarations.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "Includes.h"
#include "Nesting.h"

const std::vector<TypeFlag> kTypeFlags = {
    {"ref", asOBJ_REF},
    {"value", asOBJ_VALUE},
    {"gc", asOBJ_GC},
    {"pod", asOBJ_POD},
    {"nohandle", asOBJ_NOHANDLE},
    {"scoped", asOBJ_SCOPED},
    {"template", asOBJ_TEMPLATE},
    {"ashandle", asOBJ_ASHANDLE},
    {"app_class", asOBJ_APP_CLASS},
    {"app_class_constructor", asOBJ_APP_CLASS_CONSTRUCTOR},
    {"app_class_destructor", asOBJ_APP_CLASS_DESTRUCTOR},
    {"app_class_assignment", asOBJ_APP_CLASS_ASSIGNMENT},
    {"app_class_copy_constructor", asOBJ_APP_CLASS_COPY_CONSTRUCTOR},
    {"app_primitive", asOBJ_APP_PRIMITIVE},
    {"app_float", asOBJ_APP_FLOAT},
    {"app_array", asOBJ_APP_ARRAY},
    {"app_class_allints", asOBJ_APP_CLASS_ALLINTS},
    {"app_class_allfloats", asOBJ_APP_CLASS_ALLFLOATS},
    {"nocount", asOBJ_NOCOUNT},
    {"app_class_align8", asOBJ_APP_CLASS_ALIGN8},
    {"implicit_handle", asOBJ_IMPLICIT_HANDLE},
#if ANGELSCRIPT_VERSION >= 23500  // the flag came with 2.35.0
    {"app_class_more_constructors", static_cast<asDWORD>(asOBJ_APP_CLASS_MORE_CONSTRUCTORS)},
#endif
};

const std::vector<BehaviourName> kBehaviourNames = {
    {"addref", asBEHAVE_ADDREF},
    {"release", asBEHAVE_RELEASE},
    {"get_weakref_flag", asBEHAVE_GET_WEAKREF_FLAG},
    {"template_callback", asBEHAVE_TEMPLATE_CALLBACK},
    {"getrefcount", asBEHAVE_GETREFCOUNT},
    {"setgcflag", asBEHAVE_SETGCFLAG},
    {"getgcflag", asBEHAVE_GETGCFLAG},
    {"enumrefs", asBEHAVE_ENUMREFS},
    {"releaserefs", asBEHAVE_RELEASEREFS},
};

#define PROPERTY(name, boolean) {#name, name, boolean}
const std::vector<EngineProperty> kEngineProperties = {
    PROPERTY(asEP_ALLOW_UNSAFE_REFERENCES, true),
    PROPERTY(asEP_OPTIMIZE_BYTECODE, true),
    PROPERTY(asEP_COPY_SCRIPT_SECTIONS, true),
    PROPERTY(asEP_MAX_STACK_SIZE, false),
    PROPERTY(asEP_USE_CHARACTER_LITERALS, true),
    PROPERTY(asEP_ALLOW_MULTILINE_STRINGS, true),
    PROPERTY(asEP_ALLOW_IMPLICIT_HANDLE_TYPES, true),
    PROPERTY(asEP_BUILD_WITHOUT_LINE_CUES, true),
    PROPERTY(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, true),
    PROPERTY(asEP_REQUIRE_ENUM_SCOPE, true),
    PROPERTY(asEP_SCRIPT_SCANNER, false),
    PROPERTY(asEP_INCLUDE_JIT_INSTRUCTIONS, true),
    PROPERTY(asEP_STRING_ENCODING, false),
    PROPERTY(asEP_PROPERTY_ACCESSOR_MODE, false),
    PROPERTY(asEP_EXPAND_DEF_ARRAY_TO_TMPL, true),
    PROPERTY(asEP_AUTO_GARBAGE_COLLECT, true),
    PROPERTY(asEP_DISALLOW_GLOBAL_VARS, true),
    PROPERTY(asEP_ALWAYS_IMPL_DEFAULT_CONSTRUCT, true),
    PROPERTY(asEP_COMPILER_WARNINGS, false),
    PROPERTY(asEP_DISALLOW_VALUE_ASSIGN_FOR_REF_TYPE, true),
    PROPERTY(asEP_ALTER_SYNTAX_NAMED_ARGS, false),
    PROPERTY(asEP_DISABLE_INTEGER_DIVISION, true),
    PROPERTY(asEP_DISALLOW_EMPTY_LIST_ELEMENTS, true),
    PROPERTY(asEP_PRIVATE_PROP_AS_PROTECTED, true),
    PROPERTY(asEP_ALLOW_UNICODE_IDENTIFIERS, true),
    PROPERTY(asEP_HEREDOC_TRIM_MODE, false),
    PROPERTY(asEP_MAX_NESTED_CALLS, false),
    PROPERTY(asEP_GENERIC_CALL_MODE, false),
    PROPERTY(asEP_INIT_STACK_SIZE, false),
    PROPERTY(asEP_INIT_CALL_STACK_SIZE, false),
    PROPERTY(asEP_MAX_CALL_STACK_SIZE, false),
};
#undef PROPERTY

std::string TypeKey(int typeId) { return "t" + std::to_string(typeId); }
std::string FunctionKey(int functionId) { return "f" + std::to_string(functionId); }
std::string GlobalKey(int index) { return "g" + std::to_string(index); }
std::string MemberPropertyKey(int typeId, int index) {
  return "p" + std::to_string(typeId) + ":" + std::to_string(index);
}

bool AffectsChecking(asEEngineProp property) {
  switch (property) {
    case asEP_COPY_SCRIPT_SECTIONS: case asEP_MAX_STACK_SIZE:
    case asEP_INIT_GLOBAL_VARS_AFTER_BUILD: case asEP_EXPAND_DEF_ARRAY_TO_TMPL:
    case asEP_AUTO_GARBAGE_COLLECT:
      return false;
    default:
      return true;
  }
}

std::vector<std::pair<asEBehaviours, std::string>> DemandedBehaviours(asDWORD flags) {
  std::vector<std::pair<asEBehaviours, std::string>> demanded;
  if (flags & asOBJ_REF) {
    if (flags & asOBJ_GC) {
      demanded = {{asBEHAVE_ADDREF, "void f()"},        {asBEHAVE_RELEASE, "void f()"},
                  {asBEHAVE_GETREFCOUNT, "int f()"},    {asBEHAVE_SETGCFLAG, "void f()"},
                  {asBEHAVE_GETGCFLAG, "bool f()"},     {asBEHAVE_ENUMREFS, "void f(int&in)"},
                  {asBEHAVE_RELEASEREFS, "void f(int&in)"}};
    } else if (flags & asOBJ_SCOPED) {
      demanded = {{asBEHAVE_RELEASE, "void f()"}};
    } else if (!(flags & (asOBJ_NOHANDLE | asOBJ_NOCOUNT))) {
      demanded = {{asBEHAVE_ADDREF, "void f()"}, {asBEHAVE_RELEASE, "void f()"}};
    }
  } else if (flags & asOBJ_VALUE) {
    if (flags & asOBJ_GC) demanded.push_back({asBEHAVE_ENUMREFS, "void f(int&in)"});
    if (!(flags & asOBJ_POD)) demanded.push_back({asBEHAVE_DESTRUCT, "void f()"});
  }
  return demanded;
}

namespace {

// Where a declaration stands in its file.
struct Place {
  std::string section;
  int row = 0;
  int col = 0;
};

// A refusal found while reading, before anything reached the engine.
struct Unreadable : std::runtime_error {
  Place place;
  Unreadable(const Place& at, const std::string& reason)
      : std::runtime_error(reason), place(at) {}
};

enum class Kind { Word, Value, Symbol, Directive };

struct Token {
  Kind kind;
  std::string text;
  size_t offset;
  Place place;
  // The comment directly before the token, without its markers.
  std::string comment;
};

// One file's text, kept while its declarations are read.
struct File {
  std::string name;
  std::string text;
  std::vector<Token> tokens;
};

// The text of a comment without its markers: // on each line, or /* */
// with the stars that begin the lines of a block.
std::string CommentText(const std::string& comment) {
  std::string out;
  if (comment.compare(0, 2, "//") == 0) {
    size_t start = comment.find_first_not_of('/');
    if (start == std::string::npos) return "";
    if (comment[start] == ' ') start++;
    out = comment.substr(start);
  } else {
    std::string body = comment.substr(2, comment.size() >= 4 ? comment.size() - 4 : 0);
    size_t start = 0;
    while (start <= body.size()) {
      size_t end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      std::string line = body.substr(start, end - start);
      size_t first = line.find_first_not_of(" \t*");
      size_t last = line.find_last_not_of(" \t\r");
      line = first == std::string::npos ? "" : line.substr(first, last + 1 - first);
      if (!out.empty() || !line.empty()) out += (out.empty() ? "" : "\n") + line;
      start = end + 1;
    }
  }
  while (!out.empty() && (out.back() == '\r' || out.back() == ' ' || out.back() == '\n'))
    out.pop_back();
  return out;
}

// Splits a file into tokens with the engine's own tokenizer, so that words,
// numbers and strings are what a script would take them for. A # at the
// start of a line makes the line a directive.
void Tokenize(asIScriptEngine* engine, File& file) {
  const std::string& text = file.text;
  size_t pos = 0;
  int row = 1;
  int col = 1;
  std::string comment;
  size_t breaks = 0;  // line breaks since the comment
  int lastRow = 0;  // the row of the last token: a comment after it is its own
  bool lineStart = true;
  auto advance = [&](size_t length) {
    for (size_t i = pos; i < pos + length; i++) {
      if (text[i] == '\n') {
        row++;
        col = 1;
      } else {
        col++;
      }
    }
    pos += length;
  };
  while (pos < text.size()) {
    Place place{file.name, row, col};
    if (lineStart && text[pos] == '#') {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      file.tokens.push_back({Kind::Directive, line, pos, place, comment});
      comment.clear();
      lastRow = row;
      advance(end - pos);
      continue;
    }
    asUINT length = 0;
    asETokenClass kind = engine->ParseToken(&text[pos], text.size() - pos, &length);
    if (length == 0) length = 1;
    std::string token = text.substr(pos, length);
    if (kind == asTC_WHITESPACE) {
      for (char c : token) breaks += c == '\n';
      if (token.find('\n') != std::string::npos) lineStart = true;
      // A blank line parts a comment from what follows.
      if (breaks > 1) comment.clear();
    } else if (kind == asTC_COMMENT) {
      if (row != lastRow) {
        std::string said = CommentText(token);
        comment += (comment.empty() ? "" : "\n") + said;
      }
      // A line comment holds the line break that ends it.
      breaks = token.back() == '\n' ? 1 : 0;
      if (breaks > 0) lineStart = true;
    } else if (kind == asTC_UNKNOWN) {
      throw Unreadable(place, "Unexpected character '" + token + "'");
    } else {
      Kind what = kind == asTC_VALUE ? Kind::Value
                  : kind == asTC_IDENTIFIER ? Kind::Word
                  : std::isalpha(static_cast<unsigned char>(token[0])) ? Kind::Word
                                                                       : Kind::Symbol;
      file.tokens.push_back({what, token, pos, place, comment});
      comment.clear();
      lastRow = row;
      lineStart = false;
    }
    advance(length);
  }
}

enum class MemberKind { Method, Property, Behaviour, Funcdef };

struct Member {
  MemberKind kind = MemberKind::Method;
  std::string declaration;  // as registered
  asEBehaviours behaviour = asBEHAVE_CONSTRUCT;
  bool composite = false;
  bool indirect = false;
  asDWORD access = 0xFFFFFFFF;
  Place place;
  std::string comment;
  std::string name;
};

enum class ItemKind { Function, Property, Enum, Typedef, Funcdef, Class, Interface, Namespace };

struct Item {
  ItemKind kind = ItemKind::Function;
  std::string ns;
  asDWORD access = 0xFFFFFFFF;
  Place place;
  std::string comment;
  std::string name;
  std::string declaration;  // functions, properties, funcdefs; a typedef's type
  asDWORD flags = 0;        // classes
  std::vector<std::pair<std::string, int>> values;  // enums
  std::vector<Place> valuePlaces;
  std::vector<std::string> valueComments;
  std::vector<Member> members;  // classes and interfaces
};

struct Pragma {
  Place place;
  std::string what;  // stringfactory, defaultarray
  std::string type;
};

// Reads declaration files into items, applying engine properties as it
// meets them (they change how what follows is read).
class Reader {
 public:
  explicit Reader(asIScriptEngine* engine) : engine(engine) {}

  void ReadFile(const std::string& name, const std::string& text) {
    included.insert(name);
    File file{name, text, {}};
    Tokenize(engine, file);
    size_t at = 0;
    access = 0xFFFFFFFF;
    ReadItems(file, at, "", nullptr);
  }

  std::vector<Item> items;
  std::vector<Pragma> pragmas;

 private:
  [[noreturn]] static void Fail(const Token& at, const std::string& reason) {
    throw Unreadable(at.place, reason);
  }

  const Token& At(const File& file, size_t at, const Token& last) {
    if (at >= file.tokens.size()) Fail(last, "Unexpected end of file after '" + last.text + "'");
    return file.tokens[at];
  }

  const Token& Expect(const File& file, size_t& at, const char* text) {
    const Token& token = At(file, at, file.tokens[at - 1]);
    if (token.text != text)
      Fail(token, std::string("Expected '") + text + "', found '" + token.text + "'");
    at++;
    return token;
  }

  const Token& ExpectWord(const File& file, size_t& at) {
    const Token& token = At(file, at, file.tokens[at - 1]);
    if (token.kind != Kind::Word) Fail(token, "Expected a name, found '" + token.text + "'");
    at++;
    return token;
  }

  // The source text from token `first` to the end of token `last`.
  static std::string Span(const File& file, size_t first, size_t last) {
    const Token& end = file.tokens[last];
    return file.text.substr(file.tokens[first].offset,
                            end.offset + end.text.size() - file.tokens[first].offset);
  }

  // The index of the ';' that ends the statement at `at`, at depth 0 of
  // (), [] and {}.
  // The engine's parser recurses for each bracket and template argument
  // list it is given, as for a script's; so the declaration is bounded as a
  // script is (see Nesting.h), and read on the engine thread.
  size_t StatementEnd(const File& file, size_t at) {
    int depth = 0;
    long nesting = 0;
    for (size_t i = at; i < file.tokens.size(); i++) {
      const std::string& t = file.tokens[i].text;
      if (file.tokens[i].kind != Kind::Symbol) continue;
      if (t == "(" || t == "[" || t == "{") depth++;
      if (t == ")" || t == "]" || t == "}") {
        if (depth == 0) Fail(file.tokens[i], "Expected ';', found '" + t + "'");
        depth--;
      }
      if (t == "<") nesting++;
      if (t[0] == '>') nesting -= static_cast<long>(t.find_first_not_of('>') == std::string::npos ? t.size() : 1);
      if (depth + std::max(nesting, 0L) > kMaxNesting)
        Fail(file.tokens[i], "Nesting too deep to check safely: more than " + std::to_string(kMaxNesting) + " levels");
      if (t == ";" && depth == 0) return i;
    }
    Fail(file.tokens[at], "Expected ';' after this declaration");
  }

  // Whether tokens [first, end) hold a '(' at depth 0: a function.
  static size_t OpenParen(const File& file, size_t first, size_t end) {
    for (size_t i = first; i < end; i++)
      if (file.tokens[i].kind == Kind::Symbol && file.tokens[i].text == "(") return i;
    return end;
  }

  // [a, b] [c]: the words of the metadata before a declaration.
  std::vector<Token> ReadMetadata(const File& file, size_t& at) {
    std::vector<Token> words;
    while (at < file.tokens.size() && file.tokens[at].text == "[") {
      at++;
      for (;;) {
        const Token& token = At(file, at, file.tokens[at - 1]);
        at++;
        if (token.text == "]") break;
        if (token.text == ",") continue;
        if (token.kind != Kind::Word) Fail(token, "Expected a word of metadata, found '" + token.text + "'");
        words.push_back(token);
      }
    }
    return words;
  }

  void Directive(const Token& token) {
    std::string line = token.text;
    std::vector<std::string> words;
    size_t pos = 1;
    while (pos < line.size()) {
      size_t start = line.find_first_not_of(" \t", pos);
      if (start == std::string::npos) break;
      size_t end = line.find_first_of(" \t", start);
      if (end == std::string::npos) end = line.size();
      words.push_back(line.substr(start, end - start));
      pos = end;
    }
    if (words.empty()) Fail(token, "Expected a directive after '#'");
    if (words[0] == "include") {
      size_t open = line.find('"');
      size_t close = open == std::string::npos ? open : line.find('"', open + 1);
      if (close == std::string::npos) Fail(token, "Expected a file name in quotes after #include");
      std::string path = ResolveIncludePath(line.substr(open + 1, close - open - 1), token.place.section);
      if (!included.insert(path).second) return;
      std::string text;
      ReadResult result = ReadScriptFile(path, text);
      if (result != ReadResult::Ok)
        Fail(token, (result == ReadResult::OpenFailed ? "Failed to open declaration file '"
                                                      : "Failed to load declaration file '") +
                        path + "'");
      asDWORD kept = access;
      Deeper(token);
      ReadFile(path, text);
      depth--;
      access = kept;
      return;
    }
    if (words[0] != "pragma" || words.size() < 2)
      Fail(token, "Unknown directive '" + line + "': expected #include or #pragma");
    const std::string& what = words[1];
    auto rest = [&](size_t from) {
      std::string joined;
      for (size_t i = from; i < words.size(); i++) joined += (joined.empty() ? "" : " ") + words[i];
      return joined;
    };
    if (what == "engine") {
      if (words.size() != 4) Fail(token, "Expected '#pragma engine asEP_NAME VALUE'");
      const EngineProperty* property = nullptr;
      for (const EngineProperty& known : kEngineProperties)
        if (words[2] == known.name) property = &known;
      if (property == nullptr) Fail(token, "Unknown engine property '" + words[2] + "'");
      char* end = nullptr;
      asPWORD value = words[3] == "true" ? 1 : words[3] == "false" ? 0 : std::strtoull(words[3].c_str(), &end, 0);
      if (end != nullptr && (*end != '\0' || end == words[3].c_str()))
        Fail(token, "Expected true, false or a number as the value of " + words[2] + ", found '" + words[3] + "'");
      if (!AffectsChecking(property->property)) return;
      if (engine->SetEngineProperty(property->property, value) < 0)
        Fail(token, "The engine refused " + words[2] + " " + words[3]);
    } else if (what == "access") {
      char* end = nullptr;
      access = static_cast<asDWORD>(words.size() == 3 ? std::strtoul(words[2].c_str(), &end, 16) : 0);
      if (end == nullptr || *end != '\0') Fail(token, "Expected '#pragma access MASK', the mask in hex");
    } else if (what == "stringfactory" || what == "defaultarray") {
      if (words.size() < 3) Fail(token, "Expected a type after #pragma " + what);
      pragmas.push_back({token.place, what, rest(2)});
    } else {
      Fail(token, "Unknown pragma '" + what + "': expected engine, access, stringfactory or defaultarray");
    }
  }

  // Reading recurses into namespaces and includes: past a depth no
  // interface has, a hostile file would exhaust the stack.
  void Deeper(const Token& at) {
    if (++depth > kDeepest)
      Fail(at, "Namespaces and includes nested more than " + std::to_string(kDeepest) + " deep");
  }

  // Takes what may stand between declarations at `at`: a directive, or an
  // empty ';'.
  bool Between(const File& file, size_t& at) {
    const Token& token = file.tokens[at];
    if (token.kind != Kind::Directive && token.text != ";") return false;
    at++;
    if (token.kind == Kind::Directive) Directive(token);
    return true;
  }

  // The items up to the end of the file, or to the '}' that closes `open`.
  void ReadItems(const File& file, size_t& at, const std::string& ns, const Token* open) {
    while (at < file.tokens.size()) {
      if (Between(file, at)) continue;
      const Token& first = file.tokens[at];
      if (first.text == "}") {
        if (open == nullptr) Fail(first, "Unexpected '}'");
        at++;
        return;
      }
      std::vector<Token> metadata = ReadMetadata(file, at);
      const Token& start = At(file, at, first);
      Item item;
      item.ns = ns;
      item.access = access;
      item.place = start.place;
      item.comment = first.comment;
      if (start.text == "namespace") {
        if (!metadata.empty()) Fail(metadata[0], "Metadata cannot go before a namespace");
        at++;
        // Kept for its comment; the engine registers no namespace as such.
        item.kind = ItemKind::Namespace;
        for (;;) {
          item.name += (item.name.empty() ? "" : "::") + ExpectWord(file, at).text;
          if (At(file, at, start).text != "::") break;
          at++;
        }
        std::string inner = ns + (ns.empty() ? "" : "::") + item.name;
        item.declaration = "namespace " + item.name;
        items.push_back(item);
        const Token& brace = Expect(file, at, "{");
        Deeper(brace);
        ReadItems(file, at, inner, &brace);
        depth--;
        continue;
      }
      if (start.text == "class") {
        ReadClass(file, at, item, metadata);
      } else {
        if (!metadata.empty()) Fail(metadata[0], "Metadata goes only before a class or a member");
        if (start.text == "interface") {
          ReadInterface(file, at, item);
        } else if (start.text == "enum") {
          ReadEnum(file, at, item);
        } else {
          size_t end = StatementEnd(file, at);
          if (end == at) Fail(start, "Expected a declaration before ';'");
          if (start.text == "typedef") {
            if (end - at < 3) Fail(start, "Expected 'typedef TYPE NAME;'");
            item.kind = ItemKind::Typedef;
            item.name = file.tokens[end - 1].text;
            item.declaration = Span(file, at + 1, end - 2);
          } else if (start.text == "funcdef") {
            if (end - at < 2) Fail(start, "Expected a function signature after funcdef");
            item.kind = ItemKind::Funcdef;
            item.declaration = Span(file, at + 1, end - 1);
          } else {
            size_t paren = OpenParen(file, at, end);
            item.kind = paren < end ? ItemKind::Function : ItemKind::Property;
            item.declaration = Span(file, at, end - 1);
            item.name = file.tokens[paren < end ? paren - 1 : end - 1].text;
          }
          at = end + 1;
        }
      }
      items.push_back(std::move(item));
    }
    if (open != nullptr) Fail(*open, "The '{' here is not closed by the end of the file");
  }

  void ReadEnum(const File& file, size_t& at, Item& item) {
    item.kind = ItemKind::Enum;
    at++;
    item.name = ExpectWord(file, at).text;
    Expect(file, at, "{");
    int next = 0;
    for (;;) {
      const Token& token = At(file, at, file.tokens[at - 1]);
      at++;
      if (token.text == "}") break;
      if (token.text == ",") continue;
      if (token.kind != Kind::Word) Fail(token, "Expected the name of an enum value, found '" + token.text + "'");
      int value = next;
      if (At(file, at, token).text == "=") {
        at++;
        bool negative = At(file, at, token).text == "-";
        if (negative) at++;
        const Token& number = At(file, at, token);
        char* end = nullptr;
        long long read = std::strtoll(number.text.c_str(), &end, 0);
        if (number.kind != Kind::Value || *end != '\0')
          Fail(number, "Expected a whole number as the value of '" + token.text + "'");
        at++;
        value = static_cast<int>(negative ? -read : read);
      }
      item.values.push_back({token.text, value});
      item.valuePlaces.push_back(token.place);
      item.valueComments.push_back(token.comment);
      next = value + 1;
    }
  }

  void ReadInterface(const File& file, size_t& at, Item& item) {
    item.kind = ItemKind::Interface;
    at++;
    item.name = ExpectWord(file, at).text;
    item.declaration = item.name;
    Expect(file, at, "{");
    while (At(file, at, file.tokens[at - 1]).text != "}") {
      if (Between(file, at)) continue;
      const Token& first = file.tokens[at];
      size_t end = StatementEnd(file, at);
      if (OpenParen(file, at, end) == end) Fail(first, "An interface declares methods only");
      Member member;
      member.declaration = Span(file, at, end - 1);
      member.access = access;
      member.place = first.place;
      member.comment = first.comment;
      member.name = file.tokens[OpenParen(file, at, end) - 1].text;
      item.members.push_back(std::move(member));
      at = end + 1;
    }
    at++;
  }

  void ReadClass(const File& file, size_t& at, Item& item, const std::vector<Token>& metadata) {
    item.kind = ItemKind::Class;
    at++;
    const Token& nameToken = ExpectWord(file, at);
    std::string name = nameToken.text;
    item.name = name;
    for (const Token& word : metadata) {
      const TypeFlag* known = nullptr;
      for (const TypeFlag& flag : kTypeFlags)
        if (word.text == flag.name) known = &flag;
      if (known == nullptr) Fail(word, "Unknown flag '" + word.text + "' of a class");
      item.flags |= known->flag;
    }
    std::string subtypes;
    if (At(file, at, nameToken).text == "<") {
      at++;
      for (;;) {
        subtypes += (subtypes.empty() ? "" : ", ") + ExpectWord(file, at).text;
        const Token& next = At(file, at, nameToken);
        at++;
        if (next.text == ">") break;
        if (next.text != ",") Fail(next, "Expected ',' or '>' in the template's subtypes");
      }
      item.flags |= asOBJ_TEMPLATE;
    }
    if (!(item.flags & asOBJ_VALUE)) item.flags |= asOBJ_REF;
    bool isTemplate = !subtypes.empty();
    item.declaration = isTemplate ? name + "<" + subtypes + ">" : name;
    Expect(file, at, "{");
    while (At(file, at, file.tokens[at - 1]).text != "}") {
      if (Between(file, at)) continue;
      const Token& first = file.tokens[at];
      std::vector<Token> flags = ReadMetadata(file, at);
      const Token& start = At(file, at, first);
      size_t end = StatementEnd(file, at);
      Member member;
      member.access = access;
      member.place = start.place;
      member.comment = first.comment;
      for (const Token& flag : flags) {
        bool known = false;
        for (const BehaviourName& behaviour : kBehaviourNames) {
          if (flag.text != behaviour.name) continue;
          member.kind = MemberKind::Behaviour;
          member.behaviour = behaviour.behaviour;
          member.name = behaviour.name;
          known = true;
        }
        if (flag.text == "composite") member.composite = known = true;
        if (flag.text == "indirect") member.indirect = known = true;
        if (!known) Fail(flag, "Unknown flag '" + flag.text + "' of a member");
      }
      size_t paren = OpenParen(file, at, end);
      bool constructor = paren == at + 1 && start.text == name;
      bool destructor = start.text == "~";
      if (member.kind == MemberKind::Behaviour) {
        if (paren == end) Fail(start, "A behaviour is a function");
        if (member.behaviour == asBEHAVE_TEMPLATE_CALLBACK)
          Fail(start, "A template callback cannot be registered without the host's code");
        member.declaration = Span(file, at, end - 1);
      } else if (start.text == "funcdef") {
        if (paren == end || paren < at + 3) Fail(start, "Expected a function signature after funcdef");
        // A child funcdef is registered with the name of its class.
        member.kind = MemberKind::Funcdef;
        member.name = file.tokens[paren - 1].text;
        member.declaration = Span(file, at + 1, paren - 2) + " " + name + "::" + member.name +
                             Span(file, paren, end - 1);
      } else if (constructor || destructor) {
        if (destructor) {
          if (file.tokens[at + 1].text != name || paren != at + 2)
            Fail(start, "Expected '~" + name + "()'");
        }
        // The parameters as written, then a list pattern if there is one.
        int depth = 0;
        size_t close = paren;
        for (; close < end; close++) {
          if (file.tokens[close].text == "(") depth++;
          if (file.tokens[close].text == ")" && --depth == 0) break;
        }
        std::string params = close > paren + 1 ? Span(file, paren + 1, close - 1) : "";
        std::string pattern = close + 1 < end ? " " + Span(file, close + 1, end - 1) : "";
        if (!pattern.empty() && file.tokens[close + 1].text != "{")
          Fail(file.tokens[close + 1], "Expected ';' or a list pattern after the parameters");
        member.name = destructor ? "~" + name : name;
        if (destructor) {
          if (!params.empty() || !pattern.empty()) Fail(start, "A destructor takes nothing");
          member.kind = MemberKind::Behaviour;
          member.behaviour = asBEHAVE_DESTRUCT;
          member.declaration = "void f()";
        } else {
          bool value = item.flags & asOBJ_VALUE;
          bool list = !pattern.empty();
          member.kind = MemberKind::Behaviour;
          member.behaviour = value ? (list ? asBEHAVE_LIST_CONSTRUCT : asBEHAVE_CONSTRUCT)
                                   : (list ? asBEHAVE_LIST_FACTORY : asBEHAVE_FACTORY);
          // A template's constructors take the type as a hidden first argument.
          if (isTemplate) params = params.empty() ? "int&in" : "int&in, " + params;
          member.declaration = (value ? std::string("void") : item.declaration + "@") + " f(" +
                               params + ")" + pattern;
        }
      } else if (paren < end) {
        member.kind = MemberKind::Method;
        member.name = file.tokens[paren - 1].text;
        member.declaration = Span(file, at, end - 1);
      } else {
        member.kind = MemberKind::Property;
        member.name = file.tokens[end - 1].text;
        member.declaration = Span(file, at, end - 1);
      }
      item.members.push_back(std::move(member));
      at = end + 1;
    }
    at++;
  }

  static constexpr int kDeepest = 1000;

  asIScriptEngine* engine;
  std::set<std::string> included;
  int depth = 0;
  asDWORD access = 0xFFFFFFFF;
};

// What the engine said about a call that failed: its errors, in order.
std::string Why(const std::vector<Message>& said) {
  std::string why;
  for (const Message& message : said) {
    if (message.type != asMSGTYPE_ERROR) continue;
    why += (why.empty() ? "" : "; ") + message.message;
  }
  return why.empty() ? "refused by the engine" : why;
}

// A single text given without a name has none in `section`; its refusals
// call it "config".
Refusal RefusalAt(const Place& place, const std::string& reason) {
  Refusal refusal = MakeRefusal(place.section, place.row, place.col, reason);
  refusal.text = (place.section.empty() ? "config" : place.section) + ":" +
                 std::to_string(place.row) + ":" + std::to_string(place.col) + ": " + reason;
  return refusal;
}

// Registers what the reader read, in the order the engine needs: every
// type before anything that uses one, a template's members before its
// instances appear.
class Registrar {
 public:
  Registrar(asIScriptEngine* engine, std::vector<Message>& said, std::vector<Declared>& declared)
      : engine(engine), said(said), declared(declared) {}

  void Register(const std::vector<Item>& items, const std::vector<Pragma>& pragmas) {
    for (const Item& item : items)
      if (item.kind == ItemKind::Namespace) Record("namespace", item, item.declaration, "");
    for (const Item& item : items) {
      if (item.kind != ItemKind::Enum) continue;
      Enter(item.ns, item.access);
      int type = Call(item.place, "enum " + item.name, engine->RegisterEnum(item.name.c_str()));
      Record("enum", item, item.name, TypeKey(type));
      for (size_t i = 0; i < item.values.size(); i++) {
        const auto& value = item.values[i];
        Call(item.valuePlaces[i], "enum value " + value.first,
             engine->RegisterEnumValue(item.name.c_str(), value.first.c_str(), value.second));
        declared.push_back({"enumvalue", value.first, item.ns, item.name,
                            value.first + " = " + std::to_string(value.second),
                            item.valuePlaces[i].section, item.valuePlaces[i].row,
                            item.valuePlaces[i].col, item.valueComments[i], ""});
      }
    }
    for (const Item& item : items) {
      if (item.kind == ItemKind::Class) {
        Enter(item.ns, item.access);
        int type = Call(item.place, "class " + item.name,
                        engine->RegisterObjectType(item.declaration.c_str(),
                                                   (item.flags & asOBJ_VALUE) ? 1 : 0, item.flags));
        Record("class", item, item.declaration, TypeKey(type));
      } else if (item.kind == ItemKind::Interface) {
        Enter(item.ns, item.access);
        int type = Call(item.place, "interface " + item.name, engine->RegisterInterface(item.name.c_str()));
        Record("interface", item, item.name, TypeKey(type));
      }
    }
    for (const Item& item : items) {
      if (item.kind != ItemKind::Typedef) continue;
      Enter(item.ns, item.access);
      Call(item.place, "typedef " + item.name,
           engine->RegisterTypedef(item.name.c_str(), item.declaration.c_str()));
      // The call gives the id of the type it names; the typedef is the last.
      asITypeInfo* added = engine->GetTypedefByIndex(engine->GetTypedefCount() - 1);
      Record("typedef", item, item.declaration + " " + item.name, TypeKey(added->GetTypeId()));
    }
    for (const Item& item : items) {
      if (item.kind != ItemKind::Funcdef) continue;
      Enter(item.ns, item.access);
      int type = Call(item.place, "funcdef", engine->RegisterFuncdef(item.declaration.c_str()));
      Record("funcdef", item, item.declaration, TypeKey(type));
    }
    for (const Item& item : items)
      if (item.kind == ItemKind::Class && (item.flags & asOBJ_TEMPLATE)) Members(item);
    for (const Item& item : items)
      if ((item.kind == ItemKind::Class && !(item.flags & asOBJ_TEMPLATE)) ||
          item.kind == ItemKind::Interface)
        Members(item);
    for (const Item& item : items) {
      if (item.kind != ItemKind::Function) continue;
      Enter(item.ns, item.access);
      int function = Call(item.place, "global function",
                          engine->RegisterGlobalFunction(item.declaration.c_str(), asFUNCTION(0),
                                                         asCALL_GENERIC),
                          true);
      Record("function", item, item.declaration, FunctionKey(function));
    }
    for (const Item& item : items) {
      if (item.kind != ItemKind::Property) continue;
      Enter(item.ns, item.access);
      // Each property needs an address of its own, never null.
      void* address = reinterpret_cast<void*>(asPWORD(engine->GetGlobalPropertyCount() + 1));
      int index = Call(item.place, "global property",
                       engine->RegisterGlobalProperty(item.declaration.c_str(), address), true);
      Record("property", item, item.declaration, GlobalKey(index));
    }
    Enter("", 0xFFFFFFFF);
    for (const Pragma& pragma : pragmas) {
      said.clear();
      int result = pragma.what == "stringfactory"
                       ? engine->RegisterStringFactory(pragma.type.c_str(), &StringConstants())
                       : engine->RegisterDefaultArrayType(pragma.type.c_str());
      Call(pragma.place, pragma.what == "stringfactory" ? "string factory" : "default array type",
           result);
    }
  }

 private:
  void Enter(const std::string& ns, asDWORD access) {
    engine->SetDefaultNamespace(ns.c_str());
    engine->SetDefaultAccessMask(access);
    said.clear();
  }

  // `written` says the engine was given the declaration as it is written
  // at `place`: its messages about a position in it then point into the file.
  int Call(const Place& place, const std::string& what, int result, bool written = false) {
    if (result >= 0) {
      said.clear();
      return result;
    }
    Place at = place;
    for (const Message& message : said) {
      if (!written || message.type != asMSGTYPE_ERROR || message.row < 1) continue;
      if (message.section != "System function" && message.section != "Property") continue;
      at.row = place.row + message.row - 1;
      at.col = message.row == 1 ? place.col + message.col - 1 : message.col;
      break;
    }
    throw RefusedAt{RefusalAt(at, "Failed to register " + what + ": " + Why(said))};
  }

  void Record(const char* kind, const Item& item, const std::string& declaration,
              const std::string& key) {
    declared.push_back({kind, item.name, item.ns, "", declaration, item.place.section,
                        item.place.row, item.place.col, item.comment, key});
  }

  void Members(const Item& item) {
    const char* type = item.declaration.c_str();
    // What the engine demands of the type, unless declared, goes first:
    // methods that take handles need the type to count references.
    std::set<asEBehaviours> given;
    bool constructed = false;
    for (const Member& member : item.members) {
      if (member.kind != MemberKind::Behaviour) continue;
      given.insert(member.behaviour);
      constructed |= member.behaviour == asBEHAVE_CONSTRUCT;
    }
    if (item.kind == ItemKind::Class) {
      engine->SetDefaultNamespace(item.ns.c_str());
      engine->SetDefaultAccessMask(item.access);
      for (const auto& behaviour : DemandedBehaviours(item.flags)) {
        if (given.count(behaviour.first) != 0) continue;
        Call(item.place, "behaviour",
             engine->RegisterObjectBehaviour(type, behaviour.first, behaviour.second.c_str(),
                                             asFUNCTION(0), asCALL_GENERIC));
      }
      if ((item.flags & asOBJ_VALUE) && !(item.flags & asOBJ_POD) && !constructed) {
        std::string decl = item.flags & asOBJ_TEMPLATE ? "void f(int&in)" : "void f()";
        Call(item.place, "constructor",
             engine->RegisterObjectBehaviour(type, asBEHAVE_CONSTRUCT, decl.c_str(), asFUNCTION(0),
                                             asCALL_GENERIC));
      }
    }
    // Child funcdefs next: the methods may take them.
    std::vector<const Member*> ordered;
    for (const Member& member : item.members)
      if (member.kind == MemberKind::Funcdef) ordered.push_back(&member);
    for (const Member& member : item.members)
      if (member.kind != MemberKind::Funcdef) ordered.push_back(&member);
    for (const Member* each : ordered) {
      const Member& member = *each;
      engine->SetDefaultNamespace(item.ns.c_str());
      engine->SetDefaultAccessMask(member.access);
      said.clear();
      const char* decl = member.declaration.c_str();
      const char* kind = "method";
      std::string key;
      if (item.kind == ItemKind::Interface) {
        key = FunctionKey(Call(member.place, "interface method", engine->RegisterInterfaceMethod(type, decl),
                               true));
      } else if (member.kind == MemberKind::Method) {
        key = FunctionKey(Call(member.place, "method",
                               engine->RegisterObjectMethod(type, decl, asFUNCTION(0), asCALL_GENERIC), true));
      } else if (member.kind == MemberKind::Property) {
        kind = "property";
        asITypeInfo* info = engine->GetTypeInfoByDecl(type);
        int offset = info == nullptr ? 0 : static_cast<int>(info->GetPropertyCount());
        // Distinct offsets keep the properties apart, as the dump reader does.
        int index = Call(member.place, "property",
                         engine->RegisterObjectProperty(type, decl, offset, member.composite ? offset : 0,
                                                        member.indirect),
                         true);
        key = MemberPropertyKey(info == nullptr ? 0 : info->GetTypeId(), index);
      } else if (member.kind == MemberKind::Funcdef) {
        kind = "funcdef";
        key = TypeKey(Call(member.place, "funcdef", engine->RegisterFuncdef(decl)));
      } else {
        kind = member.behaviour == asBEHAVE_CONSTRUCT || member.behaviour == asBEHAVE_FACTORY ||
                       member.behaviour == asBEHAVE_LIST_CONSTRUCT ||
                       member.behaviour == asBEHAVE_LIST_FACTORY
                   ? "constructor"
                   : "behaviour";
        key = FunctionKey(Call(member.place, kind,
                               engine->RegisterObjectBehaviour(type, member.behaviour, decl, asFUNCTION(0),
                                                               asCALL_GENERIC)));
      }
      declared.push_back({kind, member.name, item.ns, item.declaration, member.declaration,
                          member.place.section, member.place.row, member.place.col, member.comment, key});
    }
  }

 public:
  struct RefusedAt {
    Refusal refusal;
  };

 private:
  asIScriptEngine* engine;
  std::vector<Message>& said;
  std::vector<Declared>& declared;
};

}  // namespace

Refusal RegisterDeclarations(asIScriptEngine* engine, const ConfigSource& source,
                             std::vector<Message>& said, std::vector<Declared>& declared) {
  try {
    Reader reader(engine);
    reader.ReadFile(source.name, source.text);
    Registrar(engine, said, declared).Register(reader.items, reader.pragmas);
  } catch (const Unreadable& error) {
    return RefusalAt(error.place, error.what());
  } catch (const Registrar::RefusedAt& refused) {
    return refused.refusal;
  }
  engine->SetDefaultNamespace("");
  return Refusal();
}
