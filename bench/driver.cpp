// The engine without the binding: what the module does for each workload
// (reset, load, build, read the messages), called directly from C++.
//   driver WORKLOAD INPUTS
// Prints {"ms": ..., "result": ...} like bench/workloads.js.
//   driver once FILE
// Checks FILE and what it includes, once.
//   driver roots FILE
// Checks each root FILE lists, one after the other on one engine, as a
// plain host would: a line "S" registers the standard interface first,
// "I FOLDER" adds an include folder ("dir/**" searches dir's tree; the
// tree is listed once), every other line is a root.
//   driver calls FILE
// Makes the calls listed in FILE (see RunCalls) on a thread with a stack
// far larger than the module's, for the fuzzer in fuzz/ to compare with;
// "result" holds what each messages call read.
#include <angelscript.h>
#include <pthread.h>
#include <scriptbuilder.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Includes.h"
#include "Message.h"
#include "StandardInterface.h"

namespace {

struct Checker {
  asIScriptEngine* engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
  CScriptBuilder builder;
  std::vector<Message> messages;

  long statements = 0;

  Checker() {
    engine->SetMessageCallback(asMETHOD(Checker, Callback), this, asCALL_THISCALL);
    builder.StartNewModule(engine, "Module");
  }
  ~Checker() { engine->ShutDownAndRelease(); }

  void Callback(const asSMessageInfo* msg) {
    messages.push_back({msg->section, msg->row, msg->col, unsigned(msg->type), msg->message});
  }

  // One check; returns how many messages it read.
  size_t Check(const std::string& name, const std::string& code) {
    engine->DiscardModule("Module");
    builder.StartNewModule(engine, "Module");
    builder.AddSectionFromMemory(name.c_str(), code.c_str(), 0, 0);
    messages.clear();
    builder.BuildModule();
    return messages.size();
  }
};

std::string ReadFile(const std::string& path);

// Includes resolved with the module's search and read as it reads them.
int IncludeFrom(const char* include, const char* from, CScriptBuilder* builder, void* search) {
  std::string path = static_cast<IncludeSearch*>(search)->Resolve(include, from);
  std::string code;
  if (ReadScriptFile(path, code) != ReadResult::Ok) return -1;
  return builder->AddSectionFromMemory(path.c_str(), code.c_str(), unsigned(code.size()), 0);
}

size_t CheckRoots(const std::string& list) {
  std::istringstream lines(list);
  std::vector<std::string> roots;
  IncludeOptions options;
  bool standard = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "S") standard = true;
    else if (line.rfind("I ", 0) == 0) options.folders.push_back(IncludeFolder(line.substr(2)));
    else if (!line.empty()) roots.push_back(line);
  }
  Checker checker;
  if (standard) RegisterStandardInterface(checker.engine);
  IncludeSearch search(options);
  checker.builder.SetIncludeCallback(IncludeFrom, &search);
  size_t result = 0;
  for (const std::string& root : roots) result += checker.Check(root, ReadFile(root));
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// Script code run while building stops after as many statements as the
// module allows, so that an endless initialiser ends here too.
void CountStatement(asIScriptContext* context, long* statements) {
  if (++*statements > 1000000) context->Abort();
}

asIScriptContext* RequestContext(asIScriptEngine* engine, void* checker) {
  asIScriptContext* context = engine->CreateContext();
  auto* statements = &static_cast<Checker*>(checker)->statements;
  *statements = 0;
  context->SetLineCallback(asFUNCTION(CountStatement), statements, asCALL_CDECL);
  return context;
}

void ReturnContext(asIScriptEngine*, asIScriptContext* context, void*) { context->Release(); }

void AppendJson(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  out += '"';
}

// FILE is a list of calls: "R\n" reset, "B\n" build, "M\n" messages, and
// "L NAME_BYTES CODE_BYTES\n" followed by the name and the code, loadScript.
// Returns the JSON array of what each "M" read.
std::string RunCalls(const std::string& calls) {
  Checker checker;
  checker.engine->SetContextCallbacks(RequestContext, ReturnContext, &checker);
  std::string out = "[";
  for (size_t at = 0; at < calls.size();) {
    size_t end = calls.find('\n', at);
    if (end == std::string::npos) break;
    std::string line = calls.substr(at, end - at);
    at = end + 1;
    if (line == "R") {
      checker.engine->DiscardModule("Module");
      checker.builder.StartNewModule(checker.engine, "Module");
    } else if (line == "B") {
      checker.messages.clear();
      checker.builder.BuildModule();
    } else if (line == "M") {
      if (out.size() > 1) out += ',';
      out += '[';
      for (size_t i = 0; i < checker.messages.size(); i++) {
        const Message& m = checker.messages[i];
        out += i ? ",[" : "[";
        AppendJson(out, m.section);
        out += ',' + std::to_string(m.row) + ',' + std::to_string(m.col) + ',' +
               std::to_string(m.type) + ',';
        AppendJson(out, m.message);
        out += ']';
      }
      out += ']';
    } else if (line[0] == 'L') {
      size_t nameBytes = 0, codeBytes = 0;
      std::sscanf(line.c_str(), "L %zu %zu", &nameBytes, &codeBytes);
      // Both end at their first NUL, as the module reads them.
      std::string name = calls.substr(at, nameBytes).c_str();
      std::string code = calls.substr(at + nameBytes, codeBytes);
      at += nameBytes + codeBytes;
      checker.builder.AddSectionFromMemory(name.c_str(), code.c_str(), 0, 0);
    }
  }
  // Shutting down stops counting statements before it runs the script's
  // destructors: an endless one runs while the statements are counted.
  checker.engine->DiscardModule("Module");
  checker.engine->GarbageCollect();
  return out + "]";
}

// 8 GiB, reserved, not committed: eight times the module's engine thread.
constexpr size_t kAmpleStack = size_t(8) << 30;

std::string RunOnAmpleStack(std::string (*work)(const std::string&), const std::string& arg) {
  struct Job {
    std::string (*work)(const std::string&);
    const std::string& arg;
    std::string result;
  } job{work, arg, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kAmpleStack);
  pthread_t thread;
  auto start = [](void* j) -> void* {
    auto* job = static_cast<Job*>(j);
    job->result = job->work(job->arg);
    return nullptr;
  };
  if (pthread_create(&thread, &attributes, start, &job) != 0) {
    std::fprintf(stderr, "driver: cannot start a thread with an ample stack\n");
    std::exit(2);
  }
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
  return job.result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: driver big|lines|project INPUTS | driver once FILE | driver roots FILE | driver calls FILE\n");
    return 2;
  }
  std::string workload = argv[1];
  std::string inputs = argv[2];
  auto started = std::chrono::steady_clock::now();
  if (workload == "calls") {
    std::string result = RunOnAmpleStack(RunCalls, ReadFile(inputs));
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    std::printf("{\"ms\":%f,\"result\":%s}", ms, result.c_str());
    return 0;
  }
  size_t result = 0;
  {
    Checker checker;
    if (workload == "big") {
      result = checker.Check("big.as", ReadFile(inputs + "/big.as"));
    } else if (workload == "lines") {
      std::string code = ReadFile(inputs + "/line.as");
      for (int i = 0; i < 10000; i++) result += checker.Check("line.as", code);
    } else if (workload == "roots") {
      result = CheckRoots(ReadFile(inputs));
    } else if (workload == "once") {
      result = checker.Check(inputs, ReadFile(inputs));
    } else if (workload == "project") {
      std::string main = inputs + "/project/main.as";
      for (int i = 0; i < 200; i++) result += checker.Check(main, ReadFile(main));
    } else {
      std::fprintf(stderr, "driver: unknown workload %s\n", workload.c_str());
      return 2;
    }
  }
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  std::printf("{\"ms\":%f,\"result\":%zu}", ms, result);
  return 0;
}
