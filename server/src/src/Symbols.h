// What the compiler resolved during one build: the symbols it saw (the
// script's, with where they are declared, and the host's), each use of a
// name with the symbol chosen, and the type of each object whose member is
// named. Recorded through the engine's name recorder, kept as plain data.
#pragma once

#include <angelscript.h>
#include <napi.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct SymbolPosition {
  std::string section;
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
  bool declared = false;  // has `at` and `extent`
  SymbolPosition at;
  int extent[4] = {0, 0, 0, 0};  // start row, col, end row, col
  long long value = 0;           // an enum value's
  // What the symbol stands for, while the build lasts.
  asIScriptFunction* function = nullptr;
  asITypeInfo* type = nullptr;
  bool membersAdded = false;
};

struct SymbolUse {
  SymbolPosition at;
  int symbol;
};

class SymbolTable : public asINameRecorder {
 public:
  explicit SymbolTable(asIScriptEngine* engine) : engine(engine) {}

  void Record(const asSNameRecord& record) override;
  void Finished() override;

  // { symbols, uses, memberAccesses } as plain objects.
  Napi::Value ToJavaScript(Napi::Env env) const;

 private:
  int FunctionSymbol(asIScriptFunction* function);
  int TypeSymbol(asITypeInfo* type);
  int KeyedSymbol(const std::string& key, const std::string& kind);
  void AddMembers(int typeIndex);
  void AddHostSymbols();
  std::string Id(const Symbol& symbol) const;

  asIScriptEngine* engine;
  std::vector<Symbol> symbols;
  std::vector<SymbolUse> uses;
  std::vector<SymbolUse> memberAccesses;
  std::unordered_map<const void*, int> byPointer;
  std::map<std::string, int> byKey;
  // A name's position -> its place in `uses`: the compiler may compile an
  // expression more than once, the last resolution counts.
  std::map<std::string, size_t> useAt;
  std::map<std::string, size_t> accessAt;
};
