#ifndef TOLVI_ENGINE_VERSION_H
#define TOLVI_ENGINE_VERSION_H
// What differs between the interfaces of the engine releases the module is
// built against, in one place.
#include <angelscript.h>

// Whether a function is flagged as a virtual property accessor; before
// 2.34.0 there is no flag, and every get_/set_ function is one.
inline bool IsPropertyFlagged(const asIScriptFunction* function) {
#if ANGELSCRIPT_VERSION >= 23400
  return function->IsProperty();
#else
  (void)function;
  return false;
#endif
}

// The type id the string factory returns, with its modifiers in flags.
inline int StringFactoryTypeId(asIScriptEngine* engine, asDWORD* flags) {
#if ANGELSCRIPT_VERSION >= 23800
  return engine->GetStringFactory(flags);
#else
  return engine->GetStringFactoryReturnTypeId(flags);
#endif
}

#endif
