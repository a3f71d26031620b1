// Configuring an engine from a host's interface dump (the text that the
// SDK's WriteConfigToFile writes), so that scripts are checked against the
// host's types, functions and properties. Everything registered is a
// placeholder: none of it may run, so the engine is left with the
// initialisation of global variables off.
#pragma once

#include <angelscript.h>

#include <string>

// Registers the interface in `dump` on a fresh `engine`, whose message
// callback it replaces. Returns "" on success, else why the dump was
// refused, naming its line. The engine is of no use after a refusal.
std::string ConfigureEngine(asIScriptEngine* engine, const std::string& dump);
