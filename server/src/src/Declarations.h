// Declaration files: a host's interface written as AngelScript declarations
// (functions, properties, namespaces, enums, typedefs, funcdefs, interfaces
// and classes, with #pragma for engine properties and #include), each
// turned into the engine's registration call for it.
#pragma once

#include <angelscript.h>

#include <map>
#include <string>
#include <vector>

#include "Config.h"
#include "Message.h"

// Where each thing that the config's entries declared came from, by its
// name, so that a later declaration of the same name says where the first
// one is, or adds to it. Places are "FILE:ROW:COL".
struct Origins {
  struct Origin {
    std::string kind;  // "class", "enum", "global function", ...
    std::string where;
    int entry;
    std::string declaration;  // of a function or member, as registered
  };
  // Types, global functions and properties by "NS::NAME" (NAME alone in
  // the global namespace).
  std::multimap<std::string, Origin> names;
  // Members by "NS::TYPE", a NUL and the member's name ("$behN" for the
  // behaviour N).
  std::multimap<std::string, Origin> members;
  // What was not registered, by "NS::NAME", and where it is declared.
  std::map<std::string, std::string> refused;
  // The entry being registered, counted from 0.
  int entry = 0;
};

// What a later entry changes of a type that an earlier one declared, and
// which the engine takes only while that type is registered: a member
// written [remove], and a member added to a template (the engine takes
// none once an instance of it exists, and the earlier entries make them).
struct Amendment {
  int entry;           // the entry that says it
  std::string type;    // "NS::NAME"
  std::string member;  // its name; "$behN" for the behaviour N
  std::string declaration;  // as registered
  enum { Method, Property, Behaviour } kind = Method;
  int behaviour = 0;
  bool composite = false;
  bool indirect = false;
  bool removal = false;
  std::string section;
  int row = 0;
  int col = 0;
  std::string comment;
  // The entry that took it; -1 until one does.
  int applied = -1;
};

// The amendments of every entry after the first, read ahead of registering
// any, with a scratch engine so that nothing of them is set on `engine`
// before its turn.
std::vector<Amendment> ReadAmendments(const std::vector<ConfigSource>& entries, const InterfaceDeadline& deadline);

// The dump `source` of entry `entry` as the engine is to take it: each
// line that registers what a later entry removes is blanked, and what later
// entries add to its templates is written after their last member. `lines`
// gets, for each line of the text, the line of `source` it is, or -1 - i
// for the line written for amendments[i].
std::string AmendDump(asIScriptEngine* engine, const ConfigSource& source, int entry,
                      std::vector<Amendment>& amendments, std::vector<int>& lines);

// Records what amendments the dump of entry `entry` took, as a declaration
// file's declarations are.
void RecordAmendments(asIScriptEngine* engine, int entry, const std::vector<Amendment>& amendments,
                      std::vector<Declared>& declared, Origins& origins);

// Whether the declaration file `text` only documents: it says
// "#pragma documentation" on a line of its own.
bool IsDocumentation(const std::string& text);

// Reads the documentation-only file `source` and gives each of its
// declarations that matches what the engine has registered (by name and
// parameters, as the engine finds a declaration) to `declared`, marked
// `documents`: its comment, its parameters' names and its place. What
// matches nothing is information in `notes`, once each.
void DocumentDeclarations(asIScriptEngine* engine, const ConfigSource& source,
                          std::vector<Declared>& declared, std::vector<Message>& notes,
                          const InterfaceDeadline& deadline);

// `declaration` as the engine writes it, with the names of the parameters
// that `documented` (the same function, as a file writes it) gives them.
std::string WithParameterNames(const std::string& declaration, const std::string& documented);

// Notes in `origins` what the dump `source` registers, by the lines that
// register it.
void NoteDump(const ConfigSource& source, Origins& origins);

// Reads the declaration file `source`, and the files it includes, and
// registers what it declares on `engine`, whose messages land in `said`,
// with the `amendments` of later entries to its own types applied, and
// those it says itself left to the earlier entries that took them.
// Each declaration that does not read or that the engine refuses is
// appended to `refusals` at its position, with why; the others are still
// registered. What was registered is appended to `declared`; warnings go
// to `notes`. Past `deadline` it stops with a refusal where it got to.
void RegisterDeclarations(asIScriptEngine* engine, const ConfigSource& source,
                          std::vector<Message>& said, std::vector<Declared>& declared,
                          Origins& origins, std::vector<Amendment>& amendments,
                          std::vector<Refusal>& refusals, std::vector<Message>& notes,
                          const InterfaceDeadline& deadline);

// What each of the engine's return codes means for a registration, in
// words.
const char* CodeWords(int code);

// Keys of what an engine has registered, by which a declaration's comment
// is found again when the engine's interface is written: a type, a function
// (methods and behaviours too), a global property or a type's property by
// their ids and indexes.
std::string TypeKey(int typeId);
std::string FunctionKey(int functionId);
std::string GlobalKey(int index);
std::string MemberPropertyKey(int typeId, int index);

// How a class's metadata names each flag of a registered type ("value",
// "pod", "nocount", ...): the flag's name without asOBJ_, in lower case.
struct TypeFlag {
  const char* name;
  asDWORD flag;
};
extern const std::vector<TypeFlag> kTypeFlags;

// How a member's metadata names each behaviour that has no syntax of its
// own ("addref", "release", ...).
struct BehaviourName {
  const char* name;
  asEBehaviours behaviour;
};
extern const std::vector<BehaviourName> kBehaviourNames;

// The engine properties by their names in angelscript.h.
struct EngineProperty {
  const char* name;
  asEEngineProp property;
  bool boolean;
};
extern const std::vector<EngineProperty> kEngineProperties;

// Whether an engine property changes how scripts are checked. The others
// only matter to running scripts, and no script runs: they are left as they
// are, as the SDK's dump reader leaves them.
bool AffectsChecking(asEEngineProp property);

// The behaviours, as "RETURN f(PARAMS)", that a type with `flags` is given
// without being declared, because the engine demands them.
std::vector<std::pair<asEBehaviours, std::string>> DemandedBehaviours(asDWORD flags);
