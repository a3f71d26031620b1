// Reading the options objects that the classes' constructors take.
#pragma once

#include <napi.h>

#include <string>
#include <vector>

#include "Includes.h"

// The strings of the option `name` of `given`, none when it is not set; a
// value that is not an array of strings throws a TypeError naming it.
std::vector<std::string> ReadStringsOption(Napi::Object given, const char* name);

// The include options of `given` (`includePaths`, `includeExtension`,
// `includeWithin`), as
// `new Database(options)` and `new IncludeResolver(options)` take them;
// relative folders are taken from the current directory. Values of the
// wrong type throw a TypeError naming the option.
IncludeOptions ReadIncludeOptions(Napi::Object given);
