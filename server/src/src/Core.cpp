// Module entry: registers the addon from a static initialiser, so the shared
// object needs no napi_register_module_v1 export.
#include "Database.h"
#include "IncludeResolver.h"

static Napi::Object InitAll(Napi::Env env, Napi::Object exports) {
  IncludeResolver::Init(env, exports);
  return Database::Init(env, exports);
}

static napi_value RegisterModule(napi_env env, napi_value exports) {
  try {
    return InitAll(Napi::Env(env), Napi::Object(env, exports));
  } catch (const Napi::Error& error) {
    error.ThrowAsJavaScriptException();
    return nullptr;
  }
}

static napi_module tolviModule = {
    1,                      // nm_version
    0,                      // nm_flags
    "server/src/src/Core",  // nm_filename
    RegisterModule,         // nm_register_func
    "tolvi",                // nm_modname
    nullptr,                // nm_priv
    {nullptr, nullptr, nullptr, nullptr},
};

namespace {
struct ModuleRegistration {
  ModuleRegistration() { napi_module_register(&tolviModule); }
} registration;
}  // namespace
