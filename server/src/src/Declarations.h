// Declaration files: a host's interface written as AngelScript declarations
// (functions, properties, namespaces, enums, typedefs, funcdefs, interfaces
// and classes, with #pragma for engine properties and #include), each
// turned into the engine's registration call for it.
#pragma once

#include <angelscript.h>

#include <string>
#include <vector>

#include "Config.h"
#include "Message.h"

// Reads the declaration file `source`, and the files it includes, and
// registers what it declares on `engine`, whose messages land in `said`.
// A declaration the engine refuses is reported at its position, with what
// the engine said. What was registered is appended to `declared`.
Refusal RegisterDeclarations(asIScriptEngine* engine, const ConfigSource& source,
                             std::vector<Message>& said,
                             std::vector<Declared>& declared,
                             const InterfaceDeadline& deadline);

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
