// The coverage-guided fuzzer (`make fuzz-coverage`): libFuzzer drives the
// engine calls the module makes, through the module's own nesting bound,
// include resolution, script budget and engine thread, under
// AddressSanitizer.
//
// An input is up to three scripts separated by the byte 0x01. Its first
// byte picks the order of calls: bit 1 builds twice, bit 2 resets and
// builds again, bit 4 loads the scripts again after that reset, bit 8
// records what the compiler resolves in every build (fromCoverageInput in
// fuzz/calls.js makes the same calls on the module).
#include <angelscript.h>
#include <scriptbuilder.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Budget.h"
#include "EngineThread.h"
#include "Includes.h"
#include "Message.h"
#include "Nesting.h"

namespace {

struct Checker {
  asIScriptEngine* engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
  CScriptBuilder builder;
  std::vector<Message> messages;
  ScriptBudget budget;

  Checker() {
    engine->SetMessageCallback(asMETHOD(Checker, Callback), this, asCALL_THISCALL);
    engine->SetContextCallbacks(RequestContext, ReturnContext, this);
    builder.SetIncludeCallback(Include, this);
    Reset();
  }
  // Shutting down stops counting statements before it runs the script's
  // destructors: an endless one runs while the statements are counted.
  ~Checker() {
    engine->DiscardModule("Module");
    engine->GarbageCollect();
    engine->ShutDownAndRelease();
  }

  void Callback(const asSMessageInfo* msg) {
    messages.push_back({msg->section, msg->row, msg->col, unsigned(msg->type), msg->message});
  }

  void Reset() {
    engine->DiscardModule("Module");
    builder.StartNewModule(engine, "Module");
  }

  // As the module loads a section: refused when it nests too deep.
  int Load(const char* name, const std::string& code) {
    NestingReport nesting = BoundNesting(engine, code.c_str(), code.size(), DefinedWords());
    if (nesting.tooDeep) return -1;
    return builder.AddSectionFromMemory(name, code.c_str(), unsigned(code.size()), 0);
  }

  static int Include(const char* include, const char* from, CScriptBuilder*, void* self) {
    auto* checker = static_cast<Checker*>(self);
    std::string path = ResolveIncludePath(include, from);
    std::string code;
    if (ReadScriptFile(path, code) != ReadResult::Ok) return -1;
    return checker->Load(path.c_str(), code);
  }

  // The module's budget for script code run while building.
  static void CountStatement(asIScriptContext* context, Checker* self) {
    if (self->budget.Exceeded(context)) context->Abort();
  }

  static asIScriptContext* RequestContext(asIScriptEngine* engine, void* self) {
    asIScriptContext* context = engine->CreateContext();
    static_cast<Checker*>(self)->budget.Enter();
    context->SetLineCallback(asFUNCTION(CountStatement), self, asCALL_CDECL);
    return context;
  }

  static void ReturnContext(asIScriptEngine*, asIScriptContext* context, void* self) {
    static_cast<Checker*>(self)->budget.Leave();
    context->Release();
  }
};

// Asks for the type id of every type a build names, as the module's
// recording does, and after each build and reset asks the engine for every
// id given so far: a type that has gone must not be answered (reading a
// freed one is what the sanitizer reports).
struct TypeIdProbe : asINameRecorder {
  asIScriptEngine* engine;
  std::set<int> given;

  explicit TypeIdProbe(asIScriptEngine* engine) : engine(engine) { asSetNameRecorder(engine, this); }
  ~TypeIdProbe() override { asSetNameRecorder(engine, nullptr); }

  void Record(const asSNameRecord& record) override {
    if (record.type) given.insert(record.type->GetTypeId());
    if (record.typeId > asTYPEID_DOUBLE) given.insert(record.typeId);
  }
  void Finished() override { Ask(); }

  void Ask() const {
    for (int id : given) {
      asITypeInfo* type = engine->GetTypeInfoById(id);
      if (type && type->GetName() == nullptr) __builtin_trap();
    }
  }
};

EngineThread* engineThread = new EngineThread();

}  // namespace

// The engine allocates through the module's counting functions, as in the
// module, before any engine exists.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CountEngineMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned shape = data[0];
  std::vector<std::string> scripts(1);
  for (size_t i = 1; i < size; i++) {
    if (data[i] == 1 && scripts.size() < 3) scripts.emplace_back();
    else scripts.back() += char(data[i]);
  }
  const char* const names[] = {"main.as", "dir/s.as", "s"};
  auto work = [&] {
    Checker checker;
    std::unique_ptr<TypeIdProbe> probe(shape & 8 ? new TypeIdProbe(checker.engine) : nullptr);
    auto loadAll = [&] {
      for (size_t i = 0; i < scripts.size(); i++) checker.Load(names[i], scripts[i].c_str());
    };
    loadAll();
    checker.messages.clear();
    checker.builder.BuildModule();
    if (shape & 1) checker.builder.BuildModule();
    if (shape & 2) {
      checker.Reset();
      if (probe) probe->Ask();
      if (shape & 4) loadAll();
      checker.builder.BuildModule();
    }
    if (probe) {
      checker.Reset();
      probe->Ask();
    }
  };
  // Always on the engine thread: the sanitizer's frames are larger than the
  // module's figures per nesting level assume.
  engineThread->Run(work, EngineThread::kUnbounded);
  return 0;
}
