// The JavaScript class "Database": one AngelScript engine, its module
// "Module" and a script builder, with every diagnostic they report.
#pragma once

#include <angelscript.h>
#include <napi.h>
#include <scriptbuilder.h>

#include <string>
#include <unordered_set>
#include <vector>

struct Message {
  std::string section;
  int row;
  int col;
  unsigned type;
  std::string message;
};

class Database : public Napi::ObjectWrap<Database> {
 public:
  static Napi::Object Init(Napi::Env env, Napi::Object exports);

  explicit Database(const Napi::CallbackInfo& info);
  ~Database() override;

 private:
  Napi::Value Reset(const Napi::CallbackInfo& info);
  Napi::Value LoadScript(const Napi::CallbackInfo& info);
  Napi::Value Build(const Napi::CallbackInfo& info);
  Napi::Value GetMessages(const Napi::CallbackInfo& info);

  void MessageCallback(const asSMessageInfo* msg);
  static int IncludeCallback(const char* include, const char* from,
                             CScriptBuilder* builder, void* database);

  asIScriptEngine* engine;
  CScriptBuilder builder;
  std::vector<Message> messages;
  // Every section name the builder has seen since the module was started,
  // callers' names and included paths alike, failed includes too.
  std::unordered_set<std::string> sectionNames;
};
