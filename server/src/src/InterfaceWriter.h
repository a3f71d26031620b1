// Writing what an engine has registered as one declaration file, which
// configures an engine that checks every script the same way.
#pragma once

#include <angelscript.h>

#include <map>
#include <string>

// `comments` by the keys of Declarations.h: each is written before what it
// belongs to.
std::string WriteDeclarations(asIScriptEngine* engine,
                              const std::map<std::string, std::string>& comments = {});
