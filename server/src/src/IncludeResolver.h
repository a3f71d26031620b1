// The JavaScript class "IncludeResolver": the module's include search for
// the package's tools that follow includes without building (the language
// server's include graph, the command line's placing of failed includes).
#pragma once

#include <napi.h>

#include "Includes.h"

class IncludeResolver : public Napi::ObjectWrap<IncludeResolver> {
 public:
  static void Init(Napi::Env env, Napi::Object exports);

  explicit IncludeResolver(const Napi::CallbackInfo& info);

 private:
  Napi::Value Resolve(const Napi::CallbackInfo& info);
  Napi::Value Forget(const Napi::CallbackInfo& info);
  // Whether an include may name the file: always, unless includes are
  // confined (`includeWithin`).
  Napi::Value Reaches(const Napi::CallbackInfo& info);

  IncludeSearch search;
};
