#include "Config.h"

#include <scripthelper.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <set>
#include <sstream>
#include <vector>

#include "Declarations.h"
#include "Includes.h"
#include "Message.h"

namespace {

// The name the add-on gives the dump in its own messages.
const char* const kDumpName = "interface dump";

// The add-on reads the dump line by line into a buffer of this size and
// silently stops at the first line that does not fit.
constexpr size_t kLongestLine = 999;

// The lines of a dump given to the add-on at a time.
constexpr int kPieceLines = 256;

// The compiler hands each string constant to the factory and may ask for
// its bytes back (to fold constants, or for a global initialised from
// one). Each constant is kept as a copy of its bytes.
class ConstantFactory : public asIStringFactory {
 public:
  const void* GetStringConstant(const char* data, asUINT length) override {
    return new std::string(data, length);
  }
  int ReleaseStringConstant(const void* constant) override {
    delete static_cast<const std::string*>(constant);
    return asSUCCESS;
  }
  int GetRawStringData(const void* constant, char* data,
                       asUINT* length) const override {
    auto* bytes = static_cast<const std::string*>(constant);
    if (length != nullptr) *length = static_cast<asUINT>(bytes->size());
    if (data != nullptr) std::memcpy(data, bytes->data(), bytes->size());
    return asSUCCESS;
  }
};

// Stateless, so one serves every engine of the process.
ConstantFactory constantFactory;

}  // namespace

asIStringFactory& StringConstants() { return constantFactory; }

const char* const kDeclaresNothing = "This file declares nothing";

namespace {

void Collect(const asSMessageInfo* msg, void* list) {
  static_cast<std::vector<Message>*>(list)->push_back(
      {msg->section, msg->row, msg->col, static_cast<unsigned>(msg->type),
       msg->message});
}

Refusal DumpRefusal(const std::string& name, int line, const std::string& reason) {
  Refusal refusal = MakeRefusal(name, line, 0, reason);
  refusal.text = (name.empty() ? "" : name + ": ") + "Invalid interface dump, line " +
                 std::to_string(line) + ": " + reason;
  return refusal;
}

// The entries the add-on reads; it passes over anything else unread.
const std::set<std::string> kDumpKeywords = {
    "ep",     "access",   "namespace", "objtype",    "objbeh",   "objmthd",
    "objprop", "intf",    "intfmthd",  "func",       "prop",     "strfactory",
    "defarray", "enum",   "enumval",   "typedef",    "funcdef"};

bool Blank(const std::string& line) {
  size_t first = line.find_first_not_of(" \t\r");
  return first == std::string::npos || line.compare(first, 2, "//") == 0;
}

std::string FirstWord(const std::string& line) {
  size_t first = line.find_first_not_of(" \t");
  size_t end = line.find_first_of(" \t\r", first);
  return first == std::string::npos ? "" : line.substr(first, end - first);
}

// A keyword, then arguments: words, numbers and quoted strings, with none
// of a declaration's punctuation outside the quotes.
bool IsDumpLine(const std::string& line) {
  std::string keyword = FirstWord(line);
  if (kDumpKeywords.count(keyword) == 0) return false;
  size_t rest = line.find(keyword) + keyword.size();
  // A keyword alone is an entry cut short, still a line of a dump.
  if (rest < line.size() && std::strchr(" \t\r", line[rest]) == nullptr) return false;
  // Where declarations use the same word, a dump quotes what follows it:
  // namespace "game", but namespace game with its brace on the next line.
  if ((keyword == "namespace" || keyword == "typedef" || keyword == "funcdef") &&
      line.find('"', rest) == std::string::npos)
    return false;
  bool quoted = false;
  for (size_t i = rest; i < line.size(); i++) {
    char c = line[i];
    if (quoted && c == '\\') i++;
    else if (c == '"') quoted = !quoted;
    else if (!quoted && std::strchr(";{}()", c) != nullptr) return false;
  }
  return true;
}

// Calls `visit(number, line)` for each line of `text` until it returns true.
template <typename Visit>
void EachLine(const std::string& text, Visit visit) {
  int number = 1;
  for (size_t start = 0; start <= text.size(); number++) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (visit(number, text.substr(start, end - start))) return;
    start = end + 1;
  }
}

// The first line of the dump that the add-on would cut short or pass over
// unread, and why; line 0 when there is none.
std::pair<int, std::string> UnreadLine(const std::string& dump) {
  std::pair<int, std::string> found{0, ""};
  EachLine(dump, [&](int number, const std::string& line) {
    if (line.size() > kLongestLine) {
      found = {number, "longer than " + std::to_string(kLongestLine) +
                           " bytes, which the SDK's reader cannot take"};
    } else if (!Blank(line) && kDumpKeywords.count(FirstWord(line)) == 0) {
      std::string shown = line.substr(0, 60);
      if (!shown.empty() && shown.back() == '\r') shown.pop_back();
      found = {number, "not an entry of an interface dump: '" + shown +
                           (line.size() > 60 ? "...'" : "'")};
    }
    return found.first != 0;
  });
  return found;
}

// The number of the dump's last line.
int LastLine(const std::string& dump) {
  int lines = 1;
  for (char c : dump) lines += c == '\n';
  return dump.empty() || dump.back() != '\n' ? lines : lines - 1;
}

Refusal ConfigureFromDump(asIScriptEngine* engine, const ConfigSource& source, int entry,
                          std::vector<Amendment>& amendments, std::vector<Message>& said,
                          const InterfaceDeadline& deadline) {
  std::pair<int, std::string> unread = UnreadLine(source.text);
  if (unread.first != 0) return DumpRefusal(source.name, unread.first, unread.second);

  // What later entries remove from it and add to its templates.
  std::vector<int> lines;
  const std::string dump = AmendDump(engine, source, entry, amendments, lines);
  said.clear();
  // The add-on reads all it is given before it registers any of it; given
  // a piece of the dump at a time (each entry is one line, and what an entry
  // sets, the namespace and the access mask, stays set on the engine), it
  // stops where the deadline passes. Its messages count the lines of the
  // piece.
  int result = 0;
  try {
    int firstLine = 1;
    for (size_t at = 0; at < dump.size() && result >= 0;) {
      if (deadline.Passed()) {
        bool known = firstLine <= static_cast<int>(lines.size()) && lines[firstLine - 1] >= 0;
        return DumpRefusal(source.name, known ? lines[firstLine - 1] : firstLine, InterfaceDeadline::Reason());
      }
      size_t end = at;
      int count = 0;
      while (end < dump.size() && count < kPieceLines) {
        end = dump.find('\n', end);
        end = end == std::string::npos ? dump.size() : end + 1;
        count++;
      }
      size_t before = said.size();
      std::istringstream piece(dump.substr(at, end - at));
      result = ConfigEngineFromStream(engine, piece, kDumpName, &constantFactory);
      for (size_t i = before; i < said.size(); i++)
        if (said[i].section == kDumpName) said[i].row += firstLine - 1;
      firstLine += count;
      at = end;
    }
  } catch (const std::exception&) {
    // The add-on cuts the quotes off a token that a truncated entry lacks.
    result = asERROR;
    said.push_back({kDumpName, LastLine(dump), 0, asMSGTYPE_ERROR,
                    "The dump ends inside an entry"});
  }
  if (result >= 0) return Refusal();

  // The add-on's own error names the line and what it was registering; the
  // engine's messages before it say why that failed.
  int line = 0;
  std::string what;
  std::string why;
  for (const Message& message : said) {
    if (message.type != asMSGTYPE_ERROR) continue;
    if (message.section == kDumpName) {
      line = message.row;
      what = message.message;
    } else {
      if (!why.empty()) why += "; ";
      why += message.message;
    }
  }
  if (what.empty()) what = "refused by the engine";
  // The add-on names the engine's return code; it is said in words too.
  for (std::string* text : {&what, &why}) {
    size_t code = text->rfind("(Code: ");
    size_t number = code == std::string::npos ? code : text->find(", ", code);
    size_t end = number == std::string::npos ? number : text->find(')', number);
    if (end != std::string::npos)
      text->insert(end + 1, std::string(": ") + CodeWords(std::atoi(text->c_str() + number + 2)));
  }
  // The add-on counts the line break it adds after the last line.
  line = std::min(line, LastLine(dump));
  std::string reason = why.empty() ? what : what + ": " + why;
  int original = line >= 1 && line <= static_cast<int>(lines.size()) ? lines[line - 1] : line;
  if (original >= 0) return DumpRefusal(source.name, original, reason);
  // A line written for a later entry's amendment is refused where that is.
  const Amendment& amendment = amendments[-1 - original];
  Refusal refusal = MakeRefusal(amendment.section, amendment.row, amendment.col, reason);
  refusal.text = amendment.section + ":" + std::to_string(amendment.row) + ":" + std::to_string(amendment.col) + ": " +
                 reason;
  return refusal;
}

}  // namespace

bool IsDump(const std::string& text) {
  enum { Undecided, Dump, Declarations } verdict = Undecided;
  EachLine(text, [&](int, const std::string& line) {
    if (Blank(line)) return false;
    if (!IsDumpLine(line)) {
      verdict = Declarations;
    } else if (FirstWord(line) != "enum") {
      verdict = Dump;
    }
    // "enum NAME" alone may also begin a declaration whose brace is on the
    // next line: the line after decides.
    return verdict != Undecided;
  });
  // Nothing but comments and enum lines (or nothing at all) is a dump too.
  return verdict != Declarations;
}

std::vector<Refusal> ConfigureEngine(asIScriptEngine* engine,
                                     const std::vector<ConfigSource>& entries,
                                     std::vector<Declared>& declared,
                                     std::vector<Message>& notes) {
  // What the add-on and the engine say is the reason for a refusal, not a
  // diagnostic of the scripts: it never reaches the Database's messages.
  // That includes the add-on's warnings about template callbacks, which
  // only the host's own code could register.
  std::vector<Message> said;
  engine->SetMessageCallback(asFUNCTION(Collect), &said, asCALL_CDECL);
  // The add-on turns this off too; declarations register placeholders.
  engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, false);
  std::vector<Refusal> refusals;
  Origins origins;
  InterfaceDeadline deadline;
  std::vector<Amendment> amendments = ReadAmendments(entries, deadline);
  // Documentation goes on what the other entries registered, wherever it stands.
  std::vector<ConfigSource> documentation;
  for (size_t i = 0; i < entries.size(); i++) {
    ConfigSource entry = entries[i];
    origins.entry = static_cast<int>(i);
    if (deadline.Passed()) {
      // Declarations that ran past it said where they stopped.
      if (refusals.empty() || refusals.back().reason != InterfaceDeadline::Reason()) {
        refusals.push_back(MakeRefusal(entry.name, 0, 0, InterfaceDeadline::Reason()));
        refusals.back().text = (entry.name.empty() ? "config" : entry.name) + ": " + refusals.back().reason;
      }
      break;
    }
    if (entry.text.size() > kMaxInterfaceSize) {
      Refusal refusal = MakeRefusal(entry.name, 0, 0, TooLargeReason(kMaxInterfaceSize, "interface"));
      refusal.text = (entry.name.empty() ? "config" : entry.name) + ": " + refusal.reason;
      refusals.push_back(refusal);
      continue;
    }
    // A byte order mark, as editors on Windows write, is no part of the text.
    if (entry.text.compare(0, 3, "\xEF\xBB\xBF") == 0) entry.text.erase(0, 3);
    if (!IsDump(entry.text) && IsDocumentation(entry.text)) {
      documentation.push_back(entry);
      continue;
    }
    if (!IsDump(entry.text)) {
      RegisterDeclarations(engine, entry, said, declared, origins, amendments, refusals, notes, deadline);
      continue;
    }
    Refusal refusal = ConfigureFromDump(engine, entry, origins.entry, amendments, said, deadline);
    // What follows a dump cut short may miss anything of it.
    if (!refusal.reason.empty()) {
      refusals.push_back(refusal);
      break;
    }
    bool empty = true;
    EachLine(entry.text, [&](int, const std::string& line) { return !(empty = Blank(line)); });
    if (empty) notes.push_back({entry.name, 1, 1, asMSGTYPE_WARNING, kDeclaresNothing});
    RecordAmendments(engine, origins.entry, amendments, declared, origins);
    // Later entries say where what they clash with comes from.
    if (i + 1 < entries.size()) NoteDump(entry, origins);
  }
  if (refusals.empty())
    for (const ConfigSource& entry : documentation) DocumentDeclarations(engine, entry, declared, notes, deadline);
  engine->ClearMessageCallback();
  return refusals;
}
