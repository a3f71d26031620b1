/*
 * Puts an IncludeSearch behind a JavaScript class through Node-API. Each object owns one search,
 * built from its options, so the folder trees it lists are kept from one resolve to the next until
 * forget has them checked again. Wrong arguments become a JavaScript TypeError before the search
 * is touched.
 */
#include "IncludeResolver.h"

#include "Options.h"

void IncludeResolver::Init(Napi::Env env, Napi::Object exports) {
  Napi::Function constructor =
      DefineClass(env, "IncludeResolver",
                  {
                      InstanceMethod("resolve", &IncludeResolver::Resolve),
                      InstanceMethod("forget", &IncludeResolver::Forget),
                      InstanceMethod("reaches", &IncludeResolver::Reaches),
                  });
  // For the package's own tools: not enumerable, so the exports stay
  // { Database } to whoever lists them.
  exports.DefineProperty(
      Napi::PropertyDescriptor::Value("IncludeResolver", constructor, napi_default));
}

// Without an options object the search stays the default one: resolve then only joins and folds
// paths, and reaches is true for every path.
IncludeResolver::IncludeResolver(const Napi::CallbackInfo& info)
    : Napi::ObjectWrap<IncludeResolver>(info) {
  if (info.Length() > 0 && info[0].IsObject())
    search = IncludeSearch(ReadIncludeOptions(info[0].As<Napi::Object>()));
}

Napi::Value IncludeResolver::Resolve(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2 || !info[0].IsString() || !info[1].IsString())
    throw Napi::TypeError::New(env, "resolve takes the include's name and the including section's name");
  std::string include = info[0].As<Napi::String>();
  std::string from = info[1].As<Napi::String>();
  // Names end at their first NUL, as the builder reads them.
  return Napi::String::New(env, search.Resolve(include.c_str(), from.c_str()));
}

Napi::Value IncludeResolver::Reaches(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 1 || !info[0].IsString())
    throw Napi::TypeError::New(env, "reaches takes a file's path");
  // Cut at the first NUL below, as in Resolve, so both methods judge the same name.
  std::string path = info[0].As<Napi::String>();
  return Napi::Boolean::New(env, search.Reaches(path.c_str()));
}

Napi::Value IncludeResolver::Forget(const Napi::CallbackInfo& info) {
  search.Forget();
  return info.Env().Undefined();
}
