// Writes the package's standard interface, as a dump and as declarations:
// run by the build, so both always match the engine and the add-ons they
// are built from.
#include <angelscript.h>
#include <scripthelper.h>

#include <cstdio>
#include <fstream>

#include "../src/InterfaceWriter.h"
#include "StandardInterface.h"

static void PrintMessage(const asSMessageInfo* msg, void* errors) {
  if (msg->type == asMSGTYPE_ERROR) ++*static_cast<int*>(errors);
  std::fprintf(stderr, "%s (%d, %d): %s\n", msg->section, msg->row, msg->col,
               msg->message);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DUMP DECLARATIONS\n", argv[0]);
    return 2;
  }
  asIScriptEngine* engine = asCreateScriptEngine();
  int errors = 0;
  engine->SetMessageCallback(asFUNCTION(PrintMessage), &errors, asCALL_CDECL);
  RegisterStandardInterface(engine);
  int written = errors == 0 ? WriteConfigToFile(engine, argv[1]) : -1;
  const char* failed = written < 0 ? argv[1] : nullptr;
  if (failed == nullptr) {
    // The real registrations keep the parameters' names.
    std::ofstream declarations(argv[2], std::ios::binary);
    declarations << WriteDeclarations(engine);
    if (!declarations.flush()) failed = argv[2];
  }
  engine->ShutDownAndRelease();
  if (failed != nullptr) {
    std::fprintf(stderr, "%s: cannot write the standard interface to %s\n",
                 argv[0], failed);
    return 1;
  }
  return 0;
}
