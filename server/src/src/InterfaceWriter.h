// Writing what an engine has registered as one declaration file, which
// configures an engine that checks every script the same way.
#pragma once

#include <angelscript.h>

#include <map>
#include <string>

// `declaration` as the engine writes it, with each default argument as a
// person writes it: the engine spaces out every token ("String :: EMPTY",
// "Vec2 ( )"), which reads "String::EMPTY", "Vec2()".
std::string TidyDefaultArguments(const std::string& declaration);

// `comments` by the keys of Declarations.h: each is written before what it
// belongs to.
std::string WriteDeclarations(asIScriptEngine* engine,
                              const std::map<std::string, std::string>& comments = {});
