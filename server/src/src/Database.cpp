#include "Database.h"

#include "Includes.h"

namespace {

const char* const kModuleName = "Module";

// What an environment keeps of this addon, released with the environment.
struct AddonData {
  Napi::FunctionReference constructor;
};

}  // namespace

Napi::Object Database::Init(Napi::Env env, Napi::Object exports) {
  Napi::Function constructor =
      DefineClass(env, "Database",
                  {
                      InstanceMethod("reset", &Database::Reset),
                      InstanceMethod("loadScript", &Database::LoadScript),
                      InstanceMethod("build", &Database::Build),
                      InstanceMethod("messages", &Database::GetMessages),
                  });
  auto* data = new AddonData{Napi::Persistent(constructor)};
  env.SetInstanceData<AddonData>(data);
  exports.Set("Database", constructor);
  return exports;
}

Database::Database(const Napi::CallbackInfo& info)
    : Napi::ObjectWrap<Database>(info),
      engine(asCreateScriptEngine(ANGELSCRIPT_VERSION)) {
  if (engine == nullptr)
    throw Napi::Error::New(info.Env(), "Cannot create the AngelScript engine");
  engine->SetMessageCallback(asMETHOD(Database, MessageCallback), this,
                             asCALL_THISCALL);
  engine->DiscardModule(kModuleName);
  builder.SetIncludeCallback(&Database::IncludeCallback, this);
  builder.StartNewModule(engine, kModuleName);
}

Database::~Database() {
  // Shutting down may still report messages; they land in `messages`.
  engine->ShutDownAndRelease();
}

Napi::Value Database::Reset(const Napi::CallbackInfo& info) {
  engine->DiscardModule(kModuleName);
  builder.StartNewModule(engine, kModuleName);
  sectionNames.clear();
  return info.Env().Undefined();
}

Napi::Value Database::LoadScript(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  if (info.Length() < 2) throw Napi::Error::New(env, "Not enough arguments");
  std::string section = info[0].As<Napi::String>();
  std::string code = info[1].As<Napi::String>();

  // Names and code end at their first NUL, as the builder reads them.
  std::string name(section.c_str());
  if (sectionNames.insert(name).second)
    builder.AddSectionFromMemory(name.c_str(), code.c_str(), 0, 0);
  return env.Undefined();
}

Napi::Value Database::Build(const Napi::CallbackInfo& info) {
  messages.clear();
  builder.BuildModule();
  return Napi::Number::New(info.Env(), 0);
}

Napi::Value Database::GetMessages(const Napi::CallbackInfo& info) {
  Napi::Env env = info.Env();
  Napi::Array result = Napi::Array::New(env, messages.size());
  uint32_t index = 0;
  for (const Message& m : messages) {
    Napi::Object item = Napi::Object::New(env);
    item.Set("section", Napi::String::New(env, m.section));
    item.Set("row", Napi::Number::New(env, m.row));
    item.Set("col", Napi::Number::New(env, m.col));
    item.Set("type", Napi::Number::New(env, static_cast<double>(m.type)));
    item.Set("message", Napi::String::New(env, m.message));
    result.Set(index++, item);
  }
  return result;
}

void Database::MessageCallback(const asSMessageInfo* msg) {
  messages.push_back({msg->section, msg->row, msg->col,
                      static_cast<unsigned>(msg->type), msg->message});
}

int Database::IncludeCallback(const char* include, const char* from,
                              CScriptBuilder* builder, void* database) {
  auto* self = static_cast<Database*>(database);
  std::string path = ResolveIncludePath(include, from);
  if (!self->sectionNames.insert(path).second) return 0;

  std::string code;
  ReadResult result = ReadScriptFile(path, code);
  if (result != ReadResult::Ok) {
    std::string text = (result == ReadResult::OpenFailed
                            ? "Failed to open script file '"
                            : "Failed to load script file '") +
                       path + "'";
    self->engine->WriteMessage(path.c_str(), 0, 0, asMSGTYPE_ERROR,
                               text.c_str());
    return -1;
  }
  int added = builder->AddSectionFromMemory(
      path.c_str(), code.c_str(), static_cast<unsigned>(code.size()), 0);
  return added < 0 ? added : 0;
}
