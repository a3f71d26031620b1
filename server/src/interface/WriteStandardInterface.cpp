// Writes the package's standard interface dump: run by the build, so the
// dump always matches the engine and the add-ons it is built from.
#include <angelscript.h>
#include <scripthelper.h>

#include <cstdio>

#include "StandardInterface.h"

static void PrintMessage(const asSMessageInfo* msg, void* errors) {
  if (msg->type == asMSGTYPE_ERROR) ++*static_cast<int*>(errors);
  std::fprintf(stderr, "%s (%d, %d): %s\n", msg->section, msg->row, msg->col,
               msg->message);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  asIScriptEngine* engine = asCreateScriptEngine();
  int errors = 0;
  engine->SetMessageCallback(asFUNCTION(PrintMessage), &errors, asCALL_CDECL);
  RegisterStandardInterface(engine);
  int written = errors == 0 ? WriteConfigToFile(engine, argv[1]) : -1;
  engine->ShutDownAndRelease();
  if (written < 0) {
    std::fprintf(stderr, "%s: cannot write the standard interface to %s\n",
                 argv[0], argv[1]);
    return 1;
  }
  return 0;
}
