#include "InterfaceWriter.h"
#include "EngineVersion.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "Declarations.h"

namespace {

// The end of the quoted text that begins at `at`.
size_t QuoteEnd(const std::string& text, size_t at) {
  // Returns the position just past the closing quote. A backslash skips the character after it, so
  // an escaped quote does not end the text; unterminated text ends at the end of the string, which
  // the min ensures even after a final backslash.
  size_t end = at + 1;
  for (; end < text.size() && text[end] != text[at]; end++)
    if (text[end] == '\\') end++;
  return std::min(end + 1, text.size());
}

// An expression whose tokens are parted by spaces, written as code is.
std::string TidyExpression(const std::string& expression) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < expression.size();) {
    if (expression[i] == ' ') {
      i++;
      continue;
    }
    // A quoted literal is taken as one token, since a search for the next space would split "a b"
    // in two.
    size_t end = expression[i] == '"' || expression[i] == '\'' ? QuoteEnd(expression, i) : expression.find(' ', i);
    if (end == std::string::npos) end = expression.size();
    tokens.push_back(expression.substr(i, end - i));
    i = end;
  }
  // Whether a token can end an operand: a name, number, literal or closing bracket. An empty
  // token, which stands for "nothing before", cannot.
  auto word = [](const std::string& t) {
    unsigned char c = t.empty() ? ' ' : static_cast<unsigned char>(t.back());
    return std::isalnum(c) || c == '_' || c == '"' || c == '\'' || c == ')' || c == ']';
  };
  std::string out;
  for (size_t i = 0; i < tokens.size(); i++) {
    const std::string& t = tokens[i];
    const std::string last = i > 0 ? tokens[i - 1] : "";
    const std::string beforeLast = i > 1 ? tokens[i - 2] : "";
    // A sign is unary when no operand stands before it. In "a - 1" the token before "-" is "a", so
    // the spaces stay; in "( - 1 )" it is "(", so the result is "(-1)".
    bool unary = (last == "-" || last == "+" || last == "!" || last == "~") && !word(beforeLast);
    // Glued tokens get no space in front. An opening bracket is glued only after an operand: "f (
    // x )" becomes "f(x)", but "a + ( b )" becomes "a + (b)".
    bool glue = i == 0 || last == "(" || last == "[" || last == "::" || last == "." || unary || t == ")" ||
                t == "]" || t == "," || t == "::" || t == "." || ((t == "(" || t == "[") && word(last));
    out += (glue ? "" : " ") + t;
    if (t == ",") out += " ";
  }
  // A ',' was given its space above: none is doubled.
  std::string tidy;
  for (size_t i = 0; i < out.size(); i++)
    if (!(out[i] == ' ' && i > 0 && out[i - 1] == ' ')) tidy += out[i];
  return tidy;
}

}  // namespace

// Copies the declaration and rewrites only what follows each '=' in the parameter list. "void
// f(int a = - 1, int b)" becomes "void f(int a = -1, int b)". Without a '(' it is returned as it
// is.
std::string TidyDefaultArguments(const std::string& declaration) {
  size_t open = declaration.find('(');
  if (open == std::string::npos) return declaration;
  std::string out = declaration.substr(0, open + 1);
  for (size_t i = open + 1; i < declaration.size();) {
    char c = declaration[i];
    if (c == '"' || c == '\'') {
      size_t end = QuoteEnd(declaration, i);
      out += declaration.substr(i, end - i);
      i = end;
    } else if (c == '=') {
      // The default argument runs to the ',' or ')' of the parameters.
      size_t end = i + 1;
      // Counts the brackets opened inside the argument, so the comma in "= g(1, 2)" does not end
      // it.
      int depth = 0;
      for (; end < declaration.size(); end++) {
        char e = declaration[end];
        if (e == '"' || e == '\'') {
          // One less than the end, because the loop's own increment steps past the closing quote.
          end = QuoteEnd(declaration, end) - 1;
        } else if (e == '(' || e == '[' || e == '{') {
          // A closing bracket at depth 0 belongs to the parameter list and ends the argument; a
          // deeper one only lowers the depth.
          depth++;
        } else if ((e == ')' || e == ']' || e == '}') && depth-- == 0) {
          break;
        } else if (e == ',' && depth == 0) {
          break;
        }
      }
      out += "= " + TidyExpression(declaration.substr(i + 1, end - i - 1));
      // `end` is left on the ',' or ')', which the next round of the loop copies.
      i = end;
    } else if (c == ')') {
      // The parameters are over: the rest, such as " const", is copied untouched, so that a '=' or
      // quote there is not taken for a default argument.
      out += declaration.substr(i);
      break;
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

namespace {

// A line of the output and the access mask it is registered under (none
// for the lines that register nothing).
struct Line {
  std::string text;
  bool registers;
  asDWORD access;
};

std::string Declaration(const asIScriptFunction* function) {
  std::string text = TidyDefaultArguments(function->GetDeclaration(false, false, true));
  // The property mark is added here, after the tidied declaration.
  return IsPropertyFlagged(function) ? text + " property" : text;
}

// "RETURN f(PARAMS)" for a behaviour, as DemandedBehaviours gives them.
std::string Signature(const asIScriptFunction* function) {
  std::string text = function->GetDeclaration(false, false, false);
  // Searched with a space before and "(" after, so that the name is not found inside the return
  // type or a longer name. "void Foo(int)" named "Foo" becomes "void f(int)"; text without the
  // name is returned whole.
  std::string name = std::string(" ") + function->GetName() + "(";
  size_t at = text.find(name);
  if (at == std::string::npos) return text;
  return text.substr(0, at) + " f(" + text.substr(at + name.size());
}

// The parameters of a declaration and what follows them (a list pattern).
void SplitParameters(const std::string& text, std::string& params, std::string& tail) {
  // Matches brackets from the first '(', so a nested pair does not end the parameters early. "T@
  // f(int&in) {repeat int}" gives the parameters "int&in" and the tail " {repeat int}".
  size_t open = text.find('(');
  int depth = 0;
  size_t close = open;
  for (; close < text.size(); close++) {
    if (text[close] == '(') depth++;
    if (text[close] == ')' && --depth == 0) break;
  }
  params = text.substr(open + 1, close - open - 1);
  tail = close + 1 < text.size() ? text.substr(close + 1) : "";
}

// Without a template's hidden first parameter, the type.
std::string WithoutFirst(const std::string& params) {
  // Only a comma outside all brackets parts two parameters: "int&in, uint length" gives "uint
  // length", while the comma in "map<A, B> m" is passed over. A single parameter leaves nothing.
  int depth = 0;
  for (size_t i = 0; i < params.size(); i++) {
    char c = params[i];
    if (c == '(' || c == '<' || c == '{') depth++;
    if (c == ')' || c == '>' || c == '}') depth--;
    if (c == ',' && depth == 0) return params.substr(params.find_first_not_of(' ', i + 1));
  }
  return "";
}

// Meant for one Write per object: the lines collect in `order` and `blocks`, which are not
// cleared, so a second call would add them all again.
class Writer {
 public:
  Writer(asIScriptEngine* engine, const std::map<std::string, std::string>& comments)
      : engine(engine), comments(comments) {}

  std::string Write() {
    std::string out = "// The interface as declarations: what the host registers.\n";
    // Read before the engine property below is changed, so that the temporary value cannot be
    // written out as the host's.
    out += EngineProperties();
    // Types in the template form, never as T[].
    asPWORD expand = engine->GetEngineProperty(asEP_EXPAND_DEF_ARRAY_TO_TMPL);
    engine->SetEngineProperty(asEP_EXPAND_DEF_ARRAY_TO_TMPL, true);
    Enums();
    Types();
    Typedefs();
    Funcdefs();
    Functions();
    Properties();
    // Collected while types still print in template form, as it prints type declarations too; it
    // has to stay above the line that restores the host's setting.
    std::string pragmas = Pragmas();
    engine->SetEngineProperty(asEP_EXPAND_DEF_ARRAY_TO_TMPL, expand);

    asDWORD access = 0xFFFFFFFF;
    for (const std::string& ns : order) {
      std::string indent = ns.empty() ? "" : "  ";
      out += "\n";
      if (!ns.empty()) out += "namespace " + ns + " {\n";
      for (const Line& line : blocks[ns]) {
        if (line.registers && line.access != access) {
          char mask[32];
          std::snprintf(mask, sizeof mask, "#pragma access %x\n", line.access);
          out += mask;
          access = line.access;
        }
        out += indent + line.text + "\n";
      }
      if (!ns.empty()) out += "}\n";
    }
    // Puts the full mask back, so that the last narrowed one does not hold for whatever follows
    // this text.
    if (access != 0xFFFFFFFF) out += "#pragma access ffffffff\n";
    return out + pragmas;
  }

 private:
  void Add(const char* ns, const std::string& text, bool registers = false, asDWORD access = 0,
           const std::string& key = "") {
    std::string name = ns == nullptr ? "" : ns;
    if (blocks.find(name) == blocks.end()) order.push_back(name);
    auto comment = comments.find(key);
    if (!key.empty() && comment != comments.end()) {
      // As many // lines as the comment has, indented as the line it is for.
      std::string indent = text.substr(0, text.find_first_not_of(' '));
      size_t start = 0;
      const std::string& said = comment->second;
      // With "<=" an empty line still counts: "a\n\nb" gives "// a", "//" and "// b", and an empty
      // comment gives a single "//".
      while (start <= said.size()) {
        size_t end = said.find('\n', start);
        if (end == std::string::npos) end = said.size();
        std::string line = said.substr(start, end - start);
        blocks[name].push_back({indent + "//" + (line.empty() ? "" : " " + line), false, 0});
        start = end + 1;
      }
    }
    blocks[name].push_back({text, registers, access});
  }

  // The properties that differ from a fresh engine's, except those that
  // only matter to running scripts.
  std::string EngineProperties() {
    // A second engine supplies the defaults to compare with. If it cannot be created, every
    // property that affects checking is written.
    asIScriptEngine* fresh = asCreateScriptEngine();
    std::string out;
    for (const EngineProperty& property : kEngineProperties) {
      if (!AffectsChecking(property.property)) continue;
      asPWORD value = engine->GetEngineProperty(property.property);
      if (fresh != nullptr && value == fresh->GetEngineProperty(property.property)) continue;
      // A boolean property holding something other than 0 or 1 is shown as its number, so the
      // value is not lost.
      std::string shown = property.boolean && value <= 1 ? (value ? "true" : "false")
                                                          : std::to_string(value);
      out += std::string("#pragma engine ") + property.name + " " + shown + "\n";
    }
    if (fresh != nullptr) fresh->ShutDownAndRelease();
    return out;
  }

  // Each enum takes one line with every value spelled out, as in "enum E { A = 0, B = 5 }", so
  // nothing depends on how values would be counted up.
  void Enums() {
    for (asUINT n = 0; n < engine->GetEnumCount(); n++) {
      asITypeInfo* type = engine->GetEnumByIndex(n);
      std::string text = std::string("enum ") + type->GetName() + " {";
      for (asUINT v = 0; v < type->GetEnumValueCount(); v++) {
        int value = 0;
        const char* name = type->GetEnumValueByIndex(v, &value);
        text += std::string(v == 0 ? " " : ", ") + name + " = " + std::to_string(value);
      }
      Add(type->GetNamespace(), text + " }", true, type->GetAccessMask(), TypeKey(type->GetTypeId()));
    }
  }

  void Types() {
    for (asUINT n = 0; n < engine->GetObjectTypeCount(); n++) {
      asITypeInfo* type = engine->GetObjectTypeByIndex(n);
      const char* ns = type->GetNamespace();
      // Among the types a host registers, the ones with this flag are interfaces; the others go to
      // Class.
      if (type->GetFlags() & asOBJ_SCRIPT_OBJECT) {
        Add(ns, std::string("interface ") + type->GetName() + " {", true, type->GetAccessMask(),
            TypeKey(type->GetTypeId()));
        for (asUINT m = 0; m < type->GetMethodCount(); m++) {
          asIScriptFunction* method = type->GetMethodByIndex(m);
          // Each method carries its own mask, which may differ from the mask of the interface
          // around it.
          Add(ns, "  " + Declaration(method) + ";", true, method->GetAccessMask(), FunctionKey(method->GetId()));
        }
        Add(ns, "}");
        continue;
      }
      Class(type);
    }
  }

  // Writes one type as a class block: metadata and header, its own funcdefs, then factories or
  // constructors, other behaviours, methods and properties. What the flags already imply is left
  // out, so the text holds only what has to be said.
  void Class(asITypeInfo* type) {
    const char* ns = type->GetNamespace();
    // Keeps the flags a host can register with and drops the bits the engine sets for itself.
    asDWORD flags = type->GetFlags() & asOBJ_MASK_VALID_FLAGS;
    std::string metadata;
    for (const TypeFlag& flag : kTypeFlags) {
      // A class is a reference type unless it says otherwise; its
      // subtypes make it a template.
      if (flag.flag == asOBJ_REF || flag.flag == asOBJ_TEMPLATE || !(flags & flag.flag)) continue;
      metadata += (metadata.empty() ? "[" : ", ") + std::string(flag.name);
    }
    if (!metadata.empty()) metadata += "] ";
    std::string name = type->GetName();
    std::string header = name;
    bool isTemplate = false;
    if (type->GetSubTypeCount() > 0) {
      header += "<";
      for (asUINT s = 0; s < type->GetSubTypeCount(); s++)
        header += std::string(s == 0 ? "" : ", ") + engine->GetTypeDeclaration(type->GetSubTypeId(s), true);
      header += ">";
      // Having subtypes is not enough: without the template flag the constructors have no hidden
      // type parameter to remove.
      isTemplate = (flags & asOBJ_TEMPLATE) != 0;
    }
    Add(ns, metadata + "class " + header + " {", true, type->GetAccessMask(), TypeKey(type->GetTypeId()));
    auto member = [&](const std::string& text, asDWORD access, const std::string& key) {
      Add(ns, "  " + text + ";", true, access, key);
    };

    for (asUINT n = 0; n < engine->GetFuncdefCount(); n++) {
      asITypeInfo* funcdef = engine->GetFuncdefByIndex(n);
      // Funcdefs that belong to this type are written inside its block; Funcdefs() skips them for
      // that reason.
      if (funcdef->GetParentType() != type) continue;
      member("funcdef " + TidyDefaultArguments(funcdef->GetFuncdefSignature()->GetDeclaration(false, false, true)),
             funcdef->GetAccessMask(), TypeKey(funcdef->GetTypeId()));
    }
    // Writes a factory or constructor under the type's name without its return type. For a
    // template "array", a factory with "(int&in, uint length)" becomes "array(uint length)". A
    // list pattern after the parameters is kept as the tail.
    auto constructor = [&](asIScriptFunction* function) {
      std::string params;
      std::string tail;
      SplitParameters(TidyDefaultArguments(function->GetDeclaration(false, false, true)), params, tail);
      if (isTemplate) params = WithoutFirst(params);
      member(name + "(" + params + ")" + tail, function->GetAccessMask(), FunctionKey(function->GetId()));
    };
    // Decides where constructors come from: a reference type has factories, a value type has
    // construct behaviours, which are gathered in the loop below and written after it.
    bool value = (flags & asOBJ_VALUE) != 0;
    if (!value) {
      for (asUINT f = 0; f < type->GetFactoryCount(); f++) constructor(type->GetFactoryByIndex(f));
    }
    std::vector<std::pair<asEBehaviours, std::string>> demanded = DemandedBehaviours(flags);
    std::vector<asIScriptFunction*> constructors;
    for (asUINT b = 0; b < type->GetBehaviourCount(); b++) {
      asEBehaviours behaviour;
      asIScriptFunction* function = type->GetBehaviourByIndex(b, &behaviour);
      if (behaviour == asBEHAVE_CONSTRUCT) {
        if (value) constructors.push_back(function);
        continue;
      }
      if (behaviour == asBEHAVE_LIST_CONSTRUCT || behaviour == asBEHAVE_LIST_FACTORY) {
        constructor(function);
        continue;
      }
      // Only the host's code can check a template's instances.
      if (behaviour == asBEHAVE_TEMPLATE_CALLBACK) continue;
      // A destructor is always "void f()", written "~NAME()".
      std::string signature = behaviour == asBEHAVE_DESTRUCT ? "void f()" : Signature(function);
      bool given = false;
      // Both the behaviour and its signature must match to be left out. One with another signature
      // than the flags demand is still written.
      for (const auto& demand : demanded) given |= demand.first == behaviour && demand.second == signature;
      if (given) continue;
      if (behaviour == asBEHAVE_DESTRUCT) {
        member("~" + name + "()", function->GetAccessMask(), FunctionKey(function->GetId()));
        continue;
      }
      // A behaviour with no entry in the table of names is not written.
      for (const BehaviourName& known : kBehaviourNames)
        if (known.behaviour == behaviour)
          member("[" + std::string(known.name) + "] " + signature, function->GetAccessMask(),
                 FunctionKey(function->GetId()));
    }
    // A value type that needs a constructor is given a default one.
    bool defaulted = value && !(flags & asOBJ_POD) && constructors.size() == 1 &&
                     Signature(constructors[0]) == (isTemplate ? "void f(int&in)" : "void f()");
    if (!defaulted)
      for (asIScriptFunction* function : constructors) constructor(function);

    for (asUINT m = 0; m < type->GetMethodCount(); m++) {
      asIScriptFunction* method = type->GetMethodByIndex(m);
      member(Declaration(method), method->GetAccessMask(), FunctionKey(method->GetId()));
    }
    for (asUINT p = 0; p < type->GetPropertyCount(); p++) {
      asDWORD access = 0;
      int compositeOffset = 0;
      bool indirect = false;
      // Only the access mask and the two layout details are asked for; type and name come from
      // GetPropertyDeclaration.
      type->GetProperty(p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &access,
                        &compositeOffset, &indirect);
      std::string prefix = compositeOffset != 0 ? (indirect ? "[composite, indirect] " : "[composite] ")
                                                : (indirect ? "[indirect] " : "");
      member(prefix + type->GetPropertyDeclaration(p, true), access,
             MemberPropertyKey(type->GetTypeId(), static_cast<int>(p)));
    }
    Add(ns, "}");
  }

  // Gives lines such as "typedef int id;": the aliased type first, then the new name.
  void Typedefs() {
    for (asUINT n = 0; n < engine->GetTypedefCount(); n++) {
      asITypeInfo* type = engine->GetTypedefByIndex(n);
      Add(type->GetNamespace(),
          std::string("typedef ") + engine->GetTypeDeclaration(type->GetTypedefTypeId(), true) + " " +
              type->GetName() + ";",
          true, type->GetAccessMask(), TypeKey(type->GetTypeId()));
    }
  }

  void Funcdefs() {
    for (asUINT n = 0; n < engine->GetFuncdefCount(); n++) {
      asITypeInfo* funcdef = engine->GetFuncdefByIndex(n);
      // A funcdef with a parent type was already written inside that class.
      if (funcdef->GetParentType() != nullptr) continue;
      Add(funcdef->GetNamespace(),
          "funcdef " + TidyDefaultArguments(funcdef->GetFuncdefSignature()->GetDeclaration(false, false, true)) + ";",
          true, funcdef->GetAccessMask(), TypeKey(funcdef->GetTypeId()));
    }
  }

  void Functions() {
    for (asUINT n = 0; n < engine->GetGlobalFunctionCount(); n++) {
      asIScriptFunction* function = engine->GetGlobalFunctionByIndex(n);
      Add(function->GetNamespace(), Declaration(function) + ";", true, function->GetAccessMask(),
          FunctionKey(function->GetId()));
    }
  }

  void Properties() {
    for (asUINT n = 0; n < engine->GetGlobalPropertyCount(); n++) {
      const char* name = nullptr;
      const char* ns = nullptr;
      int typeId = 0;
      bool isConst = false;
      asDWORD access = 0;
      engine->GetGlobalPropertyByIndex(n, &name, &ns, &typeId, &isConst, nullptr, nullptr, &access);
      // The comment key is built from the property's index in the engine's list, so it must be the
      // same `n` that was used to read the property.
      Add(ns, std::string(isConst ? "const " : "") + engine->GetTypeDeclaration(typeId, true) + " " +
                  name + ";",
          true, access, GlobalKey(static_cast<int>(n)));
    }
  }

  std::string Pragmas() {
    std::string out;
    asDWORD flags = 0;
    int typeId = StringFactoryTypeId(engine, &flags);
    // 0 is the type id of void and negative numbers are error codes, so only a positive id names a
    // string type.
    if (typeId > 0)
      out += std::string("#pragma stringfactory ") + ((flags & asTM_CONST) ? "const " : "") +
             engine->GetTypeDeclaration(typeId, true) + ((flags & asTM_INOUTREF) ? "&" : "") + "\n";
    // `typeId` is reused, but `flags` belongs to the string factory alone. asTM_INOUTREF above is
    // the in and out bits together, so a reference of either kind prints "&".
    typeId = engine->GetDefaultArrayTypeId();
    if (typeId > 0)
      out += std::string("#pragma defaultarray ") + engine->GetTypeDeclaration(typeId, true) + "\n";
    return out.empty() ? out : "\n" + out;
  }

  asIScriptEngine* engine;
  // A reference, not a copy: the caller's map has to outlive the Writer, as it does within
  // WriteDeclarations.
  const std::map<std::string, std::string>& comments;
  // Namespaces in the order they were first used, which `blocks` cannot tell because a map sorts
  // by name.
  std::vector<std::string> order;
  std::map<std::string, std::vector<Line>> blocks;
};

}  // namespace

std::string WriteDeclarations(asIScriptEngine* engine, const std::map<std::string, std::string>& comments) {
  return Writer(engine, comments).Write();
}
