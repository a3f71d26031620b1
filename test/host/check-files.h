// What the test hosts share: compiling each file as a module of its own on
// an engine the host has registered its interface on, printing one JSON
// array of the engine's diagnostics a line.
#pragma once

#include <angelscript.h>
#include <scriptbuilder.h>

#include <cstdio>
#include <string>

namespace check_files {

inline std::string Json(const char* text) {
  std::string out = "\"";
  for (const char* c = text; *c != '\0'; c++) {
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += *c;
    } else if (static_cast<unsigned char>(*c) < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", *c);
      out += escape;
    } else {
      out += *c;
    }
  }
  return out + "\"";
}

inline void PrintMessage(const asSMessageInfo* msg, void* first) {
  bool& isFirst = *static_cast<bool*>(first);
  std::printf("%s{\"section\":%s,\"row\":%d,\"col\":%d,\"type\":%d,\"message\":%s}", isFirst ? "" : ",",
              Json(msg->section).c_str(), msg->row, msg->col, static_cast<int>(msg->type),
              Json(msg->message).c_str());
  isFirst = false;
}

// Compiles each of `files` with the real initialisers off.
inline void CheckFiles(asIScriptEngine* engine, char** files, int count) {
  engine->SetEngineProperty(asEP_INIT_GLOBAL_VARS_AFTER_BUILD, false);
  bool first = true;
  engine->SetMessageCallback(asFUNCTION(PrintMessage), &first, asCALL_CDECL);
  for (int i = 0; i < count; i++) {
    CScriptBuilder builder;
    first = true;
    std::printf("[");
    builder.StartNewModule(engine, "Module");
    builder.AddSectionFromFile(files[i]);
    builder.BuildModule();
    std::printf("]\n");
    engine->DiscardModule("Module");
  }
}

}  // namespace check_files
