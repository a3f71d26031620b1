// The engine without the binding: what the module does for each workload
// (reset, load, build, read the messages), called directly from C++.
//   driver WORKLOAD INPUTS
// Prints {"ms": ..., "result": ...} like bench/workloads.js.
#include <angelscript.h>
#include <scriptbuilder.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Message.h"

namespace {

struct Checker {
  asIScriptEngine* engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
  CScriptBuilder builder;
  std::vector<Message> messages;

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

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: driver big|lines|project INPUTS\n");
    return 2;
  }
  std::string workload = argv[1];
  std::string inputs = argv[2];
  auto started = std::chrono::steady_clock::now();
  size_t result = 0;
  {
    Checker checker;
    if (workload == "big") {
      result = checker.Check("big.as", ReadFile(inputs + "/big.as"));
    } else if (workload == "lines") {
      std::string code = ReadFile(inputs + "/line.as");
      for (int i = 0; i < 10000; i++) result += checker.Check("line.as", code);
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
