#include "IncludeResolver.h"

namespace {

// A folder of `includePaths`: "dir/**" (or "**") stands for dir's tree.
IncludeOptions::Folder ReadFolder(const std::string& given) {
  IncludeOptions::Folder folder{given, false};
  if (given == "**" || (given.size() > 2 && given.compare(given.size() - 3, 3, "/**") == 0) ||
      (given.size() > 2 && given.compare(given.size() - 3, 3, "\\**") == 0)) {
    folder.tree = true;
    folder.dir = given.substr(0, given.size() - 2);
  }
  // Made absolute and folded as an included path is; "dir/" folds "dir/.".
  folder.dir = ResolveIncludePath(folder.dir + "/", "");
  while (!folder.dir.empty() && folder.dir.back() == '/') folder.dir.pop_back();
  return folder;
}

}  // namespace

IncludeOptions ReadIncludeOptions(Napi::Object given) {
  Napi::Env env = given.Env();
  IncludeOptions options;
  Napi::Value paths = given.Get("includePaths");
  if (!paths.IsUndefined()) {
    const char* const wrong = "The option 'includePaths' must be an array of strings";
    if (!paths.IsArray()) throw Napi::TypeError::New(env, wrong);
    Napi::Array folders = paths.As<Napi::Array>();
    for (uint32_t i = 0; i < folders.Length(); i++) {
      Napi::Value folder = folders.Get(i);
      if (!folder.IsString()) throw Napi::TypeError::New(env, wrong);
      options.folders.push_back(ReadFolder(folder.As<Napi::String>()));
    }
  }
  Napi::Value extension = given.Get("includeExtension");
  if (!extension.IsUndefined()) {
    if (!extension.IsString())
      throw Napi::TypeError::New(env, "The option 'includeExtension' must be a string");
    options.extension = extension.As<Napi::String>();
    if (!options.extension.empty() && options.extension[0] != '.')
      options.extension.insert(0, ".");
  }
  return options;
}

void IncludeResolver::Init(Napi::Env env, Napi::Object exports) {
  Napi::Function constructor =
      DefineClass(env, "IncludeResolver",
                  {
                      InstanceMethod("resolve", &IncludeResolver::Resolve),
                      InstanceMethod("forget", &IncludeResolver::Forget),
                  });
  // For the package's own tools: not enumerable, so the exports stay
  // { Database } to whoever lists them.
  exports.DefineProperty(
      Napi::PropertyDescriptor::Value("IncludeResolver", constructor, napi_default));
}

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

Napi::Value IncludeResolver::Forget(const Napi::CallbackInfo& info) {
  search.Forget();
  return info.Env().Undefined();
}
