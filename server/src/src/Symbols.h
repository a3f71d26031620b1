// What the compiler resolved during one build: the symbols it saw (the
// script's, with where they are declared, and the host's), each use of a
// name with the symbol chosen, and the type of each object whose member is
// named. Recorded through the engine's name recorder, kept as plain data.
#pragma once

#include <angelscript.h>
#include <napi.h>

#include "Config.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct SymbolPosition {
  int section = -1;  // in SymbolTable's sections
  int row = 0;
  int col = 0;
  int length = 0;
};

struct Symbol {
  std::string kind;
  std::string name;
  std::string nameSpace;
  // As the engine prints it: a function's declaration, a type's name, a
  // variable's type.
  std::string declaration;
  int parent = -1;  // the type a member belongs to
  std::vector<int> bases;
  bool isAuto = false;
  // A member that only its class (private) or its class and those derived
  // from it (protected) may name.
  bool isPrivate = false, isProtected = false;
  bool declared = false;  // in a script: has `at` and `extent`
  // A host symbol a declaration file declares: `at` is there, with the
  // comment before it.
  bool placed = false;
  std::string comment;
  SymbolPosition at;
  int extent[4] = {0, 0, 0, 0};  // start row, col, end row, col
  long long value = 0;           // an enum value's
  // A virtual property's accessors; an accessor's property (-1: none).
  int getter = -1, setter = -1, property = -1;
  // What the symbol stands for, while the build lasts.
  asIScriptFunction* function = nullptr;
  asITypeInfo* type = nullptr;
  // Whose members are listed: the script's types, the types of objects
  // whose members are named, and their bases.
  bool wantsMembers = false;
  bool membersAdded = false;
};

struct SymbolUse {
  SymbolPosition at;
  int symbol;
};

class SymbolTable : public asINameRecorder {
 public:
  // The host's symbols alone, to start each build's table from: what the
  // host registered stays for the engine's life, and listing it again for
  // every build would cost every build.
  // `declared` are the config's declarations (Database::declared), which
  // place the host symbols they declare.
  static SymbolTable ForHost(asIScriptEngine* engine, const std::vector<Declared>& declared);

  // The declarations of the methods of host types by the type's name, kept
  // across builds: a template's instances (array<T> of each T) are made
  // again by every build, each the same.
  using MethodDeclarations = std::unordered_map<std::string, std::vector<std::string>>;
  void KeepMethodDeclarations(MethodDeclarations* kept) { methodDeclarations = kept; }

  // How many records a table holds, to make room for as many in the next
  // one: a root checked again records about as much, and growing as it goes
  // rehashes and moves every record several times.
  struct Sizes {
    size_t symbols = 0, keys = 0, uses = 0, accesses = 0;
  };
  Sizes Counted() const { return {symbols.size(), byKey.size(), uses.size(), memberAccesses.size()}; }
  void Reserve(const Sizes& sizes);

  void Record(const asSNameRecord& record) override;
  void Finished() override;

  // { strings, symbols, bases, uses, accesses }: the records as numbers
  // (Int32Arrays) indexing their distinct strings, the form that crosses
  // to JavaScript, and to other processes, cheaply.
  Napi::Object Packed(Napi::Env env) const;

 private:
  int Section(const char* name);
  int FunctionSymbol(asIScriptFunction* function, const std::string* declaration = nullptr);
  int TypeSymbol(asITypeInfo* type);
  int KeyedSymbol(const std::string& key, const std::string& kind);
  // The virtual property whose accessors are `getter` and `setter` (either
  // may be null), named `name`: one symbol for the accessors of one type or
  // namespace.
  int AccessorSymbol(asIScriptFunction* getter, asIScriptFunction* setter, const std::string& name);
  // The property of an accessor method or function, if it is one.
  void AccessorOf(asIScriptFunction* function);
  // A variable's type: the record's, else its type id's until declared.
  void SetDeclaration(Symbol& symbol, const asSNameRecord& record);
  void AddMembers(int typeIndex);
  explicit SymbolTable(asIScriptEngine* engine) : engine(engine) {}
  void AddHostSymbols();
  // Gives a host symbol the place of its declaration, if a declaration
  // file has one.
  void Place(Symbol& symbol, const std::string& parent);
  // The same for a member of `owner` (none: a global).
  void PlaceMember(Symbol& symbol, asITypeInfo* owner);
  // Links symbol `index` to the symbol of its `owner`, and places it if
  // the host declared it. The owner's symbol may be made here, so `index`
  // is looked up again rather than held as a reference.
  void Adopt(int index, asITypeInfo* owner, bool host);
  // A type as a declaration file names it in its namespace: "grid<T>".
  std::string OwnerName(asITypeInfo* type) const;
  // Whether two symbols are the members of one name of two types, as a
  // mixin class's code names them in each class it is mixed into.
  static bool IsMemberOfAnother(const Symbol& one, const Symbol& other);

  asIScriptEngine* engine;
  MethodDeclarations* methodDeclarations = nullptr;
  // The declarations by kind, namespace, parent and name.
  std::shared_ptr<std::unordered_multimap<std::string, const Declared*>> declarations;
  std::vector<Symbol> symbols;
  std::vector<SymbolUse> uses;
  std::vector<SymbolUse> memberAccesses;
  std::vector<std::string> sections;
  std::unordered_map<const char*, int> sectionAt;
  std::unordered_map<const void*, int> byPointer;
  std::unordered_map<std::string, int> byKey;
  // A name's position -> its last place in `uses`: the compiler may compile
  // an expression more than once, the last resolution counts; but a mixin
  // class's code is compiled in each class that mixes it in, where a name
  // stands for the member of that name of each of them: the places of the
  // others are kept in `moreUsesAt`.
  std::unordered_map<uint64_t, size_t> useAt;
  std::unordered_map<uint64_t, std::vector<size_t>> moreUsesAt;
  std::unordered_map<uint64_t, size_t> accessAt;
};

// The JavaScript function that turns Packed() into the objects "symbols"
// returns; made once per environment.
Napi::Function SymbolBuilder(Napi::Env env);
