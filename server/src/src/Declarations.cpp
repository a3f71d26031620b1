#include "Declarations.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "Includes.h"
#include "Nesting.h"

// The words that may stand in brackets before a class. ReadClass combines the flags of the words
// it finds, so [value, pod] gives asOBJ_VALUE | asOBJ_POD, and it refuses the class for a word
// missing here.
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

// The words that mark a member as a behaviour. Constructors and destructors are absent because
// ReadMember knows them by how they are written. template_callback is listed although ReadMember
// refuses it: that way it gets a reason of its own instead of being called an unknown flag.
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

// #name turns the enumerator into its own spelling, so the text looked up and the value set cannot
// drift apart.
#define PROPERTY(name, boolean) {#name, name, boolean}
// Directive looks a name up here by its exact spelling. An entry that AffectsChecking turns down
// still belongs in the table: it is then accepted in a file and simply not set on the engine,
// where a missing name would be refused as unknown.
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

// The keys tie a Declared entry to what the engine registered. The first letter keeps the kinds
// apart, as a type and a function may have the same number: type 5 is "t5", function 5 is "f5". A
// member property has no id of its own, so its key joins the type's id and its index with a colon:
// "p1:23" and "p12:3" stay different.
std::string TypeKey(int typeId) { return "t" + std::to_string(typeId); }
std::string FunctionKey(int functionId) { return "f" + std::to_string(functionId); }
std::string GlobalKey(int index) { return "g" + std::to_string(index); }
std::string MemberPropertyKey(int typeId, int index) {
  return "p" + std::to_string(typeId) + ":" + std::to_string(index);
}

// Says whether Directive passes a property on to the engine. Those answered false are accepted and
// counted as a setting but not set. The default is true, so an enumerator added to
// kEngineProperties takes effect unless it is also listed here.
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

// Works out from the flags which behaviours the engine expects of a type, with a signature for
// each, so that Members can register the ones a declaration left out. A plain reference type gives
// addref and release, a plain value type gives the destructor, and asOBJ_VALUE | asOBJ_POD gives
// an empty list.
std::vector<std::pair<asEBehaviours, std::string>> DemandedBehaviours(asDWORD flags) {
  std::vector<std::pair<asEBehaviours, std::string>> demanded;
  if (flags & asOBJ_REF) {
    // Garbage collection is tested before the other reference flags, so a type that is both gc and
    // scoped gets the full collected set and not just a release.
    if (flags & asOBJ_GC) {
      demanded = {{asBEHAVE_ADDREF, "void f()"},        {asBEHAVE_RELEASE, "void f()"},
                  {asBEHAVE_GETREFCOUNT, "int f()"},    {asBEHAVE_SETGCFLAG, "void f()"},
                  {asBEHAVE_GETGCFLAG, "bool f()"},     {asBEHAVE_ENUMREFS, "void f(int&in)"},
                  {asBEHAVE_RELEASEREFS, "void f(int&in)"}};
    } else if (flags & asOBJ_SCOPED) {
      // A scoped type is released at the end of its scope and its references are not counted, so
      // release stands alone without addref.
      demanded = {{asBEHAVE_RELEASE, "void f()"}};
    } else if (!(flags & (asOBJ_NOHANDLE | asOBJ_NOCOUNT))) {
      // Types without handles or without counting reach neither branch and demand nothing.
      demanded = {{asBEHAVE_ADDREF, "void f()"}, {asBEHAVE_RELEASE, "void f()"}};
    }
  } else if (flags & asOBJ_VALUE) {
    // The two tests are independent: a collected value type that is not plain data gets both
    // enumrefs and the destructor.
    if (flags & asOBJ_GC) demanded.push_back({asBEHAVE_ENUMREFS, "void f(int&in)"});
    if (!(flags & asOBJ_POD)) demanded.push_back({asBEHAVE_DESTRUCT, "void f()"});
  }
  return demanded;
}

namespace {

// Where a declaration stands in its file.
struct Place {
  // Rows and columns count from 1, as Tokenize starts them; 0 is what a place holds before it is
  // set.
  std::string section;
  int row = 0;
  int col = 0;
};

// Reading and registering stopped where the deadline passed: the rest is
// not read.
struct Stopped {
  // Kept apart from Unreadable on purpose of control flow: the reader's handlers catch Unreadable
  // alone, so a Stopped passes through all levels of reading and ends the whole entry at once.
  Place place;
};

// A refusal found while reading, before anything reached the engine.
struct Unreadable : std::runtime_error {
  // Caught at three levels: around a directive, around a member and around an item. Each handler
  // adds it to the reader's list and goes on, so one file can yield several of these.
  Place place;
  Unreadable(const Place& at, const std::string& reason)
      : std::runtime_error(reason), place(at) {}
};

// "FILE:ROW:COL"; a single text given without a name is "config".
std::string Where(const Place& place) {
  return (place.section.empty() ? "config" : place.section) + ":" + std::to_string(place.row) + ":" +
         std::to_string(place.col);
}

// Word covers the language's keywords as well as identifiers, which is why "class" or "const" are
// compared by their text. Directive holds a whole line, and Unknown is kept as a token so that the
// failure can be placed where the declaration is read.
enum class Kind { Word, Value, Symbol, Directive, Unknown };

// The offset counts bytes in the file's text. Span cuts declarations out of the text by it, so a
// token must not outlive or be mixed with the text of another file.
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
  // The tokens' offsets point into the text, so the text stays unchanged once it is tokenized.
  // Functions here also hand out references to tokens, which hold only while the vector is not
  // resized.
  std::string name;
  std::string text;
  std::vector<Token> tokens;
};

// The text of a comment without its markers: // on each line, or /* */
// with the stars that begin the lines of a block.
std::string CommentText(const std::string& comment) {
  // Two forms are handled. For "/// Gives hp" the first character that is no slash is at 3, a
  // blank, so the text starts at 4 and reads "Gives hp". A block comment is taken line by line
  // instead.
  std::string out;
  if (comment.compare(0, 2, "//") == 0) {
    size_t start = comment.find_first_not_of('/');
    if (start == std::string::npos) return "";
    // One blank is dropped and no more, so further indentation in the comment survives.
    if (comment[start] == ' ') start++;
    out = comment.substr(start);
  } else {
    // Two characters go from each end. A block shorter than four characters has no room for both
    // markers and leaves an empty body.
    std::string body = comment.substr(2, comment.size() >= 4 ? comment.size() - 4 : 0);
    size_t start = 0;
    // The test is <= so that the last line is taken even when it is empty; start then becomes size
    // + 1 and ends the loop.
    while (start <= body.size()) {
      size_t end = body.find('\n', start);
      if (end == std::string::npos) end = body.size();
      std::string line = body.substr(start, end - start);
      // Leading blanks and stars go together, so " * Name" becomes "Name". At the end just blanks
      // and a carriage return go, so a star that closes a line of text is kept.
      size_t first = line.find_first_not_of(" \t*");
      size_t last = line.find_last_not_of(" \t\r");
      line = first == std::string::npos ? "" : line.substr(first, last + 1 - first);
      // Blank lines before the first text are dropped, while those between lines of text become
      // empty lines and keep paragraphs apart.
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
void Tokenize(asIScriptEngine* engine, File& file, const InterfaceDeadline& deadline) {
  // Walks the text once, holding back the last comment until a token arrives to carry it.
  // Whitespace and comments make no tokens; what they change is the state that decides whether a
  // comment still belongs to the next token and whether a # may begin a directive.
  const std::string& text = file.text;
  size_t pos = 0;
  int row = 1;
  int col = 1;
  std::string comment;
  size_t breaks = 0;  // line breaks since the comment
  int lastRow = 0;  // the row of the last token: a comment after it is its own
  bool lineStart = true;
  // Moves the position together with row and column, and must be called while pos is still at the
  // token's start. Columns count bytes, so a tab is one column and a character of several bytes is
  // several.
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
    // Leading blanks do not clear lineStart, so a directive may be indented. A # after another
    // token on the line goes to the engine's tokenizer instead.
    if (lineStart && text[pos] == '#') {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      // A carriage return is cut off so that files with either line ending give the same directive
      // text. The line break itself is left for the next round, which reads it as whitespace.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      file.tokens.push_back({Kind::Directive, line, pos, place, comment});
      comment.clear();
      lastRow = row;
      advance(end - pos);
      continue;
    }
    // The clock is asked only when the token count is a multiple of 4096, to keep it cheap. As 0
    // is such a multiple, a deadline that has already passed stops the file at its beginning,
    // unless directives come first.
    if (file.tokens.size() % 4096 == 0 && deadline.Passed()) throw Stopped{place};
    asUINT length = 0;
    asETokenClass kind = engine->ParseToken(&text[pos], text.size() - pos, &length);
    // Every token is at least one character, and none runs past the text.
    length = std::min<asUINT>(std::max<asUINT>(length, 1), static_cast<asUINT>(text.size() - pos));
    std::string token = text.substr(pos, length);
    if (kind == asTC_WHITESPACE) {
      // The breaks are counted on from the comment's own. After "// a" with its line break the
      // count is 1, so an empty line makes it 2 and the comment is dropped; a block comment starts
      // at 0 and needs two breaks for the same.
      for (char c : token) breaks += c == '\n';
      if (token.find('\n') != std::string::npos) lineStart = true;
      // A blank line parts a comment from what follows.
      if (breaks > 1) comment.clear();
    } else if (kind == asTC_COMMENT) {
      // A comment on the row of the last token speaks of that token, as in "int x; // hit points",
      // and must not be attached to the declaration on the next line. Comments on following rows
      // are joined with line breaks.
      if (row != lastRow) {
        std::string said = CommentText(token);
        comment += (comment.empty() ? "" : "\n") + said;
      }
      // A line comment holds the line break that ends it.
      breaks = token.back() == '\n' ? 1 : 0;
      if (breaks > 0) lineStart = true;
    } else if (kind == asTC_UNKNOWN) {
      // Refused by what reads the declaration it stands in.
      file.tokens.push_back({Kind::Unknown, token, pos, place, comment});
      comment.clear();
      lastRow = row;
      lineStart = false;
    } else {
      // The engine classes keywords and operators alike as no identifiers, so the first character
      // decides: "const" and "class" become words, "::" and "{" become symbols.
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

// The words of a directive's line from `from` on, parted by blanks.
std::vector<std::string> DirectiveWords(const std::string& line, size_t from) {
  std::vector<std::string> words;
  while (from < line.size()) {
    size_t start = line.find_first_not_of(" \t\r", from);
    if (start == std::string::npos) break;
    size_t end = line.find_first_of(" \t\r", start);
    if (end == std::string::npos) end = line.size();
    words.push_back(line.substr(start, end - start));
    from = end;
  }
  return words;
}

// Whether the tokens before `end` close a parameter list, with the words
// that may follow one (const, property, final, ...).
bool AfterParameters(const std::vector<Token>& tokens, size_t end) {
  while (end > 0 && tokens[end - 1].kind == Kind::Word) end--;
  // For "void f() const" the walk goes back over const and finds the ')'. For "class Foo" it goes
  // back over both words and meets something else, so the braces of a class are not taken for a
  // function's body.
  return end > 0 && tokens[end - 1].kind == Kind::Symbol && tokens[end - 1].text == ")";
}

// An empty body after a declaration, as API references write them, reads
// as the ';' that ends it.
void EmptyBodies(File& file) {
  // Runs after Tokenize and before reading, so that StatementEnd finds a ';' at the end of "void
  // f() const {}". An accessor's "get {}" stays as it is, since no ')' comes before it;
  // ReadAccessors accepts that form itself.
  std::vector<Token> kept;
  kept.reserve(file.tokens.size());
  for (size_t i = 0; i < file.tokens.size(); i++) {
    const Token& token = file.tokens[i];
    if (token.kind == Kind::Symbol && token.text == "{" && i + 1 < file.tokens.size() &&
        file.tokens[i + 1].text == "}" && AfterParameters(kept, kept.size())) {
      // The new ';' keeps the offset of the '{', though the text there is different. This does no
      // harm because declarations are cut up to the token before the ';'.
      kept.push_back({Kind::Symbol, ";", token.offset, token.place, token.comment});
      // Steps over the '}' here, and the loop's own step goes over the '{'.
      i++;
      continue;
    }
    kept.push_back(token);
  }
  file.tokens = std::move(kept);
}

// A constructor or destructor has no kind of its own: ReadMember turns both into Behaviour with
// the matching engine value.
enum class MemberKind { Method, Property, Behaviour, Funcdef };

// One registration on a type. A written line can give several members: "int x, y;" gives two
// properties and a block with get and set gives two methods.
struct Member {
  MemberKind kind = MemberKind::Method;
  std::string declaration;  // as registered
  // Read only when the kind is Behaviour; for other kinds it keeps its initial value and means
  // nothing.
  asEBehaviours behaviour = asBEHAVE_CONSTRUCT;
  bool composite = false;
  bool indirect = false;
  bool removal = false;  // written [remove]: taken away from what an earlier entry declared
  asDWORD access = 0xFFFFFFFF;
  Place place;
  std::string comment;
  std::string name;
};

enum class ItemKind { Function, Property, Enum, Typedef, Funcdef, Class, Interface, Namespace };

// One declaration outside a class, or a class with its members. The reader fills it without
// registering anything, so amendments can still change the members before the engine sees them.
struct Item {
  ItemKind kind = ItemKind::Function;
  std::string ns;
  asDWORD access = 0xFFFFFFFF;
  Place place;
  std::string comment;
  std::string name;
  std::string declaration;  // functions, properties, funcdefs; a typedef's type
  asDWORD flags = 0;        // classes
  // The three vectors for enum values run in parallel: index i in each speaks of the same value,
  // so they have to grow together.
  std::vector<std::pair<std::string, int>> values;  // enums
  std::vector<Place> valuePlaces;
  std::vector<std::string> valueComments;
  std::vector<Member> members;  // classes and interfaces
};

// Held back until registration, since the type it names may be declared further down or in another
// file.
struct Pragma {
  Place place;
  std::string what;  // stringfactory, defaultarray
  std::string type;
};

// Reads declaration files into items, applying engine properties as it
// meets them (they change how what follows is read).
class Reader {
 public:
  // Keeps references, so the origins and the deadline must outlive the reader. The engine is used
  // to split text and to receive engine properties; the items themselves are not registered
  // through it here. Of the origins it adds to the refused types alone.
  Reader(asIScriptEngine* engine, Origins& origins, const InterfaceDeadline& deadline)
      : engine(engine), origins(origins), deadline(deadline) {}

  // Reads one file into the shared lists, and is called again from Directive for an included one.
  // The name goes into the set first, so a file that includes itself, directly or in a circle, is
  // not read twice.
  void ReadFile(const std::string& name, const std::string& text) {
    included.insert(name);
    files.push_back(name);
    File file{name, text, {}};
    Tokenize(engine, file, deadline);
    EmptyBodies(file);
    size_t at = 0;
    // Each file starts with the full mask, whatever its includer had set. Directive puts the
    // includer's mask back afterwards.
    access = 0xFFFFFFFF;
    ReadItems(file, at, "", nullptr);
  }

  std::vector<Item> items;
  std::vector<Pragma> pragmas;
  // Where its includes may reach; null when they are not confined.
  IncludeBound* bound = nullptr;
  // What did not read, in the order met; reading goes on after each.
  std::vector<Unreadable> unreadable;
  // Engine properties and access masks set, besides the items and pragmas.
  int settings = 0;
  // The files read, in the order met.
  std::vector<std::string> files;

 private:
  // Leaves through the nearest handler, placed at the given token. As it never returns, callers
  // may use what they just tested without another branch.
  [[noreturn]] static void Fail(const Token& at, const std::string& reason) {
    throw Unreadable(at.place, reason);
  }

  // The bounds check for reading ahead. At the end of the file there is no token to point at, so
  // the failure is placed at the last one the caller had.
  const Token& At(const File& file, size_t at, const Token& last) {
    if (at >= file.tokens.size()) Fail(last, "Unexpected end of file after '" + last.text + "'");
    return file.tokens[at];
  }

  // Needs at to be 1 or more, because it takes the token before as the place for an early end of
  // the file. The position moves on only when the text matched.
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
    // Takes the source as written, with its blanks and line breaks, not the tokens joined again.
    // Registrar::Call depends on this: the engine's row and column within a declaration can then
    // be added to the declaration's place in the file. The first index must not be past the last.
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
    // Brackets and template lists are counted apart because < and > can also be comparisons in a
    // default argument. Brackets must balance; the count for < and > is used for the nesting limit
    // alone.
    int depth = 0;
    long nesting = 0;
    for (size_t i = at; i < file.tokens.size(); i++) {
      const std::string& t = file.tokens[i].text;
      if (file.tokens[i].kind == Kind::Unknown) Fail(file.tokens[i], "Unexpected character '" + t + "'");
      if (file.tokens[i].kind != Kind::Symbol) continue;
      // A body with statements gets its own message. A list pattern such as "{repeat int}" also
      // follows a parameter list but holds no ';', so it passes and becomes part of the
      // declaration.
      if (t == "{" && depth == 0 && AfterParameters(file.tokens, i) && HoldsStatement(file, i))
        Fail(file.tokens[i], "Expected ';', found '{': a declaration file declares, so a body other than '{}' is not read");
      if (t == "(" || t == "[" || t == "{") depth++;
      if (t == ")" || t == "]" || t == "}") {
        if (depth == 0) Fail(file.tokens[i], "Expected ';', found '" + t + "'");
        depth--;
      }
      if (t == "<") nesting++;
      // The tokenizer may join closing brackets. For "array<array<int>>" the count goes to 1, to
      // 2, and the single token ">>" takes off 2; a token such as ">=" takes off 1.
      if (t[0] == '>') nesting -= static_cast<long>(t.find_first_not_of('>') == std::string::npos ? t.size() : 1);
      // The template count is held at 0 from below, so that a lone '>' cannot hide real bracket
      // depth from the limit.
      if (depth + std::max(nesting, 0L) > kMaxNesting)
        Fail(file.tokens[i], "Nesting too deep to check safely: more than " + std::to_string(kMaxNesting) + " levels");
      if (t == ";" && depth == 0) return i;
    }
    // The declaration's first token is the useful place here: the end of the file may be far from
    // where the ';' was forgotten.
    Fail(file.tokens[at], "Expected ';' after this declaration");
  }

  // Whether the braces that open at `open` hold a ';': a body, not a list
  // pattern.
  static bool HoldsStatement(const File& file, size_t open) {
    // Starts on the '{' itself, so the depth is 1 after the first step and the matching '}' brings
    // it back to 0. A ';' at any depth before that answers yes.
    int depth = 0;
    for (size_t i = open; i < file.tokens.size(); i++) {
      const std::string& t = file.tokens[i].text;
      if (t == "{") depth++;
      if (t == "}" && --depth == 0) return false;
      if (t == ";") return true;
    }
    return false;
  }

  // The '{' of a virtual property block at `at` ("TYPE NAME { get; set; }"),
  // or 0 when the declaration there is none.
  static size_t AccessorBlock(const File& file, size_t at) {
    // The first symbol after the start decides, as a leading run of words is what precedes the
    // brace. 0 can mean "none" because a block needs a type and a name before it, so its brace is
    // never the first token of a file.
    for (size_t i = at; i + 1 < file.tokens.size(); i++) {
      const Token& token = file.tokens[i];
      if (token.kind != Kind::Symbol) continue;
      if (token.text != "{") return 0;
      const std::string& next = file.tokens[i + 1].text;
      return i > at + 1 && file.tokens[i - 1].kind == Kind::Word && (next == "get" || next == "set") ? i : 0;
    }
    return 0;
  }

  struct Accessor {
    std::string declaration;
    std::string name;
    Place place;
  };

  // The accessors that the block at `brace` declares, as the engine takes
  // them: "TYPE get_NAME() const property", "void set_NAME(TYPE) property".
  // `at` moves past the block.
  std::vector<Accessor> ReadAccessors(const File& file, size_t& at, size_t brace, bool member) {
    // For "int hp { get const; set; }" the type is "int" and the name "hp". The result is "int
    // get_hp() const property" and "void set_hp(int) property", each placed at its own get or set.
    std::string type = Span(file, at, brace - 2);
    const std::string& name = file.tokens[brace - 1].text;
    std::vector<Accessor> accessors;
    // From here on the position is past the brace, so a failure leaves it inside the block. The
    // handler that catches it starts again from the declaration's beginning, not from here.
    at = brace + 1;
    for (;;) {
      const Token& word = At(file, at, file.tokens[at - 1]);
      at++;
      if (word.text == "}") break;
      if (word.text != "get" && word.text != "set") Fail(word, "Expected get or set, found '" + word.text + "'");
      std::string after;
      // Words after get or set are carried over in their order. const is refused outside a type,
      // where there is no object for it to speak of.
      while (At(file, at, word).kind == Kind::Word) {
        const Token& modifier = file.tokens[at++];
        if (modifier.text == "const" && !member) Fail(modifier, "Only a member's accessor can be const");
        after += " " + modifier.text;
      }
      const Token& end = At(file, at, word);
      if (end.text == "{" && at + 1 < file.tokens.size() && file.tokens[at + 1].text == "}") {
        at += 2;
      } else if (end.text == ";") {
        at++;
      } else {
        Fail(end, "Expected ';' or '{}' after " + word.text + ": a declaration file declares, so a body is not read");
      }
      bool getter = word.text == "get";
      accessors.push_back({getter ? type + " get_" + name + "()" + after + " property"
                                  : "void set_" + name + "(" + type + ")" + after + " property",
                           (getter ? "get_" : "set_") + name, word.place});
    }
    return accessors;
  }

  // The names that the property declaration [at, end) declares, with the
  // type they share: "int x, y, z" is "int x", "int y" and "int z".
  std::vector<std::pair<std::string, const Token*>> Properties(const File& file, size_t at, size_t end) {
    // Commas count at depth 0 alone, since "pair<int, string> a, b" has one that belongs to the
    // type. The first name stands just before the first such comma, and what precedes it is the
    // type shared by the rest.
    std::vector<size_t> commas;
    int depth = 0;
    for (size_t i = at; i < end; i++) {
      const std::string& t = file.tokens[i].text;
      if (t == "<" || t == "(" || t == "[") depth++;
      if (t == ">" || t == ")" || t == "]") depth--;
      if (t == "," && depth == 0) commas.push_back(i);
    }
    // A type and a name come before the first ','.
    if (!commas.empty() && commas[0] < at + 2) Fail(file.tokens[commas[0]], "Expected a type and a name before ','");
    size_t last = commas.empty() ? end - 1 : commas[0] - 1;
    // A single token leaves no room for both type and name. It is passed on as written, and the
    // engine is left to refuse it.
    if (last <= at) return {{Span(file, at, end - 1), &file.tokens[end - 1]}};
    std::string type = Span(file, at, last - 1);
    // The pointers go into the file's tokens, so they are good only while that file is being read.
    std::vector<std::pair<std::string, const Token*>> names{{type + " " + file.tokens[last].text, &file.tokens[last]}};
    for (size_t comma : commas) {
      const Token& named = At(file, comma + 1, file.tokens[comma]);
      // After a comma exactly one word may stand before the next comma or the end, so "int x, y =
      // 1" is refused at y instead of giving an odd declaration.
      size_t next = comma + 2;
      if (named.kind != Kind::Word || (next < end && file.tokens[next].text != ","))
        Fail(named, "Expected a name after ','");
      names.push_back({type + " " + named.text, &named});
    }
    return names;
  }

  // Whether tokens [first, end) hold a '(' at depth 0: a function.
  static size_t OpenParen(const File& file, size_t first, size_t end) {
    // Returns the index, or end when there is none, so callers compare with end. The token before
    // the index is then the function's name.
    for (size_t i = first; i < end; i++)
      if (file.tokens[i].kind == Kind::Symbol && file.tokens[i].text == "(") return i;
    return end;
  }

  // [a, b] [c]: the words of the metadata before a declaration.
  std::vector<Token> ReadMetadata(const File& file, size_t& at) {
    // Leaves the position on the first token after the brackets. "[a, b]" and "[a] [b]" give the
    // same words, and empty brackets give none. Copies are returned, each with its place, so an
    // unknown word can be reported where it stands.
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
    std::vector<std::string> words = DirectiveWords(line, 1);
    if (words.empty()) Fail(token, "Expected a directive after '#'");
    if (words[0] == "include") {
      // The path is looked for between quotes in the whole line. If there is no opening quote,
      // close is npos too, and one test covers both cases.
      size_t open = line.find('"');
      size_t close = open == std::string::npos ? open : line.find('"', open + 1);
      if (close == std::string::npos) Fail(token, "Expected a file name in quotes after #include");
      std::string path = ResolveIncludePath(line.substr(open + 1, close - open - 1), token.place.section);
      // The path is entered before it is checked or read. A second #include of the same file
      // therefore does nothing, and one that failed is reported once rather than at each mention.
      if (!included.insert(path).second) return;
      if (bound && !bound->Reaches(path))
        Fail(token, "Failed to open declaration file '" + path +
                        "': it lies outside the folders that includes are confined to");
      std::string text;
      ReadResult result = ReadScriptFile(path, text, kMaxInterfaceSize);
      if (result != ReadResult::Ok)
        Fail(token, (result == ReadResult::OpenFailed ? "Failed to open declaration file '"
                                                      : "Failed to load declaration file '") +
                        path + "'" +
                        (result == ReadResult::TooLarge ? ": " + TooLargeReason(kMaxInterfaceSize, "interface") : ""));
      // ReadFile resets the mask to full, so the includer's is put aside and restored; otherwise
      // the lines after an #include would lose the mask set before it.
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
      // Base 0 lets a number be written in decimal, in hex with 0x or in octal. For true and false
      // the end pointer stays null, and the test of the number below is skipped.
      asPWORD value = words[3] == "true" ? 1 : words[3] == "false" ? 0 : std::strtoull(words[3].c_str(), &end, 0);
      if (end != nullptr && (*end != '\0' || end == words[3].c_str()))
        Fail(token, "Expected true, false or a number as the value of " + words[2] + ", found '" + words[3] + "'");
      // Counted before the property is filtered, so a file whose sole content is a property
      // without effect on checking is not reported as declaring nothing.
      settings++;
      if (!AffectsChecking(property->property)) return;
      if (engine->SetEngineProperty(property->property, value) < 0)
        Fail(token, "The engine refused " + words[2] + " " + words[3]);
    } else if (what == "access") {
      char* end = nullptr;
      // The mask is read as hex with or without 0x, so "ff" is 255. A wrong number of words leaves
      // the end pointer null, which the next test turns into the same failure as a bad digit. The
      // mask holds for what follows in this file.
      access = static_cast<asDWORD>(words.size() == 3 ? std::strtoul(words[2].c_str(), &end, 16) : 0);
      if (end == nullptr || *end != '\0') Fail(token, "Expected '#pragma access MASK', the mask in hex");
      settings++;
    } else if (what == "stringfactory" || what == "defaultarray") {
      if (words.size() < 3) Fail(token, "Expected a type after #pragma " + what);
      // The words from the third on are joined with single blanks, so a type such as "map<K, V>"
      // may be written with blanks in it.
      pragmas.push_back({token.place, what, rest(2)});
    } else if (what == "documentation" && words.size() == 2) {
      // The file documents what other entries register (see IsDocumentation);
      // an included file is registered with the file that includes it.
      if (token.place.section != files.front())
        Fail(token, "#pragma documentation goes in a file of the config list, not in an included one");
      settings++;
    } else {
      Fail(token, "Unknown pragma '" + what +
                      "': expected engine, access, stringfactory, defaultarray or documentation");
    }
  }

  // Reading recurses into namespaces and includes: past a depth no
  // interface has, a hostile file would exhaust the stack.
  void Deeper(const Token& at) {
    // Namespaces and includes share one counter, as both use the same stack. The check comes
    // before the increment: a failure leaves the depth as it was, and a caller that got through
    // takes the level off again itself.
    if (depth >= kDeepest)
      Fail(at, "Namespaces and includes nested more than " + std::to_string(kDeepest) + " deep");
    depth++;
  }

  // Takes what may stand between declarations at `at`: a directive, or an
  // empty ';'.
  bool Between(const File& file, size_t& at) {
    // True means something was consumed and the caller should look again at the new position. A
    // failing directive is noted here, so one inside a class does not make the whole class unread.
    const Token& token = file.tokens[at];
    if (token.kind != Kind::Directive && token.text != ";") return false;
    at++;
    if (token.kind != Kind::Directive) return true;
    try {
      Directive(token);
    } catch (const Unreadable& error) {
      unreadable.push_back(error);
    }
    return true;
  }

  // Where reading goes on after a declaration from `begin` did not read:
  // past the ';' that ends it or the braces that close it, or before the
  // '}' that closes what holds it, or the next directive.
  static size_t Resume(const File& file, size_t begin) {
    // Works from the declaration's start instead of the failing token, as its brackets can be
    // counted from there. In an unread "class Foo { int x; }" the ';' is at depth 1 and is passed
    // over, and reading goes on after the '}'.
    int depth = 0;
    size_t i = begin;
    for (; i < file.tokens.size(); i++) {
      const Token& token = file.tokens[i];
      if (token.kind == Kind::Directive) {
        // A directive at depth 0 is left for the caller to read, so an #include after a broken
        // declaration still counts. Deeper ones are skipped along with what holds them.
        if (depth == 0 && i > begin) break;
        continue;
      }
      if (token.kind != Kind::Symbol) continue;
      const std::string& t = token.text;
      if (t == "{" || t == "(" || t == "[") {
        depth++;
      } else if (t == "}" || t == ")" || t == "]") {
        // This closer was opened before the declaration, by a namespace or class. It is left in
        // place, since the loop that reads that block needs it to end.
        if (depth == 0) break;
        if (--depth == 0 && t == "}") return i + 1;
      } else if (t == ";" && depth == 0) {
        return i + 1;
      }
    }
    // At least one token is passed, even when the first one stopped the search; without that the
    // caller would try the same token for ever.
    return std::max(i, begin + 1);
  }

  // Notes the type that the unread declaration from `begin` names as not
  // registered, so that what uses it is reported as depending on it.
  void NoteUnread(const File& file, size_t begin, const std::string& ns, const Place& where) {
    // Brackets of metadata are skipped first, so "[value] class Foo" finds the word class.
    // Registrar::RefusedType later reads what is noted here and can then say which failure a
    // missing type goes back to.
    size_t i = begin;
    while (i < file.tokens.size() && file.tokens[i].text == "[") {
      while (i < file.tokens.size() && file.tokens[i].text != "]") i++;
      i++;
    }
    if (i + 1 >= file.tokens.size()) return;
    const std::string& word = file.tokens[i].text;
    std::string name;
    if (word == "class" || word == "interface" || word == "enum") name = file.tokens[i + 1].text;
    if (word == "funcdef") {
      // The name in a funcdef is the word before its '('. The search ends where reading would go
      // on, so a '(' of the next declaration is not taken.
      size_t paren = OpenParen(file, i, std::min(file.tokens.size(), Resume(file, i)));
      if (paren < file.tokens.size() && paren > i + 1) name = file.tokens[paren - 1].text;
    }
    if (name.empty() || file.tokens[i + 1].kind != Kind::Word) return;
    origins.refused.emplace(ns.empty() ? name : ns + "::" + name, Where(where));
  }

  // The items up to the end of the file, or to the '}' that closes `open`.
  void ReadItems(const File& file, size_t& at, const std::string& ns, const Token* open) {
    while (at < file.tokens.size()) {
      // Nothing is declared by a directive or a lone ';', so the loop simply looks at the next
      // token.
      if (Between(file, at)) continue;
      const Token& first = file.tokens[at];
      if (first.text == "}") {
        at++;
        // The same '}' ends a namespace or is a stray one, depending on whether the caller passed
        // an open brace. A stray one is noted and passed over.
        if (open != nullptr) return;
        unreadable.emplace_back(first.place, "Unexpected '}'");
        continue;
      }
      // ReadItem moves the position even when it fails, so the start is kept for NoteUnread and
      // Resume.
      size_t begin = at;
      try {
        ReadItem(file, at, ns);
      } catch (const Unreadable& error) {
        unreadable.push_back(error);
        NoteUnread(file, begin, ns, error.place);
        at = Resume(file, begin);
      }
    }
    // The loop ends here at the end of the file. With a brace still open that is an error, but the
    // items already read in the block are kept.
    if (open != nullptr)
      unreadable.emplace_back(open->place, "The '{' here is not closed by the end of the file");
  }

  // The declaration at `at`, up to what ends it.
  void ReadItem(const File& file, size_t& at, const std::string& ns) {
    {
      // The comment belongs to the very first token, which may be a '[' of metadata. The place is
      // taken from the token after the metadata, where the declaration proper begins.
      const Token& first = file.tokens[at];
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
          // "namespace A::B" is read as one item named "A::B". Inside an outer namespace N its
          // contents get "N::A::B".
          item.name += (item.name.empty() ? "" : "::") + ExpectWord(file, at).text;
          if (At(file, at, start).text != "::") break;
          at++;
        }
        std::string inner = ns + (ns.empty() ? "" : "::") + item.name;
        item.declaration = "namespace " + item.name;
        // Pushed before the contents are read, so it stands ahead of them in the list.
        items.push_back(item);
        const Token& brace = Expect(file, at, "{");
        Deeper(brace);
        ReadItems(file, at, inner, &brace);
        depth--;
        return;
      }
      if (start.text == "class") {
        ReadClass(file, at, item, metadata);
      } else {
        if (!metadata.empty()) Fail(metadata[0], "Metadata goes only before a class or a member");
        if (start.text == "interface") {
          ReadInterface(file, at, item);
        } else if (start.text == "enum") {
          ReadEnum(file, at, item);
        } else if (size_t brace = AccessorBlock(file, at)) {
          // Each accessor becomes a function item that copies the namespace, mask, place and
          // comment of the block, so both get and set carry the same documentation.
          for (const Accessor& accessor : ReadAccessors(file, at, brace, false)) {
            Item function = item;
            function.kind = ItemKind::Function;
            function.declaration = accessor.declaration;
            function.name = accessor.name;
            items.push_back(std::move(function));
          }
          return;
        } else {
          size_t end = StatementEnd(file, at);
          if (end == at) Fail(start, "Expected a declaration before ';'");
          if (start.text == "typedef") {
            // The ';' is not counted by end - at, so the shortest form "typedef int Id;" gives 3.
            // The last word is the name, and the words between are the type the engine is given.
            if (end - at < 3) Fail(start, "Expected 'typedef TYPE NAME;'");
            item.kind = ItemKind::Typedef;
            item.name = file.tokens[end - 1].text;
            item.declaration = Span(file, at + 1, end - 2);
          } else if (start.text == "funcdef") {
            // "funcdef void CB(" puts the '(' three tokens after the start; a smaller distance
            // means the return type or the name is missing. The engine is given the signature
            // without the word funcdef.
            size_t paren = OpenParen(file, at, end);
            if (end - at < 2 || paren == end || paren < at + 3)
              Fail(start, "Expected a function signature after funcdef");
            item.kind = ItemKind::Funcdef;
            item.name = file.tokens[paren - 1].text;
            item.declaration = Span(file, at + 1, end - 1);
          } else if (OpenParen(file, at, end) < end) {
            if (OpenParen(file, at, end) == at) Fail(start, "Expected a declaration before '('");
            item.kind = ItemKind::Function;
            item.declaration = Span(file, at, end - 1);
            item.name = file.tokens[OpenParen(file, at, end) - 1].text;
          } else {
            std::vector<std::pair<std::string, const Token*>> names = Properties(file, at, end);
            // The names before the last are pushed here, and the last takes the way all other
            // items take below. So "int x, y;" gives two items in the order they are written.
            for (size_t i = 0; i + 1 < names.size(); i++) {
              Item property = item;
              property.kind = ItemKind::Property;
              property.declaration = names[i].first;
              property.name = names[i].second->text;
              // The first name keeps the place where the type begins, since its declaration starts
              // there in the file. The later ones point at their own word, as their declarations
              // were put together from two spans.
              if (i > 0) property.place = names[i].second->place;
              items.push_back(std::move(property));
            }
            item.kind = ItemKind::Property;
            item.declaration = names.back().first;
            item.name = names.back().second->text;
            if (names.size() > 1) item.place = names.back().second->place;
          }
          at = end + 1;
        }
      }
      items.push_back(std::move(item));
    }
  }

  void ReadEnum(const File& file, size_t& at, Item& item) {
    item.kind = ItemKind::Enum;
    at++;
    item.name = ExpectWord(file, at).text;
    Expect(file, at, "{");
    // A value without '=' is one more than the value before it: for { A, B = 5, C } this gives 0,
    // 5 and 6.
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
        // The tokenizer gives a minus sign as a token of its own, so it is taken before the
        // number.
        bool negative = At(file, at, token).text == "-";
        if (negative) at++;
        const Token& number = At(file, at, token);
        char* end = nullptr;
        long long read = std::strtoll(number.text.c_str(), &end, 0);
        // strtoll stops at the first character it cannot use, so a fraction or an expression is
        // refused here instead of being cut short.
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
    const Token& brace = Expect(file, at, "{");
    while (Inside(file, at, brace)) {
      if (Between(file, at)) continue;
      // A method that does not read costs that method alone; the interface is still registered
      // with the rest.
      EachMember(file, at, [&] { ReadInterfaceMethod(file, at, item); });
    }
    at++;
  }

  void ReadInterfaceMethod(const File& file, size_t& at, Item& item) {
    if (size_t brace = AccessorBlock(file, at)) {
      const Token& first = file.tokens[at];
      for (const Accessor& accessor : ReadAccessors(file, at, brace, true)) {
        // The kind stays at its default, Method. The registrar looks at the item's kind first and
        // so registers it as an interface method.
        Member member;
        member.declaration = accessor.declaration;
        member.access = access;
        member.place = first.place;
        member.comment = first.comment;
        member.name = accessor.name;
        item.members.push_back(std::move(member));
      }
      return;
    }
    {
      const Token& first = file.tokens[at];
      size_t end = StatementEnd(file, at);
      // A declaration without a '(' would be a property, which an interface in this syntax cannot
      // hold.
      if (OpenParen(file, at, end) == end) Fail(first, "An interface declares methods only");
      if (OpenParen(file, at, end) == at) Fail(first, "Expected a declaration before '('");
      Member member;
      member.declaration = Span(file, at, end - 1);
      member.access = access;
      member.place = first.place;
      member.comment = first.comment;
      member.name = file.tokens[OpenParen(file, at, end) - 1].text;
      item.members.push_back(std::move(member));
      at = end + 1;
    }
  }

  // Whether the block that `brace` opens goes on at `at`.
  static bool Inside(const File& file, size_t at, const Token& brace) {
    // Called outside EachMember, so a missing '}' fails the whole class or interface: where its
    // members end is then not known.
    if (at >= file.tokens.size()) Fail(brace, "The '{' here is not closed by the end of the file");
    return file.tokens[at].text != "}";
  }

  // Reads one member with `read`; one that does not read is reported, and
  // reading goes on after it.
  template <typename Read>
  void EachMember(const File& file, size_t& at, Read read) {
    // The lambda moves the position, so the start is kept for Resume, which finds the end of the
    // member from there.
    size_t begin = at;
    try {
      read();
    } catch (const Unreadable& error) {
      unreadable.push_back(error);
      at = Resume(file, begin);
    }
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
      // An unknown flag fails the class as a whole. Its name is then noted as refused, and uses of
      // it are reported as depending on this failure.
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
      // The written subtypes alone make the class a template, so "class array<T>" needs no
      // [template] before it.
      item.flags |= asOBJ_TEMPLATE;
    }
    // A class not marked as a value is a reference type. "class Foo" therefore gets asOBJ_REF, and
    // through DemandedBehaviours an addref and a release.
    if (!(item.flags & asOBJ_VALUE)) item.flags |= asOBJ_REF;
    bool isTemplate = !subtypes.empty();
    item.declaration = isTemplate ? name + "<" + subtypes + ">" : name;
    const Token& brace = Expect(file, at, "{");
    while (Inside(file, at, brace)) {
      if (Between(file, at)) continue;
      EachMember(file, at, [&] { ReadMember(file, at, item, isTemplate); });
    }
    at++;
  }

  // Rewrites a member from the form a script reader would expect into the form the engine
  // registers. Constructors, destructors and child funcdefs are put together anew; methods,
  // properties and marked behaviours are passed as written.
  void ReadMember(const File& file, size_t& at, Item& item, bool isTemplate) {
    const std::string& name = item.name;
    {
      const Token& first = file.tokens[at];
      std::vector<Token> flags = ReadMetadata(file, at);
      const Token& start = At(file, at, first);
      Member member;
      member.access = access;
      member.place = start.place;
      member.comment = first.comment;
      if (size_t brace = AccessorBlock(file, at)) {
        if (!flags.empty()) Fail(flags[0], "Metadata cannot go before a virtual property");
        for (const Accessor& accessor : ReadAccessors(file, at, brace, true)) {
          member.kind = MemberKind::Method;
          member.name = accessor.name;
          member.declaration = accessor.declaration;
          item.members.push_back(member);
        }
        return;
      }
      size_t end = StatementEnd(file, at);
      if (end == at) Fail(start, "Expected a declaration before ';'");
      // Each word is tried as a behaviour and then as one of the three plain flags. If two
      // behaviours are named, the later one stands.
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
        if (flag.text == "remove") member.removal = known = true;
        if (flag.text == "indirect") member.indirect = known = true;
        if (!known) Fail(flag, "Unknown flag '" + flag.text + "' of a member");
      }
      size_t paren = OpenParen(file, at, end);
      if (paren == at) Fail(start, "Expected a declaration before '('");
      // The '(' must follow the class's own name directly. "Foo(int x)" is a constructor, while
      // "Foo Foo(int x)" has its '(' one token later and is a method.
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
        // The engine takes a child funcdef with its class in the name. In class Foo, "funcdef void
        // CB(int)" becomes "void Foo::CB(int)": the return type, the qualified name and the
        // parameters as written.
        member.name = file.tokens[paren - 1].text;
        member.declaration = Span(file, at + 1, paren - 2) + " " + name + "::" + member.name +
                             Span(file, paren, end - 1);
      } else if (constructor || destructor) {
        if (destructor) {
          // Three tokens in a row are expected: '~', the class's name and '('.
          if (file.tokens[at + 1].text != name || paren != at + 2)
            Fail(start, "Expected '~" + name + "()'");
        }
        // The parameters as written, then a list pattern if there is one.
        int depth = 0;
        // Finds the ')' that matches, because a default argument may hold parentheses of its own.
        size_t close = paren;
        for (; close < end; close++) {
          if (file.tokens[close].text == "(") depth++;
          if (file.tokens[close].text == ")" && --depth == 0) break;
        }
        // When the ')' follows directly there are no tokens between the two, and a span would run
        // backwards; the parameters are then empty.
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
          // A value type is constructed in place by a function returning nothing; a reference type
          // is made by a factory that returns a handle. So "Foo(int x)" is registered as "void
          // f(int x)" for a value type and as "Foo@ f(int x)" for a reference type.
          member.behaviour = value ? (list ? asBEHAVE_LIST_CONSTRUCT : asBEHAVE_CONSTRUCT)
                                   : (list ? asBEHAVE_LIST_FACTORY : asBEHAVE_FACTORY);
          // A template's constructors take the type as a hidden first
          // argument, which is not written: as a script calls them.
          if (isTemplate) {
            std::vector<size_t> hidden = HiddenTypeParameters(file, paren, close);
            // A list constructor is allowed one written int&in, as its list buffer has that very
            // form. Beyond that, a leading int&in is the host's hidden parameter and would be
            // passed twice once the line below adds it.
            if (hidden.size() > (list ? 1u : 0u)) {
              size_t from = hidden[0];
              std::string rest;
              for (size_t i = from; i < close; i++) {
                if (file.tokens[i].text == ",") {
                  rest = Span(file, i + 1, close - 1);
                  break;
                }
              }
              Fail(file.tokens[from], "A template's constructor is written without the hidden type parameter of the host's: write '" +
                                          name + "(" + rest + ")" + pattern + ";' for the host's '" + item.declaration +
                                          "@ f(int&in" + (rest.empty() ? "" : ", " + rest) + ")" + pattern + "'");
            }
            // "array(uint n)" becomes "int&in, uint n" here, and the declaration made from it is
            // "array<T>@ f(int&in, uint n)".
            params = params.empty() ? "int&in" : "int&in, " + params;
          }
          member.declaration = (value ? std::string("void") : item.declaration + "@") + " f(" +
                               params + ")" + pattern;
        }
      } else if (paren < end) {
        member.kind = MemberKind::Method;
        member.name = file.tokens[paren - 1].text;
        member.declaration = Span(file, at, end - 1);
      } else {
        member.kind = MemberKind::Property;
        std::vector<std::pair<std::string, const Token*>> names = Properties(file, at, end);
        // The flags were put in member before the split, so "[indirect] int x, y" marks both. The
        // last name replaces member and is pushed with the other kinds below.
        for (size_t i = 0; i < names.size(); i++) {
          Member property = member;
          property.name = names[i].second->text;
          property.declaration = names[i].first;
          if (i > 0) property.place = names[i].second->place;
          if (i + 1 < names.size()) item.members.push_back(std::move(property));
          else member = std::move(property);
        }
      }
      item.members.push_back(std::move(member));
      at = end + 1;
    }
  }

  // Where each parameter in (paren, close) that is written 'int&in', the
  // host's hidden type parameter, begins, up to the first that is not.
  static std::vector<size_t> HiddenTypeParameters(const File& file, size_t paren, size_t close) {
    // The step of 4 passes int, &, in and the comma. A parameter with a name is one token longer,
    // which the extra step makes up for.
    std::vector<size_t> found;
    for (size_t i = paren + 1; i + 2 < close; i += 4) {
      const auto& t = file.tokens;
      bool named = i + 3 < close && t[i + 3].kind == Kind::Word;
      if (t[i].text != "int" || t[i + 1].text != "&" || t[i + 2].text != "in") break;
      found.push_back(i);
      if (named) i++;
      if (i + 3 < close && t[i + 3].text != ",") break;
    }
    return found;
  }

  // Counts nested namespaces and includes together, and bounds the recursion of ReadItems and
  // ReadFile.
  static constexpr int kDeepest = 1000;

  asIScriptEngine* engine;
  Origins& origins;
  const InterfaceDeadline& deadline;
  // Holds resolved paths for the life of the reader, so a file reached by two routes is read at
  // its first mention.
  std::set<std::string> included;
  int depth = 0;
  asDWORD access = 0xFFFFFFFF;
};

}  // namespace

// The words of last resort: Registrar::Call uses them when the engine returned a failing code
// without a message that explains it. Codes not listed get a general sentence, so the result is
// never null.
const char* CodeWords(int code) {
  switch (code) {
    case asINVALID_ARG: return "an argument of the call is not valid";
    case asNOT_SUPPORTED: return "the engine does not support this";
    case asINVALID_NAME: return "the name is not a valid identifier, or is a reserved word";
    case asNAME_TAKEN: return "the name is already taken";
    case asINVALID_DECLARATION: return "the declaration does not read";
    case asINVALID_OBJECT: return "the type is not one that can have this";
    case asINVALID_TYPE: return "the type is not valid here";
    case asALREADY_REGISTERED: return "it is already registered";
    case asWRONG_CONFIG_GROUP: return "what it names belongs to another configuration group";
    case asCONFIG_GROUP_IS_IN_USE: return "its configuration group is in use";
    case asILLEGAL_BEHAVIOUR_FOR_TYPE: return "the type cannot have this behaviour";
    case asWRONG_CALLING_CONV: return "the calling convention does not fit";
    case asLOWER_ARRAY_DIMENSION_NOT_REGISTERED: return "the array type of a lower dimension is not registered";
    case asINVALID_CONFIGURATION: return "the configuration is not valid";
    case asINVALID_INTERFACE: return "the interface is not valid";
    case asOUT_OF_MEMORY: return "the engine ran out of memory";
    case asBUILD_IN_PROGRESS: return "a build is in progress";
    default: return "the engine refused it";
  }
}

namespace {

// A declaration reduced to what tells it from another: its tokens, without
// parameter names and default arguments, and without the function's name
// unless `named`.
std::string Signature(asIScriptEngine* engine, const std::string& declaration, bool named) {
  // Gives one spelling for declarations that differ only in blanks, comments, parameter names or
  // defaults. "void f(int x, float y = 1) const" becomes " void ( int , float ) const" when the
  // name is left out. The result is for comparing and not for the engine.
  std::vector<std::string> tokens;
  std::vector<asETokenClass> kinds;
  for (size_t pos = 0; pos < declaration.size();) {
    asUINT length = 0;
    asETokenClass kind = engine->ParseToken(&declaration[pos], declaration.size() - pos, &length);
    length = std::min<asUINT>(std::max<asUINT>(length, 1), static_cast<asUINT>(declaration.size() - pos));
    if (kind != asTC_WHITESPACE && kind != asTC_COMMENT) {
      tokens.push_back(declaration.substr(pos, length));
      kinds.push_back(kind);
    }
    pos += length;
  }
  // Without a '(' this is the number of tokens, and the loops over parameters below do not run.
  size_t open = std::find(tokens.begin(), tokens.end(), "(") - tokens.begin();
  std::string out;
  for (size_t i = 0; i < std::min(open, tokens.size()); i++)
    if (named || i + 1 != open) out += " " + tokens[i];
  std::vector<size_t> parameter;
  // Reduces one parameter to its type. The default goes from the '=' on, then a last identifier
  // goes if a type stands before it: "int x = 5" leaves "int". After const or '::' the identifier
  // is the type itself, so "const Foo" stays whole.
  auto take = [&] {
    size_t n = 0;
    while (n < parameter.size() && tokens[parameter[n]] != "=") n++;
    // A name follows the parameter's type.
    if (n >= 2 && kinds[parameter[n - 1]] == asTC_IDENTIFIER && tokens[parameter[n - 2]] != "::" &&
        tokens[parameter[n - 2]] != "const")
      n--;
    for (size_t k = 0; k < n; k++) out += " " + tokens[parameter[k]];
    parameter.clear();
  };
  if (open < tokens.size()) out += " (";
  long depth = 0;
  size_t i;
  for (i = open + 1; i < tokens.size(); i++) {
    const std::string& t = tokens[i];
    // Commas at depth 0 part parameters, and the ')' at depth 0 ends the list. Those inside a
    // template list or a default belong to the parameter being gathered.
    if (depth == 0 && (t == "," || t == ")")) {
      take();
      out += " " + t;
      if (t == ")") break;
      continue;
    }
    if (t == "(" || t == "<" || t == "[" || t == "{") depth++;
    if (t == ")" || t == "]" || t == "}") depth--;
    // One token can close several template lists, as in StatementEnd: ">>" takes off two levels.
    if (t[0] == '>') depth -= static_cast<long>(t.find_first_not_of('>') == std::string::npos ? t.size() : 1);
    parameter.push_back(i);
  }
  // What follows the parameters: const, property, a list pattern.
  for (i++; i < tokens.size(); i++) out += " " + tokens[i];
  return out;
}

// What tells overloads apart: the parameters and what follows them.
std::string Parameters(asIScriptEngine* engine, const std::string& declaration) {
  // Cuts off all that stands before the '(', so the return type plays no part: "int f(int a)" and
  // "void g(int b)" both give " ( int )". A declaration without parameters to compare gives "".
  std::string signature = Signature(engine, declaration, false);
  size_t open = signature.find(" (");
  return open == std::string::npos ? "" : signature.substr(open);
}

// The type that the engine's messages say is no data type, as written.
std::string UnknownType(const std::vector<Message>& said) {
  // Relies on the wording of the engine's message: "Identifier 'Foo' is not a data type" gives
  // "Foo". If the wording were different the result would be "", and the failure would be reported
  // as an ordinary one instead of a dependent one.
  static const std::string prefix = "Identifier '";
  for (const Message& message : said) {
    if (message.type != asMSGTYPE_ERROR || message.message.compare(0, prefix.size(), prefix) != 0) continue;
    size_t end = message.message.find("' is not a data type", prefix.size());
    if (end != std::string::npos) return message.message.substr(prefix.size(), end - prefix.size());
  }
  return "";
}

// The form used for names in Origins and for the types of amendments. The global namespace adds no
// "::" in front, so a lookup must be built the same way.
std::string Qualified(const std::string& ns, const std::string& name) {
  return ns.empty() ? name : ns + "::" + name;
}

// The name without the template's subtypes: "array" for "array<T>".
std::string BaseName(const std::string& declaration) {
  return declaration.substr(0, declaration.find('<'));
}

// The name that a virtual property's accessor stands for, or "".
std::string AccessorName(const std::string& name, const std::string& declaration) {
  // "get_hp" gives "hp" when the declaration holds the word property. A clash can then be sought
  // under the name that scripts use for the pair as well as under the function's own.
  bool accessor = name.compare(0, 4, "get_") == 0 || name.compare(0, 4, "set_") == 0;
  return accessor && declaration.find("property") != std::string::npos ? name.substr(4) : "";
}

// Registers what the reader read, in the order the engine needs: every
// type before anything that uses one, a template's members before its
// instances appear.
// A refusal at `place`.
Refusal RefusalAt(const Place& place, const std::string& reason) {
  // The text is replaced with one that starts with Where, so that a file without a name shows as
  // "config", as it does in the origins.
  Refusal refusal = MakeRefusal(place.section, place.row, place.col, reason);
  refusal.text = Where(place) + ": " + reason;
  return refusal;
}

// Each engine call follows the same pattern: Enter sets namespace and mask and clears the
// collected messages, the engine is called, and Call judges the result by what was collected
// since. Skipping Enter would register in the wrong namespace or blame a call for an older
// message.
class Registrar {
 public:
  Registrar(asIScriptEngine* engine, std::vector<Message>& said, std::vector<Declared>& declared,
            Origins& origins, std::vector<Refusal>& refusals, const InterfaceDeadline& deadline)
      : engine(engine), said(said), declared(declared), origins(origins), refusals(refusals),
        deadline(deadline) {}

  void Register(const std::vector<Item>& items, const std::vector<Pragma>& pragmas) {
    // Both sets hold addresses of items, so the vector must not change while Register runs.
    std::set<const Item*> left;  // types not registered: their members are not either
    std::set<const Item*> extended;  // types an earlier entry declared
    for (const Item& item : items)
      if (item.kind == ItemKind::Namespace) Record("namespace", item, item.declaration, "");
    for (const Item& item : items) {
      if (item.kind != ItemKind::Enum) continue;
      Enter(item.ns, item.access);
      int type;
      // An enum from an earlier entry is not registered again; its new values are added to it. A
      // second enum of the name within the same entry does not count as an extension and goes to
      // the engine, which refuses it.
      if (Extends(item, "enum")) {
        type = engine->GetTypeIdByDecl(item.name.c_str());
      } else {
        type = Call(item, "enum " + item.name, engine->RegisterEnum(item.name.c_str()));
        if (type < 0) continue;
        Record("enum", item, item.name, TypeKey(type));
      }
      for (size_t i = 0; i < item.values.size(); i++) {
        const auto& value = item.values[i];
        // The zero character parts owner and member in the key. It cannot occur in a name, so no
        // two pairs can run together into the same key.
        std::string member = Qualified(item.ns, item.name) + '\0' + value.first;
        // The lambda is called only if the engine reports a name clash, so the search costs
        // nothing for values that register.
        int result = Call(item.valuePlaces[i], "enum value " + value.first,
                          engine->RegisterEnumValue(item.name.c_str(), value.first.c_str(), value.second),
                          [&] { return MemberClash(member, "", "a value of '" + item.name + "'"); });
        if (result < 0) continue;
        origins.members.insert({member, {"enum value", Where(item.valuePlaces[i]), origins.entry, ""}});
        declared.push_back({"enumvalue", value.first, item.ns, item.name,
                            value.first + " = " + std::to_string(value.second),
                            item.valuePlaces[i].section, item.valuePlaces[i].row,
                            item.valuePlaces[i].col, item.valueComments[i], ""});
      }
    }
    // Types are registered here without their members, because a member of the first class may use
    // the last one. Members follow once all type names are known.
    for (const Item& item : items) {
      const char* kind = item.kind == ItemKind::Class ? "class" : "interface";
      if (item.kind != ItemKind::Class && item.kind != ItemKind::Interface) continue;
      Enter(item.ns, item.access);
      if (Extends(item, kind)) {
        asITypeInfo* info = engine->GetTypeInfoByName(item.name.c_str());
        // The members are registered under the declaration as the item writes it, which for a
        // template has to include its subtypes. "class array" is therefore refused, with the
        // spelling to use built from the registered type's own subtypes.
        if (info != nullptr && (info->GetFlags() & asOBJ_TEMPLATE) && !(item.flags & asOBJ_TEMPLATE)) {
          std::string subtypes;
          for (asUINT i = 0; i < info->GetSubTypeCount(); i++)
            subtypes += std::string(i ? ", " : "") + info->GetSubType(i)->GetName();
          Refuse(item.place, "Failed to add to class " + item.name + ": it is a template; write 'class " +
                                 item.name + "<" + subtypes + ">'");
          left.insert(&item);
        } else {
          extended.insert(&item);
        }
        continue;
      }
      int type = item.kind == ItemKind::Class
                     ? Call(item, "class " + item.name,
                            engine->RegisterObjectType(item.declaration.c_str(), (item.flags & asOBJ_VALUE) ? 1 : 0,
                                                       item.flags))
                     : Call(item, "interface " + item.name, engine->RegisterInterface(item.name.c_str()));
      if (type < 0) {
        left.insert(&item);
        // What depends on it is said once, here.
        if (!item.members.empty() && !refusals.empty()) {
          // Added to the refusal just made instead of one refusal for each member. For three
          // members the text ends in "; its 3 members are left out with it".
          std::string more = "; its " + std::to_string(item.members.size()) + " member" +
                             (item.members.size() == 1 ? " is" : "s are") + " left out with it";
          refusals.back().reason += more;
          refusals.back().text += more;
        }
        continue;
      }
      Record(kind, item, item.kind == ItemKind::Class ? item.declaration : item.name, TypeKey(type));
    }
    for (const Item& item : items) {
      if (item.kind != ItemKind::Typedef) continue;
      Enter(item.ns, item.access);
      if (Call(item, "typedef " + item.name, engine->RegisterTypedef(item.name.c_str(), item.declaration.c_str())) < 0)
        continue;
      // The call gives the id of the type it names; the typedef is the last.
      asITypeInfo* added = engine->GetTypedefByIndex(engine->GetTypedefCount() - 1);
      Record("typedef", item, item.declaration + " " + item.name, TypeKey(added->GetTypeId()));
    }
    // The default array is known before any declaration writes T[].
    Enter("", 0xFFFFFFFF);
    // Runs before funcdefs, members and functions, as their declarations may write T[], which the
    // engine resolves through this type.
    for (const Pragma& pragma : pragmas) {
      if (pragma.what != "defaultarray") continue;
      // Asked for an instance, the engine would make it then and there,
      // before the template's members are registered.
      if (TemplateItself(pragma.type))
        Call(pragma.place, "default array type", engine->RegisterDefaultArrayType(pragma.type.c_str()));
      else
        Refuse(pragma.place, "Failed to register default array type: '" + pragma.type +
                                 "' is not a template type itself, such as array<T>");
    }
    for (const Item& item : items) {
      // Funcdefs come after the classes their signatures may use and before the members that may
      // take them as parameters.
      if (item.kind != ItemKind::Funcdef) continue;
      Enter(item.ns, item.access);
      int type = Call(item, "funcdef", engine->RegisterFuncdef(item.declaration.c_str()));
      if (type >= 0) Record("funcdef", item, item.declaration, TypeKey(type));
    }
    // Leaves out types the engine refused, and tells Members whether the type was there before
    // this entry.
    auto members = [&](const Item& item) {
      if (left.count(&item) == 0) Members(item, extended.count(&item) != 0);
    };
    // A method such as "array<Foo>@ list()" makes the engine create an instance of the template.
    // The templates' own members have to be there by then, so templates go ahead of other classes
    // and interfaces.
    for (const Item& item : items)
      if (item.kind == ItemKind::Class && (item.flags & asOBJ_TEMPLATE)) members(item);
    for (const Item& item : items)
      if ((item.kind == ItemKind::Class && !(item.flags & asOBJ_TEMPLATE)) || item.kind == ItemKind::Interface)
        members(item);
    for (const Item& item : items) {
      if (item.kind != ItemKind::Function) continue;
      Enter(item.ns, item.access);
      // The function pointer is null with the generic calling convention: the compiler gets the
      // declaration, and there is no host code behind it. The last argument says the text is as
      // written, so the engine's positions in it can be used.
      int function = Call(item, "global function",
                          engine->RegisterGlobalFunction(item.declaration.c_str(), asFUNCTION(0), asCALL_GENERIC),
                          true);
      if (function >= 0) Record("function", item, item.declaration, FunctionKey(function));
    }
    for (const Item& item : items) {
      if (item.kind != ItemKind::Property) continue;
      Enter(item.ns, item.access);
      // Each property needs an address of its own, never null.
      void* address = reinterpret_cast<void*>(asPWORD(engine->GetGlobalPropertyCount() + 1));
      int index = Call(item, "global property", engine->RegisterGlobalProperty(item.declaration.c_str(), address),
                       true);
      if (index >= 0) Record("property", item, item.declaration, GlobalKey(index));
    }
    // Back to the global namespace and the full mask, so the type named by the string factory is
    // not looked up in the namespace of the last property.
    Enter("", 0xFFFFFFFF);
    for (const Pragma& pragma : pragmas)
      if (pragma.what == "stringfactory")
        Call(pragma.place, "string factory", engine->RegisterStringFactory(pragma.type.c_str(), &StringConstants()));
  }

 private:
  using Clash = std::function<std::string()>;

  // The namespace is also kept in current, because RefusedType searches outward from it. Clearing
  // the messages here means that whatever Call finds was said about the call in between.
  void Enter(const std::string& ns, asDWORD access) {
    engine->SetDefaultNamespace(ns.c_str());
    engine->SetDefaultAccessMask(access);
    current = ns;
    said.clear();
  }

  // Whether `type` is written as a registered template type itself,
  // "NAME<SUBTYPE, ...>" with the template's own subtypes.
  bool TemplateItself(const std::string& type) {
    // For "array<T>" the template has the subtype T and the answer is yes; "array<int>" names an
    // instance and the answer is no, decided by comparing names without asking the engine for that
    // type.
    size_t open = type.find('<');
    if (open == std::string::npos || type.back() != '>') return false;
    auto trimmed = [](const std::string& text) {
      size_t first = text.find_first_not_of(" \t");
      return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") + 1 - first);
    };
    asITypeInfo* info = engine->GetTypeInfoByName(trimmed(type.substr(0, open)).c_str());
    if (info == nullptr || !(info->GetFlags() & asOBJ_TEMPLATE)) return false;
    std::string subtypes = type.substr(open + 1, type.size() - open - 2);
    asUINT count = 0;
    // Goes through the written subtypes and the template's side by side. Too many are caught by a
    // null subtype, and too few by the count after the loop.
    for (size_t from = 0;; count++) {
      size_t comma = subtypes.find(',', from);
      asITypeInfo* subtype = info->GetSubType(count);
      std::string written = trimmed(subtypes.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (subtype == nullptr || written != subtype->GetName()) return false;
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    // The loop breaks before its own increment, so the number of subtypes compared is count + 1.
    return count + 1 == info->GetSubTypeCount();
  }

  // dependent marks a refusal that follows from another one, such as a function using a type that
  // was itself refused.
  void Refuse(const Place& place, const std::string& reason, bool dependent = false) {
    refusals.push_back(RefusalAt(place, reason));
    refusals.back().dependent = dependent;
  }

  // Whether `item` adds to a type of its kind that an earlier entry declared.
  bool Extends(const Item& item, const std::string& kind) {
    // The comparison of entries is strict: a type declared twice in one entry is a duplicate, and
    // one from an earlier entry is extended.
    auto range = origins.names.equal_range(Qualified(item.ns, item.name));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second.kind == kind && it->second.entry < origins.entry) return true;
    return false;
  }

  // What the name `qualified` is already declared as, in words, or "".
  std::string NameClash(const std::string& qualified, const std::string& shown,
                        const std::string& parameters = "") {
    // Several overloads can share a name, so one with the same parameters is preferred, and
    // otherwise the first found is shown. An empty string tells Call that the origins know nothing
    // of the clash.
    auto range = origins.names.equal_range(qualified);
    const Origins::Origin* found = nullptr;
    for (auto it = range.first; it != range.second; ++it) {
      bool same = !parameters.empty() && Parameters(engine, it->second.declaration) == parameters;
      if (found == nullptr || same) found = &it->second;
      if (same) break;
    }
    if (found == nullptr) return "";
    const char* article = std::strchr("aeiou", found->kind[0]) ? "an " : "a ";
    // Types are stored without a declaration, and then the caller's shown name is used instead.
    return "'" + (found->declaration.empty() ? shown : found->declaration) + "' is already declared as " + article +
           found->kind + " at " + found->where;
  }

  // The member `key` (see Origins::members) already there, in words, or "".
  std::string MemberClash(const std::string& key, const std::string& declaration, const std::string& owner) {
    // Works like NameClash, for members of one owner. Where no declaration was stored, the name
    // after the zero character in the key is shown.
    auto range = origins.members.equal_range(key);
    const Origins::Origin* found = nullptr;
    std::string parameters = declaration.empty() ? "" : Parameters(engine, declaration);
    for (auto it = range.first; it != range.second; ++it) {
      bool same = !parameters.empty() && Parameters(engine, it->second.declaration) == parameters;
      if (found == nullptr || same) found = &it->second;
      if (same) break;
    }
    if (found == nullptr) return "";
    std::string shown = found->declaration.empty() ? key.substr(key.find('\0') + 1) : found->declaration;
    return "'" + shown + "' is already " + owner + ", declared at " + found->where;
  }

  // Where the type named `name` in the current namespace was refused, or "".
  std::string RefusedType(std::string name) {
    if (name.compare(0, 2, "::") == 0) name.erase(0, 2);
    // Tries the namespaces from the inside out, as name lookup does. In "A::B" the name Foo is
    // sought as "A::B::Foo", then "A::Foo", then "Foo"; the empty namespace is the last.
    for (std::string ns = current;;) {
      auto found = origins.refused.find(Qualified(ns, name));
      if (found != origins.refused.end()) return found->second;
      if (ns.empty()) return "";
      size_t cut = ns.rfind("::");
      ns = cut == std::string::npos ? "" : ns.substr(0, cut);
    }
  }

  // Wraps the general Call for whole items. The engine call is an argument, so it has already run
  // and left its messages when this starts.
  int Call(const Item& item, const std::string& what, int result, bool written = false) {
    std::string name = item.name;
    std::string accessor = AccessorName(name, item.declaration);
    bool function = item.kind == ItemKind::Function;
    std::string parameters = function ? Parameters(engine, item.declaration) : "";
    int called = Call(item.place, what, result, [&] {
      std::string clash = NameClash(Qualified(item.ns, name), function ? item.declaration : name, parameters);
      // An accessor may clash with a plain property: "get_hp" finds nothing under its own name,
      // but "hp" may be taken.
      if (clash.empty() && !accessor.empty()) clash = NameClash(Qualified(item.ns, accessor), accessor);
      return clash;
    }, written);
    // Only types are noted as refused, since a function or property cannot be named as a type by a
    // later declaration.
    if (called < 0 && item.kind != ItemKind::Function && item.kind != ItemKind::Property)
      origins.refused.emplace(Qualified(item.ns, item.name), Where(item.place));
    return called;
  }

  // `written` says the engine was given the declaration as it is written
  // at `place`: its messages about a position in it then point into the file.
  int Call(const Place& place, const std::string& what, int result, Clash clash = nullptr,
           bool written = false) {
    // Each registration passes through here, which makes this the one place where registering can
    // run out of time. What was registered up to then stays in the engine.
    if (deadline.Passed()) throw Stopped{place};
    if (result >= 0) {
      said.clear();
      return result;
    }
    Place at = place;
    for (const Message& message : said) {
      if (!written || message.type != asMSGTYPE_ERROR || message.row < 1) continue;
      if (message.section != "System function" && message.section != "Property") continue;
      // The engine counts from the start of the declaration. For one at row 10, column 5, a
      // message at 1:8 is at 10:12 in the file, while one at 2:3 is at 11:3, because later lines
      // begin at the file's own first column.
      at.row = place.row + message.row - 1;
      at.col = message.row == 1 ? place.col + message.col - 1 : message.col;
      break;
    }
    std::string unknown = UnknownType(said);
    // If the type the engine does not know was refused earlier, that first failure is the one to
    // mend. This refusal names its place and is marked as dependent, and the engine's own wording
    // is left out.
    std::string refused = unknown.empty() ? "" : RefusedType(unknown);
    if (!refused.empty()) {
      Refuse(at, "Failed to register " + what + ": it uses '" + unknown + "', which was not registered (" +
                     refused + ")", true);
      said.clear();
      return result;
    }
    // The origins are searched for the two codes that mean a clash and for no others, so an
    // unrelated failure is not explained by a like-named declaration.
    std::string clashed = clash && (result == asALREADY_REGISTERED || result == asNAME_TAKEN) ? clash() : "";
    std::string why;
    for (const Message& message : said) {
      if (message.type != asMSGTYPE_ERROR) continue;
      // The call and its code are said in words below.
      if (message.message.compare(0, 26, "Failed in call to function") == 0) continue;
      // When the place of the clash is known, the engine's general words for it add nothing and
      // are left out.
      if (!clashed.empty() && message.message.compare(0, 14, "Name conflict.") == 0) continue;
      why += (why.empty() ? "" : "; ") + message.message;
    }
    if (!clashed.empty()) why += (why.empty() ? "" : "; ") + clashed;
    // Reached when the engine said nothing that was kept, so a refusal is never without a reason.
    if (why.empty()) why = CodeWords(result);
    Refuse(at, "Failed to register " + what + ": " + why);
    said.clear();
    return result;
  }

  // Writes a registered item to both records: declared is the list given out, with place, comment
  // and key, and the origins serve later lookups by name.
  void Record(const char* kind, const Item& item, const std::string& declaration, const std::string& key) {
    declared.push_back({kind, item.name, item.ns, "", declaration, item.place.section, item.place.row,
                        item.place.col, item.comment, key});
    // Namespaces stay out of the origins: they may be opened many times, and a name equal to one
    // is not reported as a clash with it.
    if (item.kind == ItemKind::Namespace) return;
    const char* named = item.kind == ItemKind::Function   ? "global function"
                        : item.kind == ItemKind::Property ? "global property"
                                                          : kind;
    // The declaration is stored for functions and properties, where overloads and types matter.
    // For types it stays empty, and NameClash shows the name.
    bool declares = item.kind == ItemKind::Function || item.kind == ItemKind::Property;
    origins.names.insert({Qualified(item.ns, item.name), {named, Where(item.place), origins.entry,
                                                          declares ? declaration : ""}});
  }

  void Members(const Item& item, bool extension) {
    const char* type = item.declaration.c_str();
    std::string owner = Qualified(item.ns, item.name);
    // What the engine demands of the type, unless declared, goes first:
    // methods that take handles need the type to count references. A type
    // that an earlier entry declared has them already.
    std::set<asEBehaviours> given;
    // Several constructors may exist, so one without a list is noted apart: its presence means
    // that no default one is added below.
    bool constructed = false;
    for (const Member& member : item.members) {
      if (member.kind != MemberKind::Behaviour) continue;
      given.insert(member.behaviour);
      constructed |= member.behaviour == asBEHAVE_CONSTRUCT;
    }
    // Runs under the class's own mask, while each declared member below is registered under the
    // mask it was read with.
    if (item.kind == ItemKind::Class && !extension) {
      Enter(item.ns, item.access);
      for (const auto& behaviour : DemandedBehaviours(item.flags)) {
        if (given.count(behaviour.first) != 0) continue;
        Call(item.place, "behaviour",
             engine->RegisterObjectBehaviour(type, behaviour.first, behaviour.second.c_str(), asFUNCTION(0),
                                             asCALL_GENERIC));
      }
      // A value type that is not plain data needs a way to be constructed. If none is declared,
      // one without written parameters is registered; a template's takes the hidden int&in.
      if ((item.flags & asOBJ_VALUE) && !(item.flags & asOBJ_POD) && !constructed) {
        std::string decl = item.flags & asOBJ_TEMPLATE ? "void f(int&in)" : "void f()";
        Call(item.place, "constructor",
             engine->RegisterObjectBehaviour(type, asBEHAVE_CONSTRUCT, decl.c_str(), asFUNCTION(0), asCALL_GENERIC));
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
      Enter(item.ns, member.access);
      const char* decl = member.declaration.c_str();
      const char* kind = "method";
      bool behaviour = member.kind == MemberKind::Behaviour;
      // Behaviours have no name a script could use, so the key holds "$beh" and the engine's
      // number. MemberKey and DumpMember build the same form, which lets members from dumps and
      // declaration files be compared.
      std::string key = owner + '\0' + (behaviour ? "$beh" + std::to_string(member.behaviour) : member.name);
      std::string accessor = AccessorName(member.name, member.declaration);
      std::string shownOwner = "a member of '" + item.name + "'";
      Clash clash = [&] {
        std::string found = MemberClash(key, member.declaration, shownOwner);
        // As with global accessors, a get_ or set_ method is also compared with a property of the
        // bare name on the same type.
        if (found.empty() && !accessor.empty()) found = MemberClash(owner + '\0' + accessor, "", shownOwner);
        return found;
      };
      int result;
      if (item.kind == ItemKind::Interface) {
        result = Call(member.place, "interface method", engine->RegisterInterfaceMethod(type, decl),
                      clash, true);
      } else if (member.kind == MemberKind::Method) {
        result = Call(member.place, "method",
                      engine->RegisterObjectMethod(type, decl, asFUNCTION(0), asCALL_GENERIC), clash,
                      true);
      } else if (member.kind == MemberKind::Property) {
        kind = "property";
        asITypeInfo* info = engine->GetTypeInfoByDecl(type);
        // The number of properties so far serves as the offset: the first property gets 0, the
        // second 1, and so on. For a composite member the same number is passed as the composite
        // offset.
        int offset = info == nullptr ? 0 : static_cast<int>(info->GetPropertyCount());
        // Distinct offsets keep the properties apart, as the dump reader does.
        result = Call(member.place, "property",
                      engine->RegisterObjectProperty(type, decl, offset, member.composite ? offset : 0,
                                                     member.indirect),
                      clash, true);
        // The result is the property's index within its type, which becomes a key only together
        // with the type's id.
        if (result >= 0)
          Added(member, item, kind, MemberPropertyKey(info == nullptr ? 0 : info->GetTypeId(), result), owner);
        continue;
      } else if (member.kind == MemberKind::Funcdef) {
        kind = "funcdef";
        // Neither this call nor the one for behaviours says the text is as written: both may have
        // been put together by ReadMember, so positions in it would not point into the file.
        result = Call(member.place, "funcdef", engine->RegisterFuncdef(decl), clash);
        if (result >= 0) Added(member, item, kind, TypeKey(result), owner);
        continue;
      } else {
        // The four kinds that create an object are shown as constructors, whichever of them the
        // type's flags led to.
        kind = member.behaviour == asBEHAVE_CONSTRUCT || member.behaviour == asBEHAVE_FACTORY ||
                       member.behaviour == asBEHAVE_LIST_CONSTRUCT || member.behaviour == asBEHAVE_LIST_FACTORY
                   ? "constructor"
                   : "behaviour";
        result = Call(member.place, kind,
                      engine->RegisterObjectBehaviour(type, member.behaviour, decl, asFUNCTION(0), asCALL_GENERIC),
                      clash);
      }
      if (result >= 0) Added(member, item, kind, FunctionKey(result), owner);
    }
  }

  // Records a member that was registered.
  void Added(const Member& member, const Item& item, const char* kind, const std::string& key,
             const std::string& owner) {
    // Must give the same key as the one Members built for its clash lookup, or a duplicate would
    // not find the member recorded here.
    std::string name = member.kind == MemberKind::Behaviour ? "$beh" + std::to_string(member.behaviour) : member.name;
    origins.members.insert({owner + '\0' + name, {kind, Where(member.place), origins.entry, member.declaration}});
    declared.push_back({kind, member.name, item.ns, item.declaration, member.declaration, member.place.section,
                        member.place.row, member.place.col, member.comment, key});
  }

  asIScriptEngine* engine;
  std::vector<Message>& said;
  std::vector<Declared>& declared;
  Origins& origins;
  std::vector<Refusal>& refusals;
  const InterfaceDeadline& deadline;
  std::string current;  // the namespace being registered in
};

}  // namespace

namespace {

// The quoted strings and words of a line of a dump, in order.
std::vector<std::string> DumpFields(const std::string& line) {
  // For the line objmthd "array<T>" "void f()" the fields are objmthd, array<T> and void f(). The
  // quotes are gone, so a caller cannot tell a quoted field from a bare word and goes by position.
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      i++;
    } else if (line[i] == '"') {
      std::string field;
      for (i++; i < line.size() && line[i] != '"'; i++) {
        // A backslash is dropped and the character after it is taken as it is, so an escaped quote
        // does not end the field. AmendDump writes quotes in this way.
        if (line[i] == '\\' && i + 1 < line.size()) i++;
        field += line[i];
      }
      out.push_back(field);
      i++;
    } else {
      size_t end = line.find_first_of(" \t\r", i);
      if (end == std::string::npos) end = line.size();
      out.push_back(line.substr(i, end - i));
      i = end;
    }
  }
  return out;
}

// The name a function's declaration declares: the word before its '('.
std::string FunctionName(const std::string& declaration) {
  // Takes the word that ends just before the '('. In "string &GetName(int) const" the last of the
  // parting characters is the '&', and "GetName" remains. A text without '(', or one that begins
  // with it, gives "".
  size_t open = declaration.find('(');
  if (open == std::string::npos || open == 0) return "";
  size_t end = declaration.find_last_not_of(' ', open - 1);
  size_t start = declaration.find_last_of(" &@>:", end);
  return declaration.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? -1 : start));
}

// The member that a dump's objmthd, objprop or objbeh line registers, as
// Origins::members names it, or "".
std::string DumpMember(const std::vector<std::string>& line) {
  // Field 1 is the type. Methods and properties have their declaration in field 2, while a
  // behaviour has its number in field 2 and its declaration in field 3, so it needs a fourth
  // field.
  if (line.size() < 3) return "";
  if (line[0] == "objmthd" || line[0] == "intfmthd") return FunctionName(line[2]);
  // The name is what follows the last blank: "int hp" gives "hp".
  if (line[0] == "objprop") return line[2].substr(line[2].find_last_of(' ') + 1);
  if (line[0] == "objbeh" && line.size() >= 4) return "$beh" + line[2];
  return "";
}

// Whether `text` may hold an amendment: a [remove], or a class written as
// a template.
bool MayAmend(const std::string& text) {
  // A quick search of the text, to spare a full reading. It may say yes without need, as for the
  // word remove in a comment; the reader then finds no amendment and nothing changes.
  if (text.find("remove") != std::string::npos) return true;
  auto is = [&](size_t i, int (*test)(int)) { return i < text.size() && test(static_cast<unsigned char>(text[i])); };
  // Looks for "class", a name and a '<' with blanks allowed between them, as in "class array <T>".
  // The step of 5 is the length of the word class.
  for (size_t at = text.find("class"); at != std::string::npos; at = text.find("class", at + 5)) {
    size_t i = at + 5;
    while (is(i, std::isspace)) i++;
    while (is(i, std::isalnum) || (i < text.size() && text[i] == '_')) i++;
    while (is(i, std::isspace)) i++;
    if (i < text.size() && text[i] == '<') return true;
  }
  return false;
}

std::string MemberKey(const Member& member) {
  return member.kind == MemberKind::Behaviour ? "$beh" + std::to_string(member.behaviour) : member.name;
}

// Whether `amendment` names the member `name` registered as `declaration`.
bool Names(asIScriptEngine* engine, const Amendment& amendment, const std::string& name,
           const std::string& declaration) {
  // A property is known by its name alone. Functions also need equal parameters, so removing one
  // overload leaves the others; the return type is not compared.
  return amendment.member == name &&
         (amendment.kind == Amendment::Property || Parameters(engine, amendment.declaration) == Parameters(engine, declaration));
}

// The way back from the copy made in ReadAmendments, so that a later entry's addition can be put
// among the members of an earlier class and registered with them. It keeps its own place and
// comment.
Member MemberOf(const Amendment& amendment) {
  Member member;
  member.kind = amendment.kind == Amendment::Method     ? MemberKind::Method
                : amendment.kind == Amendment::Property ? MemberKind::Property
                                                        : MemberKind::Behaviour;
  member.behaviour = static_cast<asEBehaviours>(amendment.behaviour);
  member.declaration = amendment.declaration;
  member.composite = amendment.composite;
  member.indirect = amendment.indirect;
  member.place = {amendment.section, amendment.row, amendment.col};
  member.comment = amendment.comment;
  // For a behaviour the amendment holds its "$beh" key, which is no name to show, so the name is
  // left empty.
  member.name = amendment.kind == Amendment::Behaviour ? "" : amendment.member;
  return member;
}

// Whether the dump line `fields` registers `amendment`'s member.
bool Registers(asIScriptEngine* engine, const std::vector<std::string>& fields, const Amendment& amendment) {
  std::string member = DumpMember(fields);
  return !member.empty() && Names(engine, amendment, member, fields[fields[0] == "objbeh" ? 3 : 2]);
}

}  // namespace

// A first pass over the config, made before any entry is registered. It gathers what later entries
// change in earlier ones, in the order of the entries, with applied left unset until an earlier
// entry takes the change up.
std::vector<Amendment> ReadAmendments(const std::vector<ConfigSource>& entries, const InterfaceDeadline& deadline) {
  std::vector<Amendment> found;
  asIScriptEngine* scratch = nullptr;
  // Starts at 1: the first entry has nothing before it to amend.
  for (size_t i = 1; i < entries.size(); i++) {
    // Refused unread, or stopped, when the entries are registered.
    if (entries[i].text.size() > kMaxInterfaceSize || deadline.Passed()) continue;
    std::string text = entries[i].text;
    // A byte order mark would stand before the first token, so it is taken off before the text is
    // examined.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    if (IsDump(text) || !MayAmend(text)) continue;
    // Made once, and only if some entry may hold an amendment. The engine properties that such an
    // entry sets then go to this engine and not to the one being configured.
    if (scratch == nullptr) scratch = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    Origins unused;
    Reader reader(scratch, unused, deadline);
    try {
      reader.ReadFile(entries[i].name, text);
    } catch (const Stopped&) {
      continue;
    }
    for (const Item& item : reader.items) {
      if (item.kind != ItemKind::Class) continue;
      for (const Member& member : item.members) {
        // Kept are removals in any class, and additions to templates except for child funcdefs.
        // Additions to other classes need no early treatment: the registrar can extend those types
        // when their own entry comes.
        if (!member.removal && (!(item.flags & asOBJ_TEMPLATE) || member.kind == MemberKind::Funcdef)) continue;
        Amendment amendment;
        amendment.entry = static_cast<int>(i);
        amendment.type = Qualified(item.ns, item.name);
        amendment.member = MemberKey(member);
        amendment.declaration = member.declaration;
        amendment.kind = member.kind == MemberKind::Method     ? Amendment::Method
                         : member.kind == MemberKind::Property ? Amendment::Property
                                                               : Amendment::Behaviour;
        amendment.behaviour = member.behaviour;
        amendment.composite = member.composite;
        amendment.indirect = member.indirect;
        amendment.removal = member.removal;
        amendment.section = member.place.section;
        amendment.row = member.place.row;
        amendment.col = member.place.col;
        amendment.comment = member.comment;
        found.push_back(std::move(amendment));
      }
    }
  }
  // The amendments hold plain text and numbers and no engine objects, so they outlive the engine
  // they were read with.
  if (scratch != nullptr) scratch->ShutDownAndRelease();
  return found;
}

// Rewrites a dump with the changes of later entries before it is registered. Removed members
// become empty lines, and additions to templates become new lines. lines must come in empty: it is
// filled with one number for each line of the result, a row of the source or a negative number for
// an amendment.
std::string AmendDump(asIScriptEngine* engine, const ConfigSource& source, int entry,
                      std::vector<Amendment>& amendments, std::vector<int>& lines) {
  const std::string& text = source.text;
  bool pending = false;
  // If no later entry has anything open, the lines are passed on without being split into fields.
  for (const Amendment& amendment : amendments) pending |= amendment.entry > entry && amendment.applied < 0;
  std::vector<std::string> out;
  std::string ns;
  std::map<std::string, std::pair<std::string, size_t>> templates;  // "NS::NAME" -> its declaration, the line to add after
  size_t lastType = 0;
  int row = 0;
  // The second half of the condition lets an empty text through once, which gives one empty line
  // with number 1.
  for (size_t start = 0; start < text.size() || (start == 0 && text.empty());) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    row++;
    out.push_back(line);
    lines.push_back(row);
    if (!pending) continue;
    std::vector<std::string> fields = DumpFields(line);
    if (fields.size() < 2) continue;
    if (fields[0] == "namespace") ns = fields[1];
    if (fields[0] == "objtype") {
      // The count of lines so far, that is, the position just after this type. A template without
      // members gets its additions after the last type of the dump.
      lastType = out.size();
      if (fields[1].find('<') != std::string::npos) templates[Qualified(ns, BaseName(fields[1]))] = {fields[1], 0};
      continue;
    }
    std::string type = Qualified(ns, BaseName(fields[1]));
    if (DumpMember(fields).empty()) continue;
    auto found = templates.find(type);
    // Moves on with each member line of the template, so it ends up after the last one.
    if (found != templates.end()) found->second.second = out.size();
    for (Amendment& amendment : amendments) {
      if (amendment.entry <= entry || amendment.applied >= 0 || !amendment.removal || amendment.type != type) continue;
      if (!Registers(engine, fields, amendment)) continue;
      // Being marked here does two things: no other entry takes the removal up, and
      // RegisterDeclarations later drops the [remove] line as done.
      amendment.applied = entry;
      // Emptied, not erased, so that the numbers in lines and the positions already noted for
      // templates still fit.
      out.back().clear();
    }
  }
  // What later entries add to a template goes after its last member, before
  // anything makes an instance of it; each line is found again by `lines`.
  std::vector<std::pair<size_t, std::pair<std::string, int>>> added;  // after which line, the line, its amendment
  for (size_t i = 0; i < amendments.size(); i++) {
    Amendment& amendment = amendments[i];
    // A removal that matched no line stays open and may still match another entry.
    if (amendment.entry <= entry || amendment.applied >= 0 || amendment.removal) continue;
    auto found = templates.find(amendment.type);
    if (found == templates.end()) continue;
    std::string declaration;
    // Quotes in a default argument are escaped, since the declaration is itself written between
    // quotes: DumpFields undoes this.
    for (char c : amendment.declaration) declaration += c == '"' ? std::string("\\\"") : std::string(1, c);
    std::string quotedType = "\"" + found->second.first + "\" ";
    std::string line = amendment.kind == Amendment::Method ? "objmthd " + quotedType + "\"" + declaration + "\""
                       : amendment.kind == Amendment::Property
                           ? "objprop " + quotedType + "\"" + declaration + "\" " + (amendment.composite ? "1" : "0") +
                                 " " + (amendment.indirect ? "1" : "0")
                           : "objbeh " + quotedType + std::to_string(amendment.behaviour) + " \"" + declaration + "\"";
    // Amendment 0 is stored as -1 and amendment 1 as -2. Rows start at 1, so the sign alone tells
    // an added line from one of the source.
    added.push_back({found->second.second ? found->second.second : lastType, {line, -1 - static_cast<int>(i)}});
    amendment.applied = entry;
  }
  // Stable, so that additions placed after the same line keep the order of their entries.
  std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string amended;
  std::vector<int> numbers;
  size_t next = 0;
  for (size_t i = 0; i <= out.size(); i++) {
    for (; next < added.size() && added[next].first == i; next++) {
      amended += added[next].second.first + "\n";
      numbers.push_back(added[next].second.second);
    }
    if (i == out.size()) break;
    amended += out[i] + (i + 1 < out.size() ? "\n" : "");
    numbers.push_back(lines[i]);
  }
  lines = std::move(numbers);
  return amended;
}

// Completes what AmendDump began: call it once the amended dump is registered, with the same entry
// number. It records the added members at their places in the later file, under keys looked up
// from the engine. Removals leave nothing to record.
void RecordAmendments(asIScriptEngine* engine, int entry, const std::vector<Amendment>& amendments,
                      std::vector<Declared>& declared, Origins& origins) {
  for (const Amendment& amendment : amendments) {
    if (amendment.applied != entry || amendment.removal) continue;
    // Undoes Qualified by cutting at the last "::": "A::B::list" gives the namespace "A::B" and
    // the name "list".
    size_t cut = amendment.type.rfind("::");
    std::string ns = cut == std::string::npos ? "" : amendment.type.substr(0, cut);
    std::string name = cut == std::string::npos ? amendment.type : amendment.type.substr(cut + 2);
    engine->SetDefaultNamespace(ns.c_str());
    asITypeInfo* type = engine->GetTypeInfoByName(name.c_str());
    std::string key;
    const char* kind = amendment.kind == Amendment::Method ? "method" : amendment.kind == Amendment::Property ? "property"
                                                                                                             : "constructor";
    if (type != nullptr && amendment.kind == Amendment::Method) {
      asIScriptFunction* method = type->GetMethodByDecl(amendment.declaration.c_str());
      // If the engine did not take the method, there is no id and the key stays empty. Behaviours
      // are not looked up, so theirs is empty too.
      if (method != nullptr) key = FunctionKey(method->GetId());
    } else if (type != nullptr && amendment.kind == Amendment::Property) {
      for (asUINT i = 0; i < type->GetPropertyCount(); i++) {
        const char* property = nullptr;
        type->GetProperty(i, &property);
        if (property != nullptr && amendment.member == property) key = MemberPropertyKey(type->GetTypeId(), i);
      }
    }
    // The engine's own spelling is used when the type is found, so a template's owner is shown
    // with its subtypes.
    std::string owner = type == nullptr ? name : engine->GetTypeDeclaration(type->GetTypeId());
    Place place{amendment.section, amendment.row, amendment.col};
    origins.members.insert({amendment.type + '\0' + amendment.member, {kind, Where(place), entry, amendment.declaration}});
    declared.push_back({kind, amendment.kind == Amendment::Behaviour ? name : amendment.member, ns, owner,
                        amendment.declaration, amendment.section, amendment.row, amendment.col, amendment.comment, key});
  }
  engine->SetDefaultNamespace("");
}

// Enters what a dump declares in the origins without registering anything. Later entries can then
// extend its types, and a clash can name the row. It has to run with origins.entry set to the
// dump's own number.
void NoteDump(const ConfigSource& source, Origins& origins) {
  const std::string& text = source.text;
  std::string ns;
  int row = 0;
  auto fields = DumpFields;
  auto functionName = FunctionName;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> line = fields(text.substr(start, end - start));
    start = end + 1;
    row++;
    if (line.size() < 2) continue;
    // A dump has one declaration to a line, so the column is 1.
    std::string where = (source.name.empty() ? "config" : source.name) + ":" + std::to_string(row) + ":1";
    const std::string& keyword = line[0];
    auto name = [&](const std::string& kind, const std::string& named, const std::string& declaration) {
      origins.names.insert({Qualified(ns, named), {kind, where, origins.entry, declaration}});
    };
    auto member = [&](const std::string& type, const std::string& named, const std::string& declaration) {
      origins.members.insert({Qualified(ns, BaseName(type)) + '\0' + named, {"member", where, origins.entry,
                                                                              declaration}});
    };
    if (keyword == "namespace") {
      ns = line[1];
    } else if (keyword == "objtype") {
      // Entered without subtypes and with the kind "class", the same way Record enters a class
      // from a declaration file. Registrar::Extends compares exactly these two.
      name("class", BaseName(line[1]), "");
    } else if (keyword == "intf") {
      name("interface", line[1], "");
    } else if (keyword == "enum") {
      name("enum", line[1], "");
    } else if (keyword == "typedef") {
      name("typedef", line[1], "");
    } else if (keyword == "funcdef" && line[1].find("::") == std::string::npos) {
      name("funcdef", functionName(line[1]), line[1]);
    } else if (keyword == "func") {
      name("global function", functionName(line[1]), line[1]);
    } else if (keyword == "prop") {
      name("global property", line[1].substr(line[1].find_last_of(' ') + 1), line[1]);
    } else if ((keyword == "objmthd" || keyword == "intfmthd") && line.size() >= 3) {
      member(line[1], functionName(line[2]), line[2]);
    } else if (keyword == "objprop" && line.size() >= 3) {
      member(line[1], line[2].substr(line[2].find_last_of(' ') + 1), line[2]);
    } else if (keyword == "objbeh" && line.size() >= 4) {
      // The behaviour's number in the dump is the engine's own, so the key equals the one that
      // Added builds for a declared behaviour.
      member(line[1], "$beh" + line[2], line[3]);
    } else if (keyword == "enumval" && line.size() >= 3) {
      member(line[1], line[2], "");
    }
  }
}

// Handles one entry from text to engine in four steps: read the file and its includes, settle the
// amendments, register, then put this entry's refusals in file order. origins.entry must be this
// entry's number, since both the amendments and the registrar compare with it.
void RegisterDeclarations(asIScriptEngine* engine, const ConfigSource& source, std::vector<Message>& said,
                          std::vector<Declared>& declared, Origins& origins, std::vector<Amendment>& amendments,
                          std::vector<Refusal>& refusals, std::vector<Message>& notes,
                          const InterfaceDeadline& deadline) {
  Reader reader(engine, origins, deadline);
  reader.bound = source.bound.get();
  // Refusals of earlier entries stand before this index and are left out of the sorting at the
  // end.
  size_t first = refusals.size();
  try {
    reader.ReadFile(source.name, source.text);
  } catch (const Stopped& stopped) {
    refusals.push_back(RefusalAt(stopped.place, InterfaceDeadline::Reason()));
    return;
  }
  for (const Unreadable& error : reader.unreadable) refusals.push_back(RefusalAt(error.place, error.what()));
  int entry = origins.entry;
  for (Item& item : reader.items) {
    if (item.kind != ItemKind::Class) continue;
    std::string type = Qualified(item.ns, item.name);
    std::vector<Member> kept;
    for (Member& member : item.members) {
      // What an earlier entry took from this one is not registered again.
      auto own = std::find_if(amendments.begin(), amendments.end(), [&](const Amendment& a) {
        // Amendments were read from the same text in the first pass, so the place of a member
        // identifies its amendment.
        return a.entry == entry && a.row == member.place.row && a.col == member.place.col &&
               a.section == member.place.section;
      });
      // An applied amendment has been dealt with: a removal was carried out, or an addition was
      // registered with the earlier entry. Registering it again would clash with itself.
      if (own != amendments.end() && own->applied >= 0) continue;
      // A removal that is still open found no match in any earlier entry, so it is refused and
      // nothing is registered for it.
      if (member.removal) {
        refusals.push_back(RefusalAt(member.place, "Nothing to remove: no earlier entry of the config declares '" +
                                                       member.declaration + "' in '" + item.name + "'"));
        continue;
      }
      kept.push_back(std::move(member));
    }
    // What later entries change of this type.
    for (Amendment& amendment : amendments) {
      if (amendment.entry <= entry || amendment.applied >= 0 || amendment.type != type) continue;
      if (amendment.removal) {
        size_t before = kept.size();
        kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const Member& member) {
                     return Names(engine, amendment, MemberKey(member), member.declaration);
                   }), kept.end());
        // Marked only if something was really taken out; otherwise the removal stays open for
        // another entry or for its refusal.
        if (kept.size() < before) amendment.applied = entry;
      } else if (item.flags & asOBJ_TEMPLATE) {
        kept.push_back(MemberOf(amendment));
        amendment.applied = entry;
      }
    }
    item.members = std::move(kept);
  }
  try {
    Registrar(engine, said, declared, origins, refusals, deadline).Register(reader.items, reader.pragmas);
  } catch (const Stopped& stopped) {
    refusals.push_back(RefusalAt(stopped.place, InterfaceDeadline::Reason()));
    // The registrar was stopped in the middle, so the namespace and mask of its last item are
    // still set and must not leak into later work on the engine.
    engine->SetDefaultNamespace("");
    engine->SetDefaultAccessMask(0xFFFFFFFF);
    return;
  }
  // In the order of the files, as a compiler reports: each file where it
  // is first named, then by position.
  std::map<std::string, size_t> files;
  // The size before insertion is the file's rank: the first file gets 0, the next 1. A name
  // already there keeps its first rank.
  for (const std::string& name : reader.files) files.emplace(name, files.size());
  // Needed because refusals arise in another order: first all that did not read, then those of the
  // registrar, grouped by kind. Being stable, it keeps two refusals at one place in the order they
  // were made.
  std::stable_sort(refusals.begin() + static_cast<long>(first), refusals.end(),
                   [&](const Refusal& a, const Refusal& b) {
                     return std::make_tuple(files[a.section], a.row, a.col) <
                            std::make_tuple(files[b.section], b.row, b.col);
                   });
  engine->SetDefaultNamespace("");
  engine->SetDefaultAccessMask(0xFFFFFFFF);
  if (reader.items.empty() && reader.pragmas.empty() && reader.settings == 0 && reader.unreadable.empty())
    notes.push_back({source.name, 1, 1, asMSGTYPE_WARNING, kDeclaresNothing});
}

bool IsDocumentation(const std::string& text) {
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] != '#') continue;
    std::vector<std::string> words = DirectiveWords(line, first + 1);
    if (words.size() == 2 && words[0] == "pragma" && words[1] == "documentation") return true;
  }
  return false;
}

namespace {

// A parameter's name as a declaration writes it ("kind" of "const string
// &in kind = \"orc\""), or "".
std::string ParameterName(const std::string& parameter) {
  std::string written = parameter.substr(0, parameter.find('='));
  size_t last = written.find_last_not_of(" \t");
  if (last == std::string::npos) return "";
  size_t start = last;
  while (start > 0 && (std::isalnum(static_cast<unsigned char>(written[start - 1])) || written[start - 1] == '_')) start--;
  std::string word = written.substr(start, last + 1 - start);
  std::string before = written.substr(0, start);
  size_t end = before.find_last_not_of(" \t");
  if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])) || end == std::string::npos) return "";
  std::string type = before.substr(0, end + 1);
  // A last word is no name if it completes the type: after const it is the type, after ':' it is
  // the end of a qualified name, and in, out and inout say how a reference is passed.
  if (type == "const" || type.back() == ':' || type.back() == ',' || word == "in" || word == "out" ||
      word == "inout")
    return "";
  return word;
}

// The parameters of a declaration, split at the commas of its list, and
// where the list begins and ends.
std::vector<std::string> ParameterList(const std::string& declaration, size_t& open, size_t& close) {
  // open and close are results as well: the positions of the two parentheses. close stays npos
  // when there is no complete list, and that is what callers test.
  std::vector<std::string> parameters;
  open = declaration.find('(');
  close = std::string::npos;
  if (open == std::string::npos) return parameters;
  int depth = 0;
  size_t start = open + 1;
  for (size_t i = open; i < declaration.size(); i++) {
    char c = declaration[i];
    // Quoted text is passed over, so a comma or parenthesis inside a default string does not split
    // a parameter. A backslash takes the next character with it.
    if (c == '"' || c == '\'') {
      for (i++; i < declaration.size() && declaration[i] != c; i++)
        if (declaration[i] == '\\') i++;
      continue;
    }
    if (c == '(' || c == '[' || c == '{' || c == '<') depth++;
    if (c == ')' || c == ']' || c == '}' || c == '>') depth--;
    // The outer parenthesis is depth 1, so a comma there parts two parameters, while one inside
    // "map<int, string>" is at depth 2.
    if ((c == ',' && depth == 1) || (c == ')' && depth == 0)) {
      std::string parameter = declaration.substr(start, i - start);
      // "f()" gives no parameters, as the one blank piece before the ')' is dropped. A blank piece
      // before a comma is kept, so that the count still tells the positions apart.
      if (parameter.find_first_not_of(" \t") != std::string::npos || c == ',') parameters.push_back(parameter);
      start = i + 1;
    }
    if (c == ')' && depth == 0) {
      close = i;
      break;
    }
  }
  return parameters;
}

}  // namespace

// Puts documented names into a declaration that has none. "void f(int, const string&in = \"a\")"
// with "void f(int count, const string&in label)" gives "void f(int count, const string&in label =
// \"a\")". Names and defaults already there are kept.
std::string WithParameterNames(const std::string& declaration, const std::string& documented) {
  size_t open, close, docOpen, docClose;
  std::vector<std::string> parameters = ParameterList(declaration, open, close);
  std::vector<std::string> named = ParameterList(documented, docOpen, docClose);
  // With different numbers of parameters the names could land on the wrong ones, so the
  // declaration is returned unchanged.
  if (close == std::string::npos || parameters.size() != named.size()) return declaration;
  std::string out = declaration.substr(0, open + 1);
  for (size_t i = 0; i < parameters.size(); i++) {
    std::string parameter = parameters[i];
    std::string name = ParameterName(named[i]);
    if (!name.empty() && ParameterName(parameter).empty()) {
      size_t equals = parameter.find('=');
      std::string type = parameter.substr(0, equals);
      type.erase(type.find_last_not_of(" \t") + 1);
      // The name goes between the type and the default. The piece still has the blank that
      // followed its comma, so a bare "," joins the pieces again.
      parameter = type + " " + name + (equals == std::string::npos ? "" : " " + parameter.substr(equals));
    }
    out += (i ? "," : "") + parameter;
  }
  return out + declaration.substr(close);
}

// Reads a documentation file and looks each declaration up in the configured engine. A match is
// recorded with its comment under the key of the registered thing; anything else becomes a note.
// It has to run after the entries it documents are registered.
void DocumentDeclarations(asIScriptEngine* engine, const ConfigSource& source, std::vector<Declared>& declared,
                          std::vector<Message>& notes, const InterfaceDeadline& deadline) {
  // Read on an engine of its own: its pragmas change nothing that is checked.
  asIScriptEngine* scratch = asCreateScriptEngine(ANGELSCRIPT_VERSION);
  Origins unused;
  Reader reader(scratch, unused, deadline);
  reader.ReadFile(source.name, source.text);
  scratch->ShutDownAndRelease();
  // What does not read in a documentation file is a warning and not a refusal, because nothing is
  // missing from the engine on account of it.
  for (const Unreadable& error : reader.unreadable)
    notes.push_back({error.place.section, error.place.row, error.place.col, asMSGTYPE_WARNING, error.what()});
  auto stale = [&](const Place& place, const std::string& what) {
    notes.push_back({place.section, place.row, place.col, asMSGTYPE_INFORMATION,
                     "Nothing registered matches " + what + ": this documentation is stale"});
  };
  auto record = [&](const char* kind, const std::string& name, const std::string& ns, const std::string& parent,
                    const std::string& declaration, const Place& place, const std::string& comment,
                    const std::string& key) {
    Declared documented{kind, name, ns, parent, declaration, place.section, place.row, place.col, comment, key};
    // Tells these entries from the ones that record a registration, since both kinds share the
    // list and may have the same key.
    documented.documents = true;
    declared.push_back(std::move(documented));
  };
  // The constructor or behaviour of `type` with the parameters of `member`.
  auto behaviour = [&](asITypeInfo* type, const Member& member) -> asIScriptFunction* {
    // Compares parameters alone, so the function name f that the reader put in plays no part. The
    // engine lists factories apart from other behaviours, so they are searched first, and only for
    // a member that is a factory.
    std::string wanted = Parameters(engine, member.declaration);
    for (asUINT i = 0; i < type->GetFactoryCount(); i++)
      if (member.behaviour == asBEHAVE_FACTORY || member.behaviour == asBEHAVE_LIST_FACTORY)
        if (Parameters(engine, type->GetFactoryByIndex(i)->GetDeclaration(false, false, false)) == wanted)
          return type->GetFactoryByIndex(i);
    for (asUINT i = 0; i < type->GetBehaviourCount(); i++) {
      asEBehaviours which;
      asIScriptFunction* function = type->GetBehaviourByIndex(i, &which);
      if (which == member.behaviour && Parameters(engine, function->GetDeclaration(false, false, false)) == wanted)
        return function;
    }
    return nullptr;
  };
  for (const Item& item : reader.items) {
    // The lookups below take names without a namespace and resolve them from this one, so it is
    // set for each item and reset at the end.
    engine->SetDefaultNamespace(item.ns.c_str());
    asITypeInfo* type = item.kind == ItemKind::Function || item.kind == ItemKind::Property ||
                                item.kind == ItemKind::Namespace
                            ? nullptr
                            : engine->GetTypeInfoByName(item.name.c_str());
    switch (item.kind) {
      case ItemKind::Namespace:
        break;
      case ItemKind::Function: {
        // Matched by the full declaration, so documentation for a changed signature counts as
        // stale instead of being attached to another overload.
        asIScriptFunction* function = engine->GetGlobalFunctionByDecl(item.declaration.c_str());
        if (function == nullptr) stale(item.place, "'" + item.declaration + "'");
        else record("function", item.name, item.ns, "", item.declaration, item.place, item.comment,
                    FunctionKey(function->GetId()));
        break;
      }
      case ItemKind::Property: {
        // Matched by name alone: a property has no overloads, so a different type in the
        // documentation still finds it.
        int index = engine->GetGlobalPropertyIndexByName(item.name.c_str());
        if (index < 0) stale(item.place, "'" + item.declaration + "'");
        else record("property", item.name, item.ns, "", item.declaration, item.place, item.comment, GlobalKey(index));
        break;
      }
      case ItemKind::Enum:
      case ItemKind::Typedef:
      case ItemKind::Funcdef:
      case ItemKind::Class:
      case ItemKind::Interface: {
        const char* kind = item.kind == ItemKind::Enum      ? "enum"
                           : item.kind == ItemKind::Typedef ? "typedef"
                           : item.kind == ItemKind::Funcdef ? "funcdef"
                           : item.kind == ItemKind::Class   ? "class"
                                                            : "interface";
        // One note for the missing type is enough; its values and members are not looked up and
        // give no notes of their own.
        if (type == nullptr) {
          stale(item.place, "'" + std::string(kind) + " " + (item.declaration.empty() ? item.name : item.declaration) + "'");
          break;
        }
        record(kind, item.name, item.ns, "", item.declaration.empty() ? item.name : item.declaration, item.place,
               item.comment, TypeKey(type->GetTypeId()));
        for (size_t i = 0; i < item.values.size(); i++) {
          bool found = false;
          for (asUINT v = 0; v < type->GetEnumValueCount() && !found; v++) {
            const char* name = type->GetEnumValueByIndex(v, nullptr);
            // Values are compared by name. Their numbers are neither checked nor shown, so the
            // recorded declaration is the bare name.
            found = name != nullptr && item.values[i].first == name;
          }
          if (!found) stale(item.valuePlaces[i], "'" + item.values[i].first + "' in '" + item.name + "'");
          else record("enumvalue", item.values[i].first, item.ns, item.name, item.values[i].first,
                      item.valuePlaces[i], item.valueComments[i], "");
        }
        for (const Member& member : item.members) {
          // The key is both the result and the sign of success: the branches fill it when they
          // find a match, and an empty one at the end means the documentation is stale.
          std::string key;
          const char* what = "method";
          if (member.kind == MemberKind::Method || item.kind == ItemKind::Interface) {
            asIScriptFunction* method = type->GetMethodByDecl(member.declaration.c_str());
            if (method != nullptr) key = FunctionKey(method->GetId());
          } else if (member.kind == MemberKind::Property) {
            what = "property";
            for (asUINT p = 0; p < type->GetPropertyCount() && key.empty(); p++) {
              const char* name = nullptr;
              type->GetProperty(p, &name);
              // The loop ends with the first match, as its condition also asks for an empty key.
              if (name != nullptr && member.name == name) key = MemberPropertyKey(type->GetTypeId(), p);
            }
          } else if (member.kind == MemberKind::Behaviour) {
            bool constructs = member.behaviour == asBEHAVE_CONSTRUCT || member.behaviour == asBEHAVE_FACTORY ||
                              member.behaviour == asBEHAVE_LIST_CONSTRUCT ||
                              member.behaviour == asBEHAVE_LIST_FACTORY;
            what = constructs ? "constructor" : "behaviour";
            asIScriptFunction* function = behaviour(type, member);
            if (function != nullptr) key = FunctionKey(function->GetId());
          } else {
            what = "funcdef";
            for (asUINT f = 0; f < type->GetChildFuncdefCount() && key.empty(); f++)
              if (member.name == type->GetChildFuncdef(f)->GetName())
                key = TypeKey(type->GetChildFuncdef(f)->GetTypeId());
          }
          if (key.empty()) stale(member.place, "'" + member.declaration + "' in '" + item.name + "'");
          else record(what, member.name, item.ns, item.declaration, member.declaration, member.place, member.comment, key);
        }
        break;
      }
    }
  }
  // Leaves the engine in the global namespace, whatever namespace the last documented item had.
  engine->SetDefaultNamespace("");
}
