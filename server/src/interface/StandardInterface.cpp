/*
 * Keeps the add-on registrations in one ordered table, which a caller can run whole on an engine
 * or walk step by step to see what each adds. Both ways follow the same order, so they register
 * the same interface.
 */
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
  // Written by length, so a NUL inside the text does not end it; no line break is added.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void RegisterPrint(asIScriptEngine* engine) {
  // The declaration names string, so that type must be registered first.
  engine->RegisterGlobalFunction("void print(const string &in)",
                                 asFUNCTION(Print), asCALL_CDECL);
}

}  // namespace

// An add-on's name can stand twice, as "string" does around "array": callers that group by add-on
// must merge its steps.
const std::vector<AddOnStep>& StandardAddOnSteps() {
  // Each add-on uses the ones before it: the string utilities and the
  // dictionary return arrays, the filesystem returns datetimes.
  static const std::vector<AddOnStep> steps = {
      {"string", RegisterStdString},
      {"array", [](asIScriptEngine* engine) { RegisterScriptArray(engine, true); }},
      {"string", RegisterStdStringUtils},
      {"dictionary", RegisterScriptDictionary},
      {"math", RegisterScriptMath},
      {"complex", RegisterScriptMathComplex},
      {"any", RegisterScriptAny},
      {"ref", RegisterScriptHandle},
      {"weakref", RegisterScriptWeakRef},
      {"datetime", RegisterScriptDateTime},
      {"grid", RegisterScriptGrid},
      {"file", RegisterScriptFile},
      {"filesystem", RegisterScriptFileSystem},
      {"print", RegisterPrint},
  };
  // Built on the first call and kept for the process, so the reference stays valid.
  return steps;
}

void RegisterStandardInterface(asIScriptEngine* engine) {
  // A step returns nothing, so one that fails does not stop those after it.
  for (const AddOnStep& step : StandardAddOnSteps()) step.add(engine);
}
