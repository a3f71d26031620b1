// Handing the records over to JavaScript as the plain objects that
// "messages" returns.
#pragma once

#include <napi.h>

#include <string_view>
#include <vector>

#include "Message.h"

// The JavaScript function that builds the objects; made once per environment.
Napi::Function MessageBuilder(Napi::Env env);

// The UTF-16 length of `text` if it is well-formed UTF-8, which V8 decodes
// without repairs; false otherwise.
bool Utf16Length(std::string_view text, size_t& units);

// The function that the JavaScript `source` evaluates to.
Napi::Function CompiledFunction(Napi::Env env, const char* source);

// A new array of { section, row, col, type, message }, in list order.
Napi::Value ToJavaScript(Napi::Env env, Napi::Function builder,
                         const std::vector<Message>& messages);
