// The interface of the SDK's standard add-ons, as a host that uses them
// registers it: what the package's standard interface dump describes.
#pragma once

#include <angelscript.h>

#include <vector>

// One registration of the standard interface, and the add-on it belongs to
// (string, array, dictionary, math, complex, any, ref, weakref, datetime,
// grid, file, filesystem, print). The string utilities come after array,
// which they use.
struct AddOnStep {
  const char* addOn;
  void (*add)(asIScriptEngine* engine);
};

// The registrations in the order they must run.
const std::vector<AddOnStep>& StandardAddOnSteps();

// Registers string with its utilities, array as the default array,
// dictionary, math and complex, any, ref, weakref, datetime, grid, file,
// filesystem and void print(const string &in). A registration that fails
// is reported to the engine's message callback.
void RegisterStandardInterface(asIScriptEngine* engine);
