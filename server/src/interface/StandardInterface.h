// The interface of the SDK's standard add-ons, as a host that uses them
// registers it: what the package's standard interface dump describes.
#pragma once

#include <angelscript.h>

// Registers string with its utilities, array as the default array,
// dictionary, math and complex, any, ref, weakref, datetime, grid, file,
// filesystem and void print(const string &in). A registration that fails
// is reported to the engine's message callback.
void RegisterStandardInterface(asIScriptEngine* engine);
