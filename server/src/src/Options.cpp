#include "Options.h"

std::vector<std::string> ReadStringsOption(Napi::Object given, const char* name) {
  std::vector<std::string> strings;
  Napi::Value value = given.Get(name);
  if (value.IsUndefined()) return strings;
  std::string wrong = std::string("The option '") + name + "' must be an array of strings";
  if (!value.IsArray()) throw Napi::TypeError::New(given.Env(), wrong);
  Napi::Array array = value.As<Napi::Array>();
  for (uint32_t i = 0; i < array.Length(); i++) {
    Napi::Value item = array.Get(i);
    if (!item.IsString()) throw Napi::TypeError::New(given.Env(), wrong);
    strings.push_back(item.As<Napi::String>());
  }
  return strings;
}

IncludeOptions ReadIncludeOptions(Napi::Object given) {
  IncludeOptions options;
  for (const std::string& folder : ReadStringsOption(given, "includePaths"))
    options.folders.push_back(IncludeFolder(folder));
  Napi::Value within = given.Get("includeWithin");
  if (!within.IsUndefined()) {
    options.confined = true;
    for (const std::string& folder : ReadStringsOption(given, "includeWithin"))
      options.within.push_back(IncludeFolder(folder).dir);
  }
  Napi::Value extension = given.Get("includeExtension");
  if (!extension.IsUndefined()) {
    if (!extension.IsString())
      throw Napi::TypeError::New(given.Env(),
                                 "The option 'includeExtension' must be a string");
    options.extension = extension.As<Napi::String>();
    if (!options.extension.empty() && options.extension[0] != '.')
      options.extension.insert(0, ".");
  }
  return options;
}
