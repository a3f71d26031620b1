// The JavaScript class "IncludeResolver": the module's include search for
// the package's tools that follow includes without building (the language
// server's include graph, the command line's placing of failed includes).
#pragma once

#include <napi.h>

#include "Includes.h"

// The include options of `given` (`includePaths`, `includeExtension`), as
// `new Database(options)` and `new IncludeResolver(options)` take them;
// relative folders are taken from the current directory. Values of the
// wrong type throw a TypeError naming the option.
IncludeOptions ReadIncludeOptions(Napi::Object given);

class IncludeResolver : public Napi::ObjectWrap<IncludeResolver> {
 public:
  static void Init(Napi::Env env, Napi::Object exports);

  explicit IncludeResolver(const Napi::CallbackInfo& info);

 private:
  Napi::Value Resolve(const Napi::CallbackInfo& info);
  Napi::Value Forget(const Napi::CallbackInfo& info);

  IncludeSearch search;
};
