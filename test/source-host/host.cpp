// A host whose registration code is written in the styles real hosts use:
// plain calls in a checking macro, a helper that registers a reference type
// by its name, a namespace switch, macros that make the calls, constants for
// names, an #ifdef with both branches, and a loop that registers names from
// a table. `host check FILE...` compiles each file as a module of its own
// with these registrations and prints one JSON array of diagnostics a line.
#include <angelscript.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "../host/check-files.h"
#include "StandardInterface.h"

namespace {

#define CHECK(call) \
  if ((call) < 0) std::fprintf(stderr, "host: failed: %s\n", #call)
#define GLOBAL(decl) CHECK(engine->RegisterGlobalFunction(decl, asFUNCTION(Nothing), asCALL_CDECL))
#define STRINGIFY(name) #name

const char* const kItem = "Item";
static const char kLevelDecl[] = "const string level";

enum Slot { Head = 1, Body, Feet = 8 };

struct Vec3 {
  float x, y, z;
};

class Counted {
 public:
  void AddRef() {}
  void Release() {}
};

void Nothing() {}
void Vec3Init(float, float, float, void* at) { new (at) Vec3{}; }
Counted* Make() { return new Counted(); }
std::string level = "start";
int lives = 3;
int score = 0;

// Registers a counted reference type of the given name, with a factory.
template <class T>
void RegisterRefType(asIScriptEngine* engine, const char* name) {
  CHECK(engine->RegisterObjectType(name, 0, asOBJ_REF));
  CHECK(engine->RegisterObjectBehaviour(name, asBEHAVE_FACTORY, (std::string(name) + "@ f()").c_str(),
                                        asFUNCTION(Make), asCALL_CDECL));
  CHECK(engine->RegisterObjectBehaviour(name, asBEHAVE_ADDREF, "void f()", asMETHOD(T, AddRef),
                                        asCALL_THISCALL));
  CHECK(engine->RegisterObjectBehaviour(name, asBEHAVE_RELEASE, "void f()", asMETHOD(T, Release),
                                        asCALL_THISCALL));
}

void RegisterWorld(asIScriptEngine* engine) {
  CHECK(engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, true));
  CHECK(engine->SetDefaultNamespace("world"));
  CHECK(engine->RegisterEnum("Slot"));
  CHECK(engine->RegisterEnumValue("Slot", "Head", Head));
  CHECK(engine->RegisterEnumValue("Slot", "Body", Body));
  CHECK(engine->RegisterEnumValue("Slot", STRINGIFY(Feet), Feet));

  CHECK(engine->RegisterObjectType("Vec3", sizeof(Vec3),
                                   asOBJ_VALUE | asOBJ_POD | asGetTypeTraits<Vec3>() |
                                       asOBJ_APP_CLASS_ALLFLOATS));
  CHECK(engine->RegisterObjectBehaviour("Vec3", asBEHAVE_CONSTRUCT, "void f(float x, float y, float z)",
                                        asFUNCTION(Vec3Init), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterObjectProperty("Vec3", "float x", asOFFSET(Vec3, x)));
  CHECK(engine->RegisterObjectProperty("Vec3", "float y", asOFFSET(Vec3, y)));
  CHECK(engine->RegisterObjectProperty("Vec3", "float z", asOFFSET(Vec3, z)));

  RegisterRefType<Counted>(engine, "Entity");
  RegisterRefType<Counted>(engine, kItem);
  CHECK(engine->RegisterObjectMethod("Entity", "void equip(Item@ item, Slot slot = Head)",
                                     asFUNCTION(Nothing), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterObjectMethod("Entity", "Vec3 get_position() const property",
                                     asFUNCTION(Nothing), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterFuncdef("void Entity::Visitor(Item@)"));
  CHECK(engine->RegisterObjectMethod("Entity", "void visit(Visitor@ visitor)", asFUNCTION(Nothing),
                                     asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterInterface("Brain"));
  CHECK(engine->RegisterInterfaceMethod("Brain", "void think(Entity@ self)"));
  CHECK(engine->RegisterTypedef("meters", "float"));

  GLOBAL("Entity@ spawn(const string &in kind, const Vec3 &in at = Vec3(0, 0, 0))");
#ifdef WORLD_EDITOR
  GLOBAL("void edit(Entity@ entity)");
#else
  GLOBAL("void play()");
#endif
  CHECK(engine->SetDefaultNamespace(""));
  // Counters, registered from a table.
  const struct {
    const char* decl;
    int* address;
  } counters[] = {{"int lives", &lives}, {"int score", &score}};
  for (const auto& counter : counters) CHECK(engine->RegisterGlobalProperty(counter.decl, counter.address));
  CHECK(engine->RegisterGlobalProperty(kLevelDecl, &level));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "check") != 0) {
    std::fprintf(stderr, "usage: host check FILE...\n");
    return 2;
  }
  asIScriptEngine* engine = asCreateScriptEngine();
  RegisterStandardInterface(engine);
  RegisterWorld(engine);
  check_files::CheckFiles(engine, argv + 2, argc - 2);
  engine->ShutDownAndRelease();
  return 0;
}
