// Writing what an engine has registered as one declaration file, which
// configures an engine that checks every script the same way.
#pragma once

#include <angelscript.h>

#include <string>

std::string WriteDeclarations(asIScriptEngine* engine);
