// The JavaScript class "Database": one AngelScript engine, its module
// "Module" and a script builder, with every diagnostic they report.
#pragma once

#include <angelscript.h>
#include <napi.h>
#include <scriptbuilder.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Budget.h"
#include "Config.h"
#include "EngineThread.h"
#include "Includes.h"
#include "Message.h"
#include "Nesting.h"
#include "Symbols.h"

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
  Napi::Value GetSymbols(const Napi::CallbackInfo& info);
  static Napi::Value UnpackSymbols(const Napi::CallbackInfo& info);
  Napi::Value GetDeclarations(const Napi::CallbackInfo& info);
  Napi::Value GetConfigMessages(const Napi::CallbackInfo& info);
  Napi::Value PrintInterface(const Napi::CallbackInfo& info);

  // Runs engine work that nests `nesting` levels deep (or kUnbounded) where
  // it fits (see EngineThread); a C++ failure there becomes a JavaScript
  // error.
  template <typename Work>
  void RunEngine(Napi::Env env, long nesting, Work work);

  // Adds a section, unless one of its name was added since the last reset,
  // the prelude first when it is the module's first.
  void LoadSection(Napi::Env env, const std::string& name, const std::string& code,
                   size_t length);

  // Adds a section whose nesting was checked, or refuses it for its nesting.
  int AddCheckedSection(const std::string& name, const char* code,
                        size_t length, const NestingReport& nesting);

  // An included file as last read, with its nesting counted.
  struct IncludedFile {
    files::Stamp stamp;
    bool trusted = false;  // its stamp will show the next change
    std::string code;
    NestingReport nesting;
  };
  // The file at `path` as it is now: read again only when its stamp
  // changed since the last read; null when it cannot be read (`result`
  // says why).
  const IncludedFile* ReadIncluded(const std::string& path, ReadResult& result);

  void MessageCallback(const asSMessageInfo* msg);
  static int IncludeCallback(const char* include, const char* from,
                             CScriptBuilder* builder, void* database);
  static asIScriptContext* RequestContext(asIScriptEngine* engine,
                                          void* database);
  static void ReturnContext(asIScriptEngine* engine, asIScriptContext* context,
                            void* database);
  void LineCallback(asIScriptContext* context);

  std::shared_ptr<EngineThread> engineThread;
  // The budget of script code its environment's teardown runs, once that
  // has begun.
  std::shared_ptr<TeardownBudget> environmentTeardown;
  asIScriptEngine* engine = nullptr;
  CScriptBuilder builder;
  std::vector<Message> messages;
  // What the last build resolved, when it was asked to record that.
  std::unique_ptr<SymbolTable> symbols;
  // What the host registered, listed once for the object's life.
  std::unique_ptr<SymbolTable> hostSymbols;
  SymbolTable::MethodDeclarations methodDeclarations;
  // What the last recording build held, to make room for as much.
  SymbolTable::Sizes recordedSizes;
  // What the declaration files of the config declared, where, with the
  // comment before each.
  std::vector<Declared> declared;
  // What is worth saying of the config the engine took: warnings and
  // information on its entries.
  std::vector<Message> configMessages;
  // The words defined for #if, kept for the object's life as the builder
  // keeps its own.
  DefinedWords definedWords;
  // Sections refused since the last build, reported again by the next.
  std::vector<Message> refusals;
  // Every section name the builder has seen since the module was started,
  // callers' names and included paths alike, failed includes too.
  std::unordered_set<std::string> sectionNames;
  // Script code the host compiles into each module before its own
  // sections, and whether the module has it yet.
  struct PreludeSection {
    std::string name;
    std::string code;
    size_t length;
  };
  std::vector<PreludeSection> prelude;
  bool preludeLoaded = false;
  // Where includes are looked for; the trees it lists are checked for
  // changes after each reset.
  IncludeSearch includes;
  // The included files read, kept across resets while they stay as they
  // were: roots that share a library read it once. Dropped at a reset once
  // they hold more than kIncludedBytes.
  std::unordered_map<std::string, IncludedFile> includedFiles;
  size_t includedBytes = 0;
  static constexpr size_t kIncludedBytes = size_t(64) << 20;

  ScriptBudget budget;
};
