#include "StandardInterface.h"

#include <datetime/datetime.h>
#include <scriptany/scriptany.h>
#include <scriptarray/scriptarray.h>
#include <scriptdictionary/scriptdictionary.h>
#include <scriptfile/scriptfile.h>
#include <scriptfile/scriptfilesystem.h>
#include <scriptgrid/scriptgrid.h>
#include <scripthandle/scripthandle.h>
#include <scriptmath/scriptmath.h>
#include <scriptmath/scriptmathcomplex.h>
#include <scriptstdstring/scriptstdstring.h>
#include <weakref/weakref.h>

#include <cstdio>
#include <string>

namespace {

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

void RegisterStandardInterface(asIScriptEngine* engine) {
  // Each add-on uses the ones before it: the string utilities and the
  // dictionary return arrays, the filesystem returns datetimes.
  RegisterStdString(engine);
  RegisterScriptArray(engine, true);
  RegisterStdStringUtils(engine);
  RegisterScriptDictionary(engine);
  RegisterScriptMath(engine);
  RegisterScriptMathComplex(engine);
  RegisterScriptAny(engine);
  RegisterScriptHandle(engine);
  RegisterScriptWeakRef(engine);
  RegisterScriptDateTime(engine);
  RegisterScriptGrid(engine);
  RegisterScriptFile(engine);
  RegisterScriptFileSystem(engine);
  engine->RegisterGlobalFunction("void print(const string &in)",
                                 asFUNCTION(Print), asCALL_CDECL);
}
