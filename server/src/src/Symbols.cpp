#include "Symbols.h"

#include <cstdio>

namespace {

// The engine answers some questions with a null pointer.
std::string Text(const char* text) { return text ? text : ""; }

std::string PositionKey(const SymbolPosition& at) {
  return at.section + '\0' + std::to_string(at.row) + ':' + std::to_string(at.col);
}

const char* TypeKind(asITypeInfo* type) {
  asDWORD flags = type->GetFlags();
  if (flags & asOBJ_ENUM) return "enum";
  if (flags & asOBJ_TYPEDEF) return "typedef";
  if (flags & asOBJ_FUNCDEF) return "funcdef";
  if (flags & asOBJ_TEMPLATE_SUBTYPE) return "typeParameter";
  // A script interface is a script object without a size.
  if ((flags & asOBJ_SCRIPT_OBJECT) && type->GetSize() == 0) return "interface";
  return "class";
}

void AppendJson(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

void AppendField(std::string& out, const char* name, const std::string& value) {
  out += ",\"";
  out += name;
  out += "\":";
  AppendJson(out, value);
}

void AppendField(std::string& out, const char* name, long long value) {
  out += ",\"";
  out += name;
  out += "\":";
  out += std::to_string(value);
}

void AppendPosition(std::string& out, const SymbolPosition& at) {
  AppendField(out, "section", at.section);
  AppendField(out, "row", at.row);
  AppendField(out, "col", at.col);
  AppendField(out, "length", at.length);
}

void AppendUses(std::string& out, const char* name, const std::vector<SymbolUse>& uses,
                const char* target) {
  out += ",\"";
  out += name;
  out += "\":[";
  for (size_t i = 0; i < uses.size(); i++) {
    if (i) out += ',';
    out += "{\"";
    out += target;
    out += "\":" + std::to_string(uses[i].symbol);
    AppendPosition(out, uses[i].at);
    out += '}';
  }
  out += ']';
}

}  // namespace

int SymbolTable::FunctionSymbol(asIScriptFunction* function) {
  auto found = byPointer.find(function);
  if (found != byPointer.end()) return found->second;
  int index = static_cast<int>(symbols.size());
  byPointer[function] = index;
  Symbol symbol;
  symbol.kind = function->GetObjectType() ? "method" : "function";
  symbol.name = Text(function->GetName());
  symbol.nameSpace = Text(function->GetNamespace());
  symbol.declaration = Text(function->GetDeclaration(true, true, true));
  symbol.function = function;
  symbols.push_back(std::move(symbol));
  if (function->GetObjectType()) {
    int parent = TypeSymbol(function->GetObjectType());
    symbols[index].parent = parent;
  }
  return index;
}

int SymbolTable::TypeSymbol(asITypeInfo* type) {
  auto found = byPointer.find(type);
  if (found != byPointer.end()) return found->second;
  int index = static_cast<int>(symbols.size());
  byPointer[type] = index;
  Symbol symbol;
  symbol.kind = TypeKind(type);
  symbol.name = Text(type->GetName());
  symbol.nameSpace = Text(type->GetNamespace());
  if (type->GetFuncdefSignature())
    symbol.declaration = Text(type->GetFuncdefSignature()->GetDeclaration(true, true, true));
  else if (symbol.kind == "typeParameter")
    symbol.declaration = symbol.name;
  else
    symbol.declaration = Text(engine->GetTypeDeclaration(type->GetTypeId(), true));
  if (symbol.declaration.empty())
    symbol.declaration = symbol.nameSpace.empty() ? symbol.name : symbol.nameSpace + "::" + symbol.name;
  symbol.type = type;
  symbols.push_back(std::move(symbol));
  if (type->GetParentType()) {
    int parent = TypeSymbol(type->GetParentType());
    symbols[index].parent = parent;
  }
  return index;
}

int SymbolTable::KeyedSymbol(const std::string& key, const std::string& kind) {
  auto found = byKey.find(key);
  if (found != byKey.end()) return found->second;
  int index = static_cast<int>(symbols.size());
  byKey[key] = index;
  Symbol symbol;
  symbol.kind = kind;
  symbols.push_back(std::move(symbol));
  return index;
}

void SymbolTable::Record(const asSNameRecord& record) {
  SymbolPosition at{record.section, record.row, record.col, record.length};
  int index = -1;
  switch (record.kind) {
    case asNAME_FUNCTION:
      index = FunctionSymbol(record.function);
      break;
    case asNAME_TYPE:
      index = TypeSymbol(record.type);
      break;
    case asNAME_GLOBAL:
      index = KeyedSymbol(std::string("g\0", 2) + record.nameSpace + "::" + record.name, "global");
      symbols[index].name = record.name;
      symbols[index].nameSpace = record.nameSpace;
      symbols[index].declaration = record.declaration;
      break;
    case asNAME_PROPERTY: {
      int owner = TypeSymbol(record.type);
      index = KeyedSymbol("p" + std::to_string(owner) + '\0' + record.name, "property");
      symbols[index].name = record.name;
      symbols[index].nameSpace = symbols[owner].nameSpace;
      symbols[index].declaration = record.declaration;
      symbols[index].parent = owner;
      break;
    }
    case asNAME_LOCAL:
    case asNAME_PARAMETER:
      if (record.isDeclaration) {
        // A variable's memory may be taken by a later one: the newest
        // declaration owns the pointer.
        index = static_cast<int>(symbols.size());
        byPointer[record.variable] = index;
        Symbol symbol;
        symbol.kind = record.kind == asNAME_LOCAL ? "local" : "parameter";
        symbol.name = record.name;
        symbol.declaration = record.declaration;
        symbols.push_back(std::move(symbol));
      } else {
        auto found = byPointer.find(record.variable);
        if (found == byPointer.end()) return;
        index = found->second;
      }
      break;
    case asNAME_ENUMVALUE: {
      int owner = TypeSymbol(record.type);
      index = KeyedSymbol("e" + std::to_string(owner) + '\0' + record.name, "enumValue");
      symbols[index].name = record.name;
      symbols[index].nameSpace = symbols[owner].nameSpace;
      symbols[index].parent = owner;
      break;
    }
    case asNAME_MEMBERACCESS: {
      int type = TypeSymbol(record.type);
      auto placed = accessAt.emplace(PositionKey(at), memberAccesses.size());
      if (placed.second)
        memberAccesses.push_back({at, type});
      else
        memberAccesses[placed.first->second].symbol = type;
      return;
    }
  }
  Symbol& symbol = symbols[index];
  if (record.isDeclaration) {
    symbol.declared = true;
    symbol.at = at;
    symbol.isAuto = record.isAuto;
    symbol.extent[0] = record.startRow;
    symbol.extent[1] = record.startCol;
    symbol.extent[2] = record.endRow;
    symbol.extent[3] = record.endCol;
    return;
  }
  auto placed = useAt.emplace(PositionKey(at), uses.size());
  if (placed.second)
    uses.push_back({at, index});
  else
    uses[placed.first->second].symbol = index;
}

void SymbolTable::AddMembers(int typeIndex) {
  symbols[typeIndex].membersAdded = true;
  asITypeInfo* type = symbols[typeIndex].type;
  if (type->GetFlags() & asOBJ_ENUM) {
    for (asUINT i = 0; i < type->GetEnumValueCount(); i++) {
      int value = 0;
      const char* name = type->GetEnumValueByIndex(i, &value);
      int index = KeyedSymbol("e" + std::to_string(typeIndex) + '\0' + name, "enumValue");
      symbols[index].name = name;
      symbols[index].nameSpace = symbols[typeIndex].nameSpace;
      symbols[index].parent = typeIndex;
      symbols[index].value = value;
    }
    return;
  }
  if (type->GetFuncdefSignature() || (type->GetFlags() & asOBJ_TYPEDEF)) return;
  asITypeInfo* base = type->GetBaseType();
  // TypeSymbol may grow the list: the index first, then the element.
  if (base) {
    int baseIndex = TypeSymbol(base);
    symbols[typeIndex].bases.push_back(baseIndex);
  }
  for (asUINT i = 0; i < type->GetInterfaceCount(); i++) {
    int interfaceIndex = TypeSymbol(type->GetInterface(i));
    symbols[typeIndex].bases.push_back(interfaceIndex);
  }
  for (asUINT i = 0; i < type->GetMethodCount(); i++) {
    asIScriptFunction* method = type->GetMethodByIndex(i, true);
    if (method) FunctionSymbol(method);
  }
  for (asUINT i = 0; i < type->GetPropertyCount(); i++) {
    const char* name = nullptr;
    int typeId = 0;
    type->GetProperty(i, &name, &typeId);
    // An inherited property is its base's.
    bool inherited = false;
    for (asITypeInfo* b = base; b && !inherited; b = b->GetBaseType())
      for (asUINT j = 0; j < b->GetPropertyCount() && !inherited; j++) {
        const char* baseName = nullptr;
        b->GetProperty(j, &baseName);
        inherited = Text(baseName) == Text(name);
      }
    if (inherited) continue;
    int index = KeyedSymbol("p" + std::to_string(typeIndex) + '\0' + name, "property");
    Symbol& symbol = symbols[index];
    if (symbol.declaration.empty()) {
      symbol.name = name;
      symbol.nameSpace = symbols[typeIndex].nameSpace;
      symbol.declaration = Text(engine->GetTypeDeclaration(typeId, true));
      symbol.parent = typeIndex;
    }
  }
}

void SymbolTable::AddHostSymbols() {
  for (asUINT i = 0; i < engine->GetGlobalFunctionCount(); i++)
    FunctionSymbol(engine->GetGlobalFunctionByIndex(i));
  for (asUINT i = 0; i < engine->GetGlobalPropertyCount(); i++) {
    const char* name = nullptr;
    const char* nameSpace = nullptr;
    int typeId = 0;
    bool isConst = false;
    engine->GetGlobalPropertyByIndex(i, &name, &nameSpace, &typeId, &isConst);
    int index = KeyedSymbol(std::string("g\0", 2) + nameSpace + "::" + name, "global");
    symbols[index].name = name;
    symbols[index].nameSpace = nameSpace;
    symbols[index].declaration =
        (isConst ? "const " : "") + Text(engine->GetTypeDeclaration(typeId, true));
  }
  for (asUINT i = 0; i < engine->GetObjectTypeCount(); i++)
    TypeSymbol(engine->GetObjectTypeByIndex(i));
  for (asUINT i = 0; i < engine->GetEnumCount(); i++) TypeSymbol(engine->GetEnumByIndex(i));
  for (asUINT i = 0; i < engine->GetFuncdefCount(); i++)
    TypeSymbol(engine->GetFuncdefByIndex(i));
  for (asUINT i = 0; i < engine->GetTypedefCount(); i++)
    TypeSymbol(engine->GetTypedefByIndex(i));
}

void SymbolTable::Finished() {
  AddHostSymbols();
  // Members may bring in more types (bases), whose members follow.
  for (size_t i = 0; i < symbols.size(); i++) {
    if (symbols[i].type && !symbols[i].membersAdded) AddMembers(static_cast<int>(i));
  }
  // Nothing the records point to outlives the build.
  for (Symbol& symbol : symbols) {
    symbol.function = nullptr;
    symbol.type = nullptr;
  }
  byPointer.clear();
}

std::string SymbolTable::Id(const Symbol& symbol) const {
  if (symbol.declared)
    return symbol.at.section + ':' + std::to_string(symbol.at.row) + ':' +
           std::to_string(symbol.at.col);
  std::string qualified = symbol.declaration;
  if (symbol.kind == "property" || symbol.kind == "enumValue")
    qualified = symbols[symbol.parent].declaration + "::" + symbol.name;
  else if (symbol.kind == "global")
    qualified = symbol.nameSpace + "::" + symbol.name;
  return symbol.kind + ':' + qualified;
}

Napi::Value SymbolTable::ToJavaScript(Napi::Env env) const {
  std::string out = "{\"symbols\":[";
  for (size_t i = 0; i < symbols.size(); i++) {
    const Symbol& symbol = symbols[i];
    if (i) out += ',';
    out += "{\"id\":";
    AppendJson(out, Id(symbol));
    AppendField(out, "kind", symbol.kind);
    AppendField(out, "name", symbol.name);
    AppendField(out, "namespace", symbol.nameSpace);
    AppendField(out, "declaration", symbol.declaration);
    out += std::string(",\"host\":") + (symbol.declared ? "false" : "true");
    if (symbol.parent >= 0) AppendField(out, "parent", symbol.parent);
    if (!symbol.bases.empty()) {
      out += ",\"bases\":[";
      for (size_t b = 0; b < symbol.bases.size(); b++) {
        if (b) out += ',';
        out += std::to_string(symbol.bases[b]);
      }
      out += ']';
    }
    if (symbol.kind == "enumValue") AppendField(out, "value", symbol.value);
    if (symbol.isAuto) out += ",\"auto\":true";
    if (symbol.declared) {
      AppendPosition(out, symbol.at);
      out += ",\"extent\":{\"start\":{\"row\":" + std::to_string(symbol.extent[0]) +
             ",\"col\":" + std::to_string(symbol.extent[1]) +
             "},\"end\":{\"row\":" + std::to_string(symbol.extent[2]) +
             ",\"col\":" + std::to_string(symbol.extent[3]) + "}}";
    }
    out += '}';
  }
  out += ']';
  // A use at its symbol's own declaration is the declaration.
  std::vector<SymbolUse> named;
  for (const SymbolUse& use : uses) {
    const Symbol& symbol = symbols[use.symbol];
    if (symbol.declared && symbol.at.section == use.at.section && symbol.at.row == use.at.row &&
        symbol.at.col == use.at.col)
      continue;
    named.push_back(use);
  }
  AppendUses(out, "uses", named, "symbol");
  AppendUses(out, "memberAccesses", memberAccesses, "type");
  out += '}';
  Napi::Object json = env.Global().Get("JSON").As<Napi::Object>();
  return json.Get("parse").As<Napi::Function>().Call(json, {Napi::String::New(env, out)});
}
