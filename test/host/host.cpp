// A stand-in for an application that embeds the engine: it registers the
// SDK's standard add-ons and a small game interface of its own, then
//   host dump FILE          writes its interface dump, as a host would;
//   host check FILE...      compiles each file as a module of its own, with
//                           the real registrations and initialisers off,
//                           printing one JSON array of diagnostics a line.
#include <angelscript.h>
#include <scriptbuilder.h>
#include <scripthelper.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "StandardInterface.h"
#include "check-files.h"

namespace {

// Plain value type with two floats and no owned resources, so copying its bytes is a full copy and
// dropping it needs no cleanup. The POD registration in RegisterGame depends on that; a member
// that owned memory would break it.
struct Vec2 {
  float x = 0, y = 0;
};

// The engine hands over raw storage in `at`, so the three constructors build in place with
// placement new and allocate nothing.
void Vec2Default(void* at) { new (at) Vec2(); }
void Vec2Init(float x, float y, void* at) { new (at) Vec2{x, y}; }
void Vec2Copy(const Vec2& other, void* at) { new (at) Vec2(other); }
// The object comes last to match asCALL_CDECL_OBJLAST: a script's `a + b` arrives with b as
// `other` and a as `self`. Swapping the parameters would still compile.
Vec2 Vec2Add(const Vec2& other, const Vec2& self) {
  return {self.x + other.x, self.y + other.y};
}
Vec2 Vec2Scale(float by, const Vec2& self) { return {self.x * by, self.y * by}; }
// Compares exactly, with no tolerance, so a vector holding a NaN is unequal even to itself.
bool Vec2Equals(const Vec2& other, const Vec2& self) {
  return self.x == other.x && self.y == other.y;
}
// Returns the object itself rather than a copy, matching the `Vec2 &` in the registered
// declaration.
Vec2& Vec2AddAssign(const Vec2& other, Vec2& self) {
  self.x += other.x;
  self.y += other.y;
  return self;
}

class Entity {
 public:
  void AddRef() { refs++; }
  // The object deletes itself when the count reaches 0: created at 1, AddRef makes 2, and two
  // Release calls end it. Nothing may touch a member after the delete.
  void Release() {
    if (--refs == 0) delete this;
  }
  std::string GetName() const { return name; }
  void SetName(const std::string& value) { name = value; }
  float GetHealth() const { return health; }
  void MoveTo(const Vec2& to) { pos = to; }

  // Public because scripts reach pos and team directly, through offsets taken in RegisterGame.
  Vec2 pos;
  int team = 0;

 private:
  // Starts at 1 to count the reference handed to whoever created the object, so factories return
  // it without calling AddRef.
  int refs = 1;
  std::string name;
  float health = 100;
};

Entity* NewEntity() { return new Entity(); }
Entity* Spawn(const std::string&, const Vec2&) { return new Entity(); }
// A handle passed to a native function carries a reference the callee must give up. The callback
// is not kept, so it is released at once; a script may also pass null.
void Every(float, asIScriptFunction* callback) {
  if (callback != nullptr) callback->Release();
}
void Log(const std::string&, int) {}

// The engine stores addresses of these three variables, not copies, so they have static storage
// and outlive it.
const int maxPlayers = 8;
float gravity = 9.81f;
std::string level = "start";

// Registration calls return a negative code on failure. The macro prints the call's source text
// and carries on with the next one, leaving the exit status alone.
#define CHECK(call) \
  if ((call) < 0) std::fprintf(stderr, "host: failed: %s\n", #call)

// Order matters: a declaration string is parsed when registered, so each type it names must
// already exist. Team and Vec2 therefore precede Entity, and Entity precedes Callback and spawn.
void RegisterGame(asIScriptEngine* engine) {
  // Scripts may take references to locals as &inout.
  CHECK(engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, true));
  // Names registered from here until the reset belong to `game`, so scripts outside it write
  // `game::Vec2`.
  CHECK(engine->SetDefaultNamespace("game"));
  CHECK(engine->RegisterEnum("Team"));
  CHECK(engine->RegisterEnumValue("Team", "Red", 0));
  CHECK(engine->RegisterEnumValue("Team", "Blue", 1));
  CHECK(engine->RegisterTypedef("real", "double"));

  // The all-floats flag tells the engine how the native calling convention passes and returns this
  // struct by value, which opAdd and opMul rely on.
  CHECK(engine->RegisterObjectType("Vec2", sizeof(Vec2),
                                   asOBJ_VALUE | asOBJ_POD | asGetTypeTraits<Vec2>() |
                                       asOBJ_APP_CLASS_ALLFLOATS));
  CHECK(engine->RegisterObjectBehaviour("Vec2", asBEHAVE_CONSTRUCT, "void f()",
                                        asFUNCTION(Vec2Default), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterObjectBehaviour("Vec2", asBEHAVE_CONSTRUCT,
                                        "void f(float x, float y)",
                                        asFUNCTION(Vec2Init), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterObjectBehaviour("Vec2", asBEHAVE_CONSTRUCT,
                                        "void f(const Vec2 &in other)",
                                        asFUNCTION(Vec2Copy), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterObjectProperty("Vec2", "float x", asOFFSET(Vec2, x)));
  CHECK(engine->RegisterObjectProperty("Vec2", "float y", asOFFSET(Vec2, y)));
  CHECK(engine->RegisterObjectMethod("Vec2", "Vec2 opAdd(const Vec2 &in other) const",
                                     asFUNCTION(Vec2Add), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterObjectMethod("Vec2", "Vec2 opMul(float by) const",
                                     asFUNCTION(Vec2Scale), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterObjectMethod("Vec2", "bool opEquals(const Vec2 &in other) const",
                                     asFUNCTION(Vec2Equals), asCALL_CDECL_OBJLAST));
  CHECK(engine->RegisterObjectMethod("Vec2", "Vec2 &opAddAssign(const Vec2 &in other)",
                                     asFUNCTION(Vec2AddAssign), asCALL_CDECL_OBJLAST));

  // Size is 0 because the engine does not allocate reference types itself; instances come from the
  // factory or spawn.
  CHECK(engine->RegisterObjectType("Entity", 0, asOBJ_REF));
  CHECK(engine->RegisterObjectBehaviour("Entity", asBEHAVE_FACTORY, "Entity@ f()",
                                        asFUNCTION(NewEntity), asCALL_CDECL));
  CHECK(engine->RegisterObjectBehaviour("Entity", asBEHAVE_ADDREF, "void f()",
                                        asMETHOD(Entity, AddRef), asCALL_THISCALL));
  CHECK(engine->RegisterObjectBehaviour("Entity", asBEHAVE_RELEASE, "void f()",
                                        asMETHOD(Entity, Release), asCALL_THISCALL));
  // The `property` keyword lets scripts write `e.name` for this getter and the setter below.
  // Health has just a getter, so it is read-only.
  CHECK(engine->RegisterObjectMethod("Entity", "string get_name() const property",
                                     asMETHOD(Entity, GetName), asCALL_THISCALL));
  CHECK(engine->RegisterObjectMethod("Entity", "void set_name(const string &in value) property",
                                     asMETHOD(Entity, SetName), asCALL_THISCALL));
  CHECK(engine->RegisterObjectMethod("Entity", "float get_health() const property",
                                     asMETHOD(Entity, GetHealth), asCALL_THISCALL));
  CHECK(engine->RegisterObjectMethod("Entity", "void moveTo(const Vec2 &in to)",
                                     asMETHOD(Entity, MoveTo), asCALL_THISCALL));
  CHECK(engine->RegisterObjectProperty("Entity", "Vec2 pos", asOFFSET(Entity, pos)));
  // Script enums are 32-bit here, matching the int member; its initial 0 reads as Red.
  CHECK(engine->RegisterObjectProperty("Entity", "Team team", asOFFSET(Entity, team)));

  CHECK(engine->RegisterFuncdef("void Callback(Entity@ who)"));
  CHECK(engine->RegisterInterface("Controller"));
  CHECK(engine->RegisterInterfaceMethod("Controller", "void think(Entity@ self, float dt)"));

  CHECK(engine->RegisterGlobalFunction(
      "Entity@ spawn(const string &in kind, const Vec2 &in at = Vec2())",
      asFUNCTION(Spawn), asCALL_CDECL));
  CHECK(engine->RegisterGlobalFunction("void every(float seconds, Callback@ callback)",
                                       asFUNCTION(Every), asCALL_CDECL));
  CHECK(engine->RegisterGlobalFunction("void log(const string &in text, Team team = Red)",
                                       asFUNCTION(Log), asCALL_CDECL));
  // The cast only satisfies the pointer parameter; `const` in the declaration keeps scripts from
  // writing to it.
  CHECK(engine->RegisterGlobalProperty("const int MAX_PLAYERS",
                                       const_cast<int*>(&maxPlayers)));
  CHECK(engine->RegisterGlobalProperty("float gravity", &gravity));
  // Back to the global namespace, so `level` is reached without the `game::` prefix.
  CHECK(engine->SetDefaultNamespace(""));
  CHECK(engine->RegisterGlobalProperty("const string level", &level));
}

void ReportFailure(const asSMessageInfo* msg, void*) {
  std::fprintf(stderr, "host: %s (%d, %d): %s\n", msg->section, msg->row, msg->col,
               msg->message);
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is read only when it exists.
  if (argc < 3 || (std::strcmp(argv[1], "dump") != 0 && std::strcmp(argv[1], "check") != 0)) {
    std::fprintf(stderr, "usage: host dump FILE | host check FILE...\n");
    return 2;
  }
  asIScriptEngine* engine = asCreateScriptEngine();
  // Set before any registration so that the engine's own explanation of a rejected declaration
  // reaches stderr too.
  engine->SetMessageCallback(asFUNCTION(ReportFailure), nullptr, asCALL_CDECL);
  // Must run before RegisterGame, whose declarations use the `string` type.
  RegisterStandardInterface(engine);
  RegisterGame(engine);
  int status = 0;
  if (std::strcmp(argv[1], "dump") == 0) {
    status = WriteConfigToFile(engine, argv[2]) < 0 ? 1 : 0;
  } else {
    // Skips the program name and mode: `host check a b` has argc 4 and passes 2 files. Status
    // stays 0 here, so diagnostics show in the output, not the exit code.
    check_files::CheckFiles(engine, argv + 2, argc - 2);
  }
  engine->ShutDownAndRelease();
  return status;
}
