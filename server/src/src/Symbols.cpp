#include "Symbols.h"
#include "EngineVersion.h"

#include "Declarations.h"
#include "InterfaceWriter.h"
#include "Messages.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace {

// The engine answers some questions with a null pointer.
std::string Text(const char* text) { return text ? text : ""; }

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

std::string DeclaredKey(const std::string& kind, const std::string& ns, const std::string& parent,
                        const std::string& name) {
  return kind + '\0' + ns + '\0' + parent + '\0' + name;
}

std::string WithoutSpaces(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

uint64_t PositionKey(const SymbolPosition& at) {
  return (static_cast<uint64_t>(at.section) << 42) | (static_cast<uint64_t>(at.row & 0x1FFFFF) << 21) |
         static_cast<uint64_t>(at.col & 0x1FFFFF);
}

// Turns the packed records into plain objects: object literals built in
// JavaScript cost a fraction of setting each property through Node-API.
const char* const kSymbolBuilderSource = R"((function ({ strings: text, bounds, symbols, bases, uses, accesses }) {
  let strings = text;
  if (typeof text === 'string') {
    strings = [];
    for (let j = 0; j + 1 < bounds.length; j++) strings[j] = text.slice(bounds[j], bounds[j + 1]);
  }
  // A host symbol's id, the same in every check: its kind and what it is,
  // qualified as the engine prints it. A member variable or enum value is
  // named through its type, which may come later in the list.
  const hostId = (i) => {
    const kind = strings[symbols[i]];
    const name = strings[symbols[i + 1]];
    if (kind === 'property' || kind === 'enumValue') return `${kind}:${strings[symbols[symbols[i + 5] * 19 + 3]]}::${name}`;
    if (kind === 'global') return `${kind}:${strings[symbols[i + 2]]}::${name}`;
    return `${kind}:${strings[symbols[i + 3]]}`;
  };
  const list = [];
  for (let i = 0, b = 0; i < symbols.length; i += 19) {
    const declared = (symbols[i + 4] & 1) === 1;
    const section = strings[symbols[i + 7]];
    const symbol = {
      id: declared ? `${section}:${symbols[i + 8]}:${symbols[i + 9]}` : hostId(i),
      kind: strings[symbols[i]],
      name: strings[symbols[i + 1]],
      namespace: strings[symbols[i + 2]],
      declaration: strings[symbols[i + 3]],
      host: !declared,
    };
    if (symbols[i + 5] >= 0) symbol.parent = symbols[i + 5];
    const count = symbols[i + 15];
    if (count) {
      symbol.bases = Array.from(bases.subarray(b, b + count));
      b += count;
    }
    if (symbol.kind === 'enumValue') symbol.value = symbols[i + 6];
    if (symbols[i + 17] >= 0) symbol.getter = symbols[i + 17];
    if (symbols[i + 18] >= 0) symbol.setter = symbols[i + 18];
    if (symbols[i + 4] & 2) symbol.auto = true;
    if (symbols[i + 4] & 24) symbol.access = symbols[i + 4] & 8 ? 'private' : 'protected';
    if (declared) {
      symbol.section = section;
      symbol.row = symbols[i + 8];
      symbol.col = symbols[i + 9];
      symbol.length = symbols[i + 10];
      symbol.extent = { start: { row: symbols[i + 11], col: symbols[i + 12] },
        end: { row: symbols[i + 13], col: symbols[i + 14] } };
    } else if (symbols[i + 4] & 4) {
      symbol.section = section;
      symbol.row = symbols[i + 8];
      symbol.col = symbols[i + 9];
      symbol.length = symbols[i + 10];
      symbol.comment = strings[symbols[i + 16]];
    }
    list.push(symbol);
  }
  // A script's virtual property and its accessors share a place: the
  // accessors' ids say which they are.
  for (const symbol of list) {
    if (symbol.getter !== undefined && !list[symbol.getter].host) list[symbol.getter].id += ':get';
    if (symbol.setter !== undefined && !list[symbol.setter].host) list[symbol.setter].id += ':set';
  }
  const used = [];
  for (let i = 0; i < uses.length; i += 5) {
    used.push({ symbol: uses[i], section: strings[uses[i + 1]], row: uses[i + 2],
      col: uses[i + 3], length: uses[i + 4] });
  }
  const accessed = [];
  for (let i = 0; i < accesses.length; i += 5) {
    accessed.push({ type: accesses[i], section: strings[accesses[i + 1]], row: accesses[i + 2],
      col: accesses[i + 3], length: accesses[i + 4] });
  }
  return { symbols: list, uses: used, memberAccesses: accessed };
}))";

}  // namespace

int SymbolTable::Section(const char* name) {
  auto found = sectionAt.find(name);
  if (found != sectionAt.end()) return found->second;
  int index = -1;
  for (size_t i = 0; i < sections.size() && index < 0; i++)
    if (sections[i] == name) index = static_cast<int>(i);
  if (index < 0) {
    index = static_cast<int>(sections.size());
    sections.emplace_back(name);
  }
  sectionAt[name] = index;
  return index;
}

int SymbolTable::FunctionSymbol(asIScriptFunction* function, const std::string* declaration) {
  auto found = byPointer.find(function);
  if (found != byPointer.end()) return found->second;
  int index = static_cast<int>(symbols.size());
  byPointer[function] = index;
  Symbol symbol;
  symbol.kind = function->GetObjectType() ? "method" : "function";
  symbol.name = Text(function->GetName());
  symbol.nameSpace = Text(function->GetNamespace());
  symbol.declaration = declaration ? *declaration : TidyDefaultArguments(Text(function->GetDeclaration(true, true, true)));
  symbol.function = function;
  symbol.isPrivate = function->IsPrivate();
  symbol.isProtected = function->IsProtected();
  symbols.push_back(std::move(symbol));
  Adopt(index, function->GetObjectType(), !function->GetModule());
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
    symbol.declaration = TidyDefaultArguments(Text(type->GetFuncdefSignature()->GetDeclaration(true, true, true)));
  else if (symbol.kind == "typeParameter")
    symbol.declaration = symbol.name;
  else
    symbol.declaration = Text(engine->GetTypeDeclaration(type->GetTypeId(), true));
  if (symbol.declaration.empty())
    symbol.declaration = symbol.nameSpace.empty() ? symbol.name : symbol.nameSpace + "::" + symbol.name;
  symbol.type = type;
  symbols.push_back(std::move(symbol));
  Adopt(index, type->GetParentType(), !type->GetModule());
  return index;
}

void SymbolTable::Adopt(int index, asITypeInfo* owner, bool host) {
  if (owner) {
    int parent = TypeSymbol(owner);
    symbols[index].parent = parent;
  }
  if (host)
    PlaceMember(symbols[index], owner);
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

int SymbolTable::AccessorSymbol(asIScriptFunction* getter, asIScriptFunction* setter, const std::string& name) {
  asIScriptFunction* some = getter ? getter : setter;
  asITypeInfo* owner = some->GetObjectType();
  int ownerIndex = owner ? TypeSymbol(owner) : -1;
  std::string nameSpace = owner ? symbols[ownerIndex].nameSpace : Text(some->GetNamespace());
  int index = KeyedSymbol(owner ? "a" + std::to_string(ownerIndex) + '\0' + name
                                : std::string("a\0", 2) + nameSpace + "::" + name,
                          owner ? "property" : "global");
  // The accessors' symbols may grow the list: the indexes first.
  int getterIndex = getter ? FunctionSymbol(getter) : -1;
  int setterIndex = setter ? FunctionSymbol(setter) : -1;
  Symbol& symbol = symbols[index];
  if (symbol.name.empty()) {
    symbol.name = name;
    symbol.nameSpace = nameSpace;
    symbol.parent = ownerIndex;
    symbol.isPrivate = some->IsPrivate();
    symbol.isProtected = some->IsProtected();
  }
  if (getterIndex >= 0 && symbol.getter < 0) symbol.getter = getterIndex;
  if (setterIndex >= 0 && symbol.setter < 0) symbol.setter = setterIndex;
  if (symbol.declaration.empty()) {
    asDWORD flags = 0;
    int typeId = 0;
    if (getter)
      typeId = getter->GetReturnTypeId(&flags);
    else
      setter->GetParam(0, &typeId, &flags);
    symbol.declaration = ((flags & asTM_CONST) ? "const " : "") + Text(engine->GetTypeDeclaration(typeId, true));
  }
  for (int accessor : {symbol.getter, symbol.setter})
    if (accessor >= 0) symbols[accessor].property = index;
  // The host's property is placed where its first accessor is declared.
  if (!symbol.declared && !symbol.placed) {
    for (int accessor : {symbol.getter, symbol.setter}) {
      if (accessor < 0 || !symbols[accessor].placed || symbol.placed) continue;
      symbol.placed = true;
      symbol.at = symbols[accessor].at;
      symbol.comment = symbols[accessor].comment;
    }
  }
  return index;
}

void SymbolTable::AccessorOf(asIScriptFunction* function) {
  // With accessors flagged or not, as the engine's mode takes them.
  if (!IsPropertyFlagged(function) && engine->GetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE) >= 3) return;
  const char* name = function->GetName();
  if (!name || (std::strncmp(name, "get_", 4) != 0 && std::strncmp(name, "set_", 4) != 0) || !name[4]) return;
  bool get = name[0] == 'g';
  if (function->GetParamCount() != (get ? 0u : 1u)) return;
  if (get && function->GetReturnTypeId() == asTYPEID_VOID) return;
  AccessorSymbol(get ? function : nullptr, get ? nullptr : function, name + 4);
}

void SymbolTable::SetDeclaration(Symbol& symbol, const asSNameRecord& record) {
  if (record.declaration)
    symbol.declaration = record.declaration;
  else if (symbol.declaration.empty())
    symbol.declaration = Text(engine->GetTypeDeclaration(record.typeId, true));
}

void SymbolTable::Record(const asSNameRecord& record) {
  SymbolPosition at{Section(record.section), record.row, record.col, record.length};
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
      SetDeclaration(symbols[index], record);
      break;
    case asNAME_PROPERTY: {
      int owner = TypeSymbol(record.type);
      index = KeyedSymbol("p" + std::to_string(owner) + '\0' + record.name, "property");
      symbols[index].name = record.name;
      symbols[index].nameSpace = symbols[owner].nameSpace;
      SetDeclaration(symbols[index], record);
      symbols[index].parent = owner;
      if (!record.type->GetModule())
        PlaceMember(symbols[index], record.type);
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
    case asNAME_ACCESSOR:
      index = AccessorSymbol(record.function, record.setter, record.name);
      if (record.isDeclaration) {
        // The accessors the script's property declares are the script's.
        for (int accessor : {symbols[index].getter, symbols[index].setter}) {
          if (accessor < 0) continue;
          symbols[accessor].declared = true;
          symbols[accessor].at = at;
        }
      }
      break;
    case asNAME_MEMBERACCESS: {
      int type = TypeSymbol(record.type);
      symbols[type].wantsMembers = true;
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
  uint64_t key = PositionKey(at);
  auto placed = useAt.emplace(key, uses.size());
  if (placed.second) {
    uses.push_back({at, index});
    return;
  }
  SymbolUse& last = uses[placed.first->second];
  if (last.symbol == index) return;
  if (!IsMemberOfAnother(symbols[last.symbol], symbol)) {
    last.symbol = index;
    return;
  }
  std::vector<size_t>& others = moreUsesAt[key];
  for (size_t other : others)
    if (uses[other].symbol == index) return;
  others.push_back(placed.first->second);
  placed.first->second = uses.size();
  uses.push_back({at, index});
}

bool SymbolTable::IsMemberOfAnother(const Symbol& one, const Symbol& other) {
  return one.parent >= 0 && other.parent >= 0 && one.parent != other.parent &&
         one.kind == other.kind && one.name == other.name;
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
      Place(symbols[index], symbols[typeIndex].name);
    }
    return;
  }
  if (type->GetFuncdefSignature() || (type->GetFlags() & asOBJ_TYPEDEF)) return;
  asITypeInfo* base = type->GetBaseType();
  // TypeSymbol may grow the list: the index first, then the element.
  if (base) {
    int baseIndex = TypeSymbol(base);
    symbols[baseIndex].wantsMembers = true;
    symbols[typeIndex].bases.push_back(baseIndex);
  }
  for (asUINT i = 0; i < type->GetInterfaceCount(); i++) {
    int interfaceIndex = TypeSymbol(type->GetInterface(i));
    symbols[interfaceIndex].wantsMembers = true;
    symbols[typeIndex].bases.push_back(interfaceIndex);
  }
  std::vector<std::string>* known = nullptr;
  if (methodDeclarations && !symbols[typeIndex].declared) {
    known = &(*methodDeclarations)[symbols[typeIndex].declaration];
    if (known->size() != type->GetMethodCount()) known->clear();
  }
  for (asUINT i = 0; i < type->GetMethodCount(); i++) {
    asIScriptFunction* method = type->GetMethodByIndex(i, true);
    if (!method) continue;
    if (known && known->size() > i) {
      FunctionSymbol(method, &(*known)[i]);
    } else {
      int index = FunctionSymbol(method);
      if (known && known->size() == i) known->push_back(symbols[index].declaration);
    }
    AccessorOf(method);
  }
  for (asUINT i = 0; i < type->GetPropertyCount(); i++) {
    const char* name = nullptr;
    int typeId = 0;
    bool isPrivate = false, isProtected = false;
    type->GetProperty(i, &name, &typeId, &isPrivate, &isProtected);
    // An inherited property is its base's.
    bool inherited = false;
    for (asITypeInfo* b = base; b && !inherited; b = b->GetBaseType())
      for (asUINT j = 0; j < b->GetPropertyCount() && !inherited; j++) {
        const char* baseName = nullptr;
        b->GetProperty(j, &baseName);
        inherited = baseName && name && std::strcmp(baseName, name) == 0;
      }
    if (inherited) continue;
    int index = KeyedSymbol("p" + std::to_string(typeIndex) + '\0' + name, "property");
    Symbol& symbol = symbols[index];
    symbol.isPrivate = isPrivate;
    symbol.isProtected = isProtected;
    if (symbol.declaration.empty()) {
      symbol.name = name;
      symbol.nameSpace = symbols[typeIndex].nameSpace;
      symbol.declaration = Text(engine->GetTypeDeclaration(typeId, true));
      symbol.parent = typeIndex;
    }
    if (!type->GetModule()) PlaceMember(symbol, type);
  }
}

void SymbolTable::AddHostSymbols() {
  for (asUINT i = 0; i < engine->GetGlobalFunctionCount(); i++) {
    FunctionSymbol(engine->GetGlobalFunctionByIndex(i));
    AccessorOf(engine->GetGlobalFunctionByIndex(i));
  }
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
    Place(symbols[index], "");
  }
  for (asUINT i = 0; i < engine->GetObjectTypeCount(); i++)
    TypeSymbol(engine->GetObjectTypeByIndex(i));
  for (asUINT i = 0; i < engine->GetEnumCount(); i++) TypeSymbol(engine->GetEnumByIndex(i));
  for (asUINT i = 0; i < engine->GetFuncdefCount(); i++)
    TypeSymbol(engine->GetFuncdefByIndex(i));
  for (asUINT i = 0; i < engine->GetTypedefCount(); i++)
    TypeSymbol(engine->GetTypedefByIndex(i));
}

SymbolTable SymbolTable::ForHost(asIScriptEngine* engine, const std::vector<Declared>& declared) {
  SymbolTable host(engine);
  if (!declared.empty()) {
    host.declarations = std::make_shared<std::unordered_multimap<std::string, const Declared*>>();
    for (const Declared& d : declared)
      host.declarations->emplace(DeclaredKey(d.kind, d.ns, d.parent, d.name), &d);
  }
  host.AddHostSymbols();
  return host;
}

std::string SymbolTable::OwnerName(asITypeInfo* type) const {
  std::string name = Text(engine->GetTypeDeclaration(type->GetTypeId(), true));
  std::string prefix = Text(type->GetNamespace()) + "::";
  return prefix != "::" && name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

void SymbolTable::PlaceMember(Symbol& symbol, asITypeInfo* owner) {
  // The owner's name costs a formatted declaration: only with a file to look in.
  if (declarations) Place(symbol, owner ? OwnerName(owner) : "");
}

void SymbolTable::Place(Symbol& symbol, const std::string& parent) {
  if (!declarations || symbol.declared || symbol.placed) return;
  // The kinds of a declaration file's entries.
  std::string kind = symbol.kind == "global" ? "property" : symbol.kind == "enumValue" ? "enumvalue" :
                     symbol.kind;
  // A member is in its type's namespace.
  const std::string& nameSpace = symbol.parent >= 0 ? symbols[symbol.parent].nameSpace : symbol.nameSpace;
  auto range = declarations->equal_range(DeclaredKey(kind, nameSpace, parent, symbol.name));
  const Declared* found = nullptr;
  // Overloads: the one whose parameters the engine prints the same,
  // spaces aside.
  auto parameters = [](const std::string& declaration) {
    size_t open = declaration.find('(');
    return WithoutSpaces(open == std::string::npos ? "" : declaration.substr(open));
  };
  // What a documentation file says of it goes first.
  // The record of the very function (by its key) goes first, then one with
  // the same parameters; of those, what a documentation file says.
  std::string key = symbol.function != nullptr ? FunctionKey(symbol.function->GetId()) : "";
  auto rank = [&](const Declared* d) {
    return (!key.empty() && d->key == key ? 4 : 0) +
           (parameters(symbol.declaration) == parameters(d->declaration) ? 2 : 0) + (d->documents ? 1 : 0);
  };
  for (auto it = range.first; it != range.second; ++it) {
    if (found == nullptr || rank(it->second) > rank(found)) found = it->second;
  }
  if (found == nullptr) return;
  symbol.placed = true;
  symbol.at = {Section(found->section.c_str()), found->row, found->col, static_cast<int>(symbol.name.size())};
  symbol.comment = found->comment;
  if (found->documents && symbol.function != nullptr)
    symbol.declaration = WithParameterNames(symbol.declaration, found->declaration);
}

void SymbolTable::Reserve(const Sizes& sizes) {
  symbols.reserve(sizes.symbols);
  byPointer.reserve(sizes.symbols);
  byKey.reserve(sizes.keys);
  uses.reserve(sizes.uses);
  useAt.reserve(sizes.uses);
  memberAccesses.reserve(sizes.accesses);
  accessAt.reserve(sizes.accesses);
}

void SymbolTable::Finished() {
  // Members may bring in more types (bases), whose members follow. A host
  // type no member of which is named keeps its members to itself: listing
  // them all would cost every check.
  for (size_t i = 0; i < symbols.size(); i++) {
    Symbol& symbol = symbols[i];
    if (symbol.type && !symbol.membersAdded &&
        (symbol.wantsMembers || symbol.declared || (symbol.type->GetFlags() & asOBJ_ENUM)))
      AddMembers(static_cast<int>(i));
  }
  // A script's funcdef is recorded before its return and parameter types
  // are known: its signature is read once the build has them.
  for (Symbol& symbol : symbols) {
    if (symbol.type && symbol.type->GetModule() && symbol.type->GetFuncdefSignature())
      symbol.declaration = Text(symbol.type->GetFuncdefSignature()->GetDeclaration(true, true, true));
  }
  // Nothing the records point to outlives the build.
  for (Symbol& symbol : symbols) {
    symbol.function = nullptr;
    symbol.type = nullptr;
  }
  byPointer.clear();
}

Napi::Object SymbolTable::Packed(Napi::Env env) const {
  // The texts are the table's own, which outlives this call.
  std::vector<std::string_view> distinct;
  distinct.reserve(symbols.size() * 2);
  std::unordered_map<std::string_view, int32_t> seen;
  seen.reserve(symbols.size() * 2);
  auto intern = [&](std::string_view text) {
    auto placed = seen.emplace(text, static_cast<int32_t>(distinct.size()));
    if (placed.second) distinct.push_back(text);
    return placed.first->second;
  };
  std::vector<int32_t> sectionStrings;
  for (const std::string& section : sections) sectionStrings.push_back(intern(section));

  const size_t kSymbolFields = 19;
  Napi::Int32Array symbolFields = Napi::Int32Array::New(env, symbols.size() * kSymbolFields);
  std::vector<int32_t> bases;
  int32_t* out = symbolFields.Data();
  for (const Symbol& symbol : symbols) {
    *out++ = intern(symbol.kind);
    *out++ = intern(symbol.name);
    *out++ = intern(symbol.nameSpace);
    *out++ = intern(symbol.declaration);
    *out++ = (symbol.declared ? 1 : 0) | (symbol.isAuto ? 2 : 0) | (symbol.placed ? 4 : 0) |
             (symbol.isPrivate ? 8 : 0) | (symbol.isProtected ? 16 : 0);
    *out++ = symbol.parent;
    *out++ = static_cast<int32_t>(symbol.value);
    *out++ = symbol.declared || symbol.placed ? sectionStrings[symbol.at.section] : -1;
    *out++ = symbol.at.row;
    *out++ = symbol.at.col;
    *out++ = symbol.at.length;
    for (int e : symbol.extent) *out++ = e;
    *out++ = static_cast<int32_t>(symbol.bases.size());
    *out++ = symbol.placed ? intern(symbol.comment) : -1;
    *out++ = symbol.getter;
    *out++ = symbol.setter;
    bases.insert(bases.end(), symbol.bases.begin(), symbol.bases.end());
  }
  Napi::Int32Array baseFields = Napi::Int32Array::New(env, bases.size());
  std::copy(bases.begin(), bases.end(), baseFields.Data());

  // A use at its symbol's own declaration is the declaration.
  std::vector<const SymbolUse*> named;
  named.reserve(uses.size());
  for (const SymbolUse& use : uses) {
    const Symbol& symbol = symbols[use.symbol];
    if (symbol.declared && symbol.at.section == use.at.section && symbol.at.row == use.at.row &&
        symbol.at.col == use.at.col)
      continue;
    named.push_back(&use);
  }
  auto names = [&](const std::vector<const SymbolUse*>& list) {
    Napi::Int32Array fields = Napi::Int32Array::New(env, list.size() * 5);
    int32_t* field = fields.Data();
    for (const SymbolUse* use : list) {
      *field++ = use->symbol;
      *field++ = sectionStrings[use->at.section];
      *field++ = use->at.row;
      *field++ = use->at.col;
      *field++ = use->at.length;
    }
    return fields;
  };
  std::vector<const SymbolUse*> accesses;
  accesses.reserve(memberAccesses.size());
  for (const SymbolUse& access : memberAccesses) accesses.push_back(&access);

  // The strings cross as one text with the UTF-16 bounds of each, far
  // cheaper than one array element each; text V8 would have to repair
  // crosses string by string instead.
  Napi::Object packed = Napi::Object::New(env);
  std::string joined;
  std::vector<int32_t> bounds{0};
  bool joinable = true;
  for (std::string_view text : distinct) {
    size_t units = 0;
    if (!Utf16Length(text, units) || bounds.back() + units > INT32_MAX) {
      joinable = false;
      break;
    }
    joined.append(text);
    bounds.push_back(static_cast<int32_t>(bounds.back() + units));
  }
  if (joinable) {
    Napi::Int32Array ends = Napi::Int32Array::New(env, bounds.size());
    std::copy(bounds.begin(), bounds.end(), ends.Data());
    packed.Set("strings", Napi::String::New(env, joined));
    packed.Set("bounds", ends);
  } else {
    Napi::Array strings = Napi::Array::New(env, distinct.size());
    for (size_t i = 0; i < distinct.size(); i++)
      strings.Set(static_cast<uint32_t>(i),
                  Napi::String::New(env, distinct[i].data(), distinct[i].size()));
    packed.Set("strings", strings);
    packed.Set("bounds", Napi::Int32Array::New(env, 0));
  }
  packed.Set("symbols", symbolFields);
  packed.Set("bases", baseFields);
  packed.Set("uses", names(named));
  packed.Set("accesses", names(accesses));
  return packed;
}

Napi::Function SymbolBuilder(Napi::Env env) {
  return CompiledFunction(env, kSymbolBuilderSource);
}
