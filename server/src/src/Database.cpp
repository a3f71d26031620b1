#include "Database.h"

#include <cstring>
#include <map>
#include <mutex>

#include "Config.h"
#include "Includes.h"
#include "InterfaceWriter.h"
#include "Messages.h"
#include "Options.h"

namespace {

const char* const kModuleName = "Module";

// What an environment keeps of this addon, released with the environment.
struct AddonData {
  Napi::FunctionReference constructor;
  Napi::FunctionReference messageBuilder;
  Napi::FunctionReference symbolBuilder;
  std::shared_ptr<EngineThread> engineThread;
  // One budget for every engine the environment's teardown shuts down,
  // begun by a cleanup hook, which runs before the objects' finalisers.
  std::shared_ptr<TeardownBudget> teardown = std::make_shared<TeardownBudget>();

  // The engine keeps data for each thread that used it; a worker thread's
  // would outlive the thread.
  ~AddonData() { asThreadCleanup(); }
};

// What `new Database(options)` was given. Anything but an object as the
// first argument is ignored, as it always was.
struct Options {
  bool configured = false;
  std::vector<ConfigSource> config;
  std::vector<std::string> defines;
  IncludeOptions includes;
  std::vector<std::pair<std::string, std::string>> prelude;  // name, code
};

// A section's code: bytes are a file's own and are taken whole, as an
// included file is; text ends at its first NUL, as the builder reads it.
// False for a value of another type.
bool ReadCode(Napi::Value value, std::string& code, size_t& length) {
  if (value.IsTypedArray() &&
      value.As<Napi::TypedArray>().TypedArrayType() == napi_uint8_array) {
    Napi::Uint8Array bytes = value.As<Napi::Uint8Array>();
    code.assign(reinterpret_cast<const char*>(bytes.Data()), bytes.ByteLength());
    length = code.size();
    return true;
  }
  if (!value.IsString()) return false;
  code = value.As<Napi::String>();
  length = std::strlen(code.c_str());
  return true;
}

// `prelude` is a list of sections, { name, code }, as loadScript takes them.
std::vector<std::pair<std::string, std::string>> ReadPrelude(Napi::Env env, Napi::Value prelude) {
  const char* const wrong =
      "The option 'prelude' must be an array of { name, code }: code a string or a Uint8Array";
  std::vector<std::pair<std::string, std::string>> sections;
  if (!prelude.IsArray()) throw Napi::TypeError::New(env, wrong);
  Napi::Array list = prelude.As<Napi::Array>();
  for (uint32_t i = 0; i < list.Length(); i++) {
    Napi::Value item = list.Get(i);
    if (!item.IsObject() || item.IsArray()) throw Napi::TypeError::New(env, wrong);
    Napi::Value name = item.As<Napi::Object>().Get("name");
    std::string code;
    size_t length;
    if (!name.IsString() || !ReadCode(item.As<Napi::Object>().Get("code"), code, length))
      throw Napi::TypeError::New(env, wrong);
    code.resize(length);
    sections.emplace_back(name.As<Napi::String>(), std::move(code));
  }
  return sections;
}

// `config` is one entry or a list of them; an entry is a text, or
// { name, text } to name it in refusals and resolve its includes.
std::vector<ConfigSource> ReadConfig(Napi::Env env, Napi::Value config) {
  const char* const wrong =
      "The option 'config' must be a string, { name, text }, or an array of them: "
      "the text of an interface dump or of declarations";
  auto entry = [&](Napi::Value value, const std::string& name) {
    if (value.IsString()) return ConfigSource{name, value.As<Napi::String>()};
    if (!value.IsObject() || value.IsArray()) throw Napi::TypeError::New(env, wrong);
    Napi::Object given = value.As<Napi::Object>();
    Napi::Value named = given.Get("name");
    Napi::Value text = given.Get("text");
    if (!named.IsString() || !text.IsString()) throw Napi::TypeError::New(env, wrong);
    return ConfigSource{named.As<Napi::String>(), text.As<Napi::String>()};
  };
  std::vector<ConfigSource> entries;
  if (!config.IsArray()) {
    // A single text has no name: a dump's refusals read as they always did.
    entries.push_back(entry(config, ""));
    return entries;
  }
  Napi::Array list = config.As<Napi::Array>();
  for (uint32_t i = 0; i < list.Length(); i++)
    entries.push_back(entry(list.Get(i), "config[" + std::to_string(i) + "]"));
  return entries;
}

Options ReadOptions(const Napi::CallbackInfo& info) {
  Options options;
  if (info.Length() == 0 || !info[0].IsObject()) return options;
  Napi::Env env = info.Env();
  Napi::Object given = info[0].As<Napi::Object>();

  Napi::Value config = given.Get("config");
  if (!config.IsUndefined()) {
    options.configured = true;
    options.config = ReadConfig(env, config);
  }

  options.defines = ReadStringsOption(given, "defines");
  options.includes = ReadIncludeOptions(given);
  Napi::Value prelude = given.Get("prelude");
  if (!prelude.IsUndefined()) options.prelude = ReadPrelude(env, prelude);
  return options;
}

}  // namespace

Napi::Object Database::Init(Napi::Env env, Napi::Object exports) {
  static std::once_flag memoryFunctions;
  std::call_once(memoryFunctions, CountEngineMemory);

  Napi::Function constructor =
      DefineClass(env, "Database",
                  {
                      InstanceMethod("reset", &Database::Reset),
                      InstanceMethod("loadScript", &Database::LoadScript),
                      InstanceMethod("build", &Database::Build),
                      InstanceMethod("messages", &Database::GetMessages),
                      InstanceMethod("symbols", &Database::GetSymbols),
                      StaticMethod("unpackSymbols", &Database::UnpackSymbols),
                      InstanceMethod("declarations", &Database::GetDeclarations),
                      InstanceMethod("configMessages", &Database::GetConfigMessages),
                      InstanceMethod("printInterface", &Database::PrintInterface),
                      // The engine's own version, for logs and reports.
                      StaticValue("engineVersion", Napi::String::New(env, asGetLibraryVersion()),
                                  napi_enumerable),
                  });
  auto* data = new AddonData{Napi::Persistent(constructor), Napi::Persistent(MessageBuilder(env)),
                             Napi::Persistent(SymbolBuilder(env)), nullptr};
  env.SetInstanceData<AddonData>(data);
  env.AddCleanupHook([teardown = data->teardown] { teardown->begun = true; });
  exports.Set("Database", constructor);
  return exports;
}

template <typename Work>
void Database::RunEngine(Napi::Env env, long nesting, Work work) {
  try {
    engineThread->Run(work, nesting);
  } catch (const std::exception& error) {
    throw Napi::Error::New(env, error.what());
  }
}

Database::Database(const Napi::CallbackInfo& info)
    : Napi::ObjectWrap<Database>(info) {
  Napi::Env env = info.Env();
  Options options = ReadOptions(info);
  // The engine thread is shared by the environment's objects; each keeps it
  // alive, whatever order teardown takes.
  AddonData* data = env.GetInstanceData<AddonData>();
  if (!data->engineThread) data->engineThread = std::make_shared<EngineThread>();
  engineThread = data->engineThread;
  environmentTeardown = data->teardown;

  engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
  if (engine == nullptr)
    throw Napi::Error::New(env, "Cannot create the AngelScript engine");
  if (options.configured) {
    // Confined, what declaration files include is too.
    if (options.includes.confined) {
      auto bound = std::make_shared<IncludeBound>(options.includes);
      for (ConfigSource& entry : options.config) entry.bound = bound;
    }
    // Declarations are parsed by the engine, which recurses as deep as they nest.
    std::vector<Refusal> refused;
    auto work = [&] { refused = ConfigureEngine(engine, options.config, declared, configMessages); };
    engineThread->Run(work, EngineThread::kUnbounded);
    if (!refused.empty()) {
      engine->ShutDownAndRelease();
      engine = nullptr;
      // Every refusal, one a line; where the first is, for a tool to show
      // it at its line, and each with its place in `refusals`.
      std::string text;
      Napi::Array list = Napi::Array::New(env, refused.size());
      for (size_t i = 0; i < refused.size(); i++) {
        const Refusal& refusal = refused[i];
        text += (i ? "\n" : "") + refusal.text;
        Napi::Object each = Napi::Object::New(env);
        each.Set("section", refusal.section);
        each.Set("row", refusal.row);
        each.Set("col", refusal.col);
        each.Set("reason", refusal.reason);
        each.Set("message", refusal.text);
        each.Set("dependent", refusal.dependent);
        list.Set(static_cast<uint32_t>(i), each);
      }
      // The place of the error is the first cause, not what depends on one.
      const Refusal* first = &refused[0];
      for (const Refusal& refusal : refused) {
        if (refusal.dependent) continue;
        first = &refusal;
        break;
      }
      Napi::Error error = Napi::Error::New(env, text);
      error.Set("section", Napi::String::New(env, first->section));
      error.Set("row", Napi::Number::New(env, first->row));
      error.Set("col", Napi::Number::New(env, first->col));
      error.Set("reason", Napi::String::New(env, first->reason));
      error.Set("refusals", list);
      throw error;
    }
  }
  engine->SetMessageCallback(asMETHOD(Database, MessageCallback), this,
                             asCALL_THISCALL);
  engine->SetContextCallbacks(&Database::RequestContext,
                              &Database::ReturnContext, this);
  engine->DiscardModule(kModuleName);
  includes = IncludeSearch(std::move(options.includes));
  for (auto& [name, code] : options.prelude) {
    size_t length = code.size();
    prelude.push_back({name, std::move(code), length});
  }
  builder.SetIncludeCallback(&Database::IncludeCallback, this);
  for (const std::string& word : options.defines) {
    // The builder compares the word as far as its first NUL.
    definedWords.insert(word.c_str());
    builder.DefineWord(word.c_str());
  }
  builder.StartNewModule(engine, kModuleName);
}

Database::~Database() {
  if (engine == nullptr) return;
  // Shutting down runs script destructors and may still report messages;
  // they land in `messages`. All the script code it runs shares one budget,
  // the environment's once its teardown has begun. The engine drops its
  // context callbacks, and with them the budget, once it shuts down: the
  // module and its garbage go first.
  budget.TearDownWith(environmentTeardown->begun
                          ? environmentTeardown
                          : std::make_shared<TeardownBudget>());
  auto work = [this] {
    engine->DiscardModule(kModuleName);
    engine->GarbageCollect();
    engine->ShutDownAndRelease();
  };
  try {
    engineThread->Run(work, EngineThread::kUnbounded);
  } catch (...) {
    // A destructor has nowhere to report to; the engine is gone either way.
  }
}

Napi::Value Database::Reset(const Napi::CallbackInfo& info) {
  RunEngine(info.Env(), EngineThread::kUnbounded, [this] {
    engine->DiscardModule(kModuleName);
    builder.StartNewModule(engine, kModuleName);
  });
  sectionNames.clear();
  refusals.clear();
  includes.Forget();
  if (includedBytes > kIncludedBytes) {
    includedFiles.clear();
    includedBytes = 0;
  }
  preludeLoaded = false;
  return info.Env().Undefined();
}

Napi::Value Database::LoadScript(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2) throw Napi::Error::New(env, "Not enough arguments");
  std::string section = info[0].As<Napi::String>();
  std::string code;
  size_t length;
  if (!ReadCode(info[1], code, length)) code = info[1].As<Napi::String>();
  LoadSection(env, section, code, length);
  return env.Undefined();
}

void Database::LoadSection(Napi::Env env, const std::string& section, const std::string& code,
                           size_t length) {
  if (!preludeLoaded) {
    preludeLoaded = true;
    for (const PreludeSection& given : prelude) LoadSection(env, given.name, given.code, given.length);
  }
  // Names end at their first NUL too.
  std::string name(section.c_str());
  if (sectionNames.count(name) != 0) return;
  NestingReport nesting = BoundNesting(engine, code.c_str(), length, definedWords);
  RunEngine(env, nesting.deepest,
            [&] { AddCheckedSection(name, code.c_str(), length, nesting); });
}

namespace {

// Whether `build(options)` asks for the symbols. Anything but an object is
// no options, as it always was.
bool RecordsSymbols(const Napi::CallbackInfo& info) {
  if (info.Length() == 0 || !info[0].IsObject()) return false;
  Napi::Value symbols = info[0].As<Napi::Object>().Get("symbols");
  if (symbols.IsUndefined()) return false;
  if (!symbols.IsBoolean())
    throw Napi::TypeError::New(info.Env(), "The option 'symbols' must be a boolean");
  return symbols.As<Napi::Boolean>();
}

}  // namespace

Napi::Value Database::Build(const Napi::CallbackInfo& info) {
  if (symbols) recordedSizes = symbols->Counted();
  symbols.reset();
  if (RecordsSymbols(info)) {
    if (!hostSymbols) hostSymbols = std::make_unique<SymbolTable>(SymbolTable::ForHost(engine, declared));
    symbols = std::make_unique<SymbolTable>(*hostSymbols);
    symbols->KeepMethodDeclarations(&methodDeclarations);
    symbols->Reserve(recordedSizes);
  }
  // Sections refused for their nesting were never compiled; the build says
  // so, or it would look like a clean one.
  messages = std::move(refusals);
  refusals.clear();
  RunEngine(info.Env(), EngineThread::kUnbounded, [this] {
    budget.ClearStop();
    asSetNameRecorder(engine, symbols.get());
    builder.BuildModule();
    asSetNameRecorder(engine, nullptr);
    if (budget.stopped() != ScriptBudget::Stop::None) {
      // Right after the engine's "Failed to initialize global variable".
      Message note{"", 0, 0, asMSGTYPE_INFORMATION,
                   ScriptBudget::StopText(budget.stopped())};
      if (!messages.empty()) {
        note.section = messages.back().section;
        note.row = messages.back().row;
        note.col = messages.back().col;
      }
      messages.push_back(std::move(note));
    }
  });
  return Napi::Number::New(info.Env(), 0);
}

Napi::Value Database::GetMessages(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  return ToJavaScript(env, env.GetInstanceData<AddonData>()->messageBuilder.Value(),
                      messages);
}

Napi::Value Database::GetSymbols(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (!symbols) return env.Null();
  Napi::Object packed = symbols->Packed(env);
  bool wantsPacked = info.Length() > 0 && info[0].IsObject() &&
                     info[0].As<Napi::Object>().Get("packed").ToBoolean();
  if (wantsPacked) return packed;
  return env.GetInstanceData<AddonData>()->symbolBuilder.Value().Call({packed});
}

Napi::Value Database::UnpackSymbols(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() == 0 || !info[0].IsObject())
    throw Napi::TypeError::New(env, "unpackSymbols takes what symbols({ packed: true }) returned");
  return env.GetInstanceData<AddonData>()->symbolBuilder.Value().Call({info[0]});
}

Napi::Value Database::GetDeclarations(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Array list = Napi::Array::New(env, declared.size());
  for (size_t i = 0; i < declared.size(); i++) {
    const Declared& d = declared[i];
    Napi::Object record = Napi::Object::New(env);
    record.Set("kind", d.kind);
    record.Set("name", d.name);
    record.Set("namespace", d.ns);
    record.Set("parent", d.parent);
    record.Set("declaration", d.declaration);
    record.Set("section", d.section);
    record.Set("row", d.row);
    record.Set("col", d.col);
    record.Set("comment", d.comment);
    if (d.documents) record.Set("documents", true);
    list.Set(static_cast<uint32_t>(i), record);
  }
  return list;
}

Napi::Value Database::GetConfigMessages(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  return ToJavaScript(env, env.GetInstanceData<AddonData>()->messageBuilder.Value(), configMessages);
}

Napi::Value Database::PrintInterface(const Napi::CallbackInfo& info) {
  std::string text;
  // The comments of the config's declaration files go with what they belong to.
  std::map<std::string, std::string> comments;
  for (const Declared& d : declared)
    if (!d.key.empty() && !d.comment.empty()) comments[d.key] = d.comment;
  RunEngine(info.Env(), EngineThread::kUnbounded, [&] { text = WriteDeclarations(engine, comments); });
  return Napi::String::New(info.Env(), text);
}

int Database::AddCheckedSection(const std::string& name, const char* code,
                                size_t length, const NestingReport& nesting) {
  sectionNames.insert(name);
  if (nesting.tooDeep) {
    std::string text = "Nesting too deep to check safely: more than " +
                       std::to_string(kMaxNesting) +
                       " levels; the section was not compiled";
    engine->WriteMessage(name.c_str(), nesting.row, nesting.col,
                         asMSGTYPE_ERROR, text.c_str());
    refusals.push_back(messages.back());
    return -1;
  }
  int added = builder.AddSectionFromMemory(name.c_str(), code,
                                           static_cast<unsigned>(length), 0);
  return added < 0 ? added : 0;
}

void Database::MessageCallback(const asSMessageInfo* msg) {
  messages.push_back({msg->section, msg->row, msg->col,
                      static_cast<unsigned>(msg->type), msg->message});
}

int Database::IncludeCallback(const char* include, const char* from,
                              CScriptBuilder*, void* database) {
  auto* self = static_cast<Database*>(database);
  std::string path = self->includes.Resolve(include, from);
  if (self->sectionNames.count(path) != 0) return 0;
  if (!self->includes.Reaches(path)) {
    // Refused unread: nothing of it can show in a message.
    self->sectionNames.insert(path);
    std::string text = "Failed to open script file '" + path +
                       "': it lies outside the folders that includes are confined to";
    self->engine->WriteMessage(path.c_str(), 0, 0, asMSGTYPE_ERROR, text.c_str());
    return -1;
  }

  ReadResult result = ReadResult::Ok;
  const IncludedFile* file = self->ReadIncluded(path, result);
  if (file == nullptr) {
    self->sectionNames.insert(path);
    std::string text = (result == ReadResult::OpenFailed
                            ? "Failed to open script file '"
                            : "Failed to load script file '") +
                       path + "'";
    if (result == ReadResult::TooLarge) text += ": " + TooLargeReason(kMaxScriptSize, "script");
    self->engine->WriteMessage(path.c_str(), 0, 0, asMSGTYPE_ERROR,
                               text.c_str());
    return -1;
  }
  // Each include nests the builder's own calls once more: once the
  // caller's stack runs short, the rest of the chain goes on on the engine
  // thread while this one waits.
  int added = 0;
  auto work = [&] {
    added = self->AddCheckedSection(path, file->code.c_str(), file->code.size(), file->nesting);
  };
  self->engineThread->Run(work, file->nesting.deepest);
  return added;
}

const Database::IncludedFile* Database::ReadIncluded(const std::string& path, ReadResult& result) {
  // Stamped before it is read: a change while it is read shows next time.
  files::Stamp stamp = files::StampOf(path);
  auto known = includedFiles.find(path);
  if (known != includedFiles.end()) {
    if (known->second.trusted && known->second.stamp == stamp) return &known->second;
    includedBytes -= known->second.code.size();
    includedFiles.erase(known);
  }
  IncludedFile file;
  result = ReadScriptFile(path, file.code);
  if (result != ReadResult::Ok) return nullptr;
  file.nesting = BoundNesting(engine, file.code.c_str(), file.code.size(), definedWords);
  file.stamp = stamp;
  file.trusted = stamp.kind == files::Kind::File && files::Settled(stamp);
  includedBytes += file.code.size();
  return &includedFiles.emplace(path, std::move(file)).first->second;
}

asIScriptContext* Database::RequestContext(asIScriptEngine* engine,
                                           void* database) {
  auto* self = static_cast<Database*>(database);
  asIScriptContext* context = engine->CreateContext();
  if (context == nullptr) return nullptr;
  context->SetLineCallback(asMETHOD(Database, LineCallback), self,
                           asCALL_THISCALL);
  self->budget.Enter();
  return context;
}

void Database::ReturnContext(asIScriptEngine*, asIScriptContext* context,
                             void* database) {
  static_cast<Database*>(database)->budget.Leave();
  context->Release();
}

void Database::LineCallback(asIScriptContext* context) {
  if (budget.Exceeded(context)) context->Abort();
}
