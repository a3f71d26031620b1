#include "Config.h"

#include <scripthelper.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <sstream>
#include <vector>

#include "Message.h"

namespace {

// The name the add-on gives the dump in its own messages.
const char* const kDumpName = "interface dump";

// The add-on reads the dump line by line into a buffer of this size and
// silently stops at the first line that does not fit.
constexpr size_t kLongestLine = 999;

// The compiler hands each string constant to the factory and may ask for
// its bytes back (to fold constants, or for a global initialised from
// one). Each constant is kept as a copy of its bytes.
class ConstantFactory : public asIStringFactory {
 public:
  const void* GetStringConstant(const char* data, asUINT length) override {
    return new std::string(data, length);
  }
  int ReleaseStringConstant(const void* constant) override {
    delete static_cast<const std::string*>(constant);
    return asSUCCESS;
  }
  int GetRawStringData(const void* constant, char* data,
                       asUINT* length) const override {
    auto* bytes = static_cast<const std::string*>(constant);
    if (length != nullptr) *length = static_cast<asUINT>(bytes->size());
    if (data != nullptr) std::memcpy(data, bytes->data(), bytes->size());
    return asSUCCESS;
  }
};

// Stateless, so one serves every engine of the process.
ConstantFactory constantFactory;

void Collect(const asSMessageInfo* msg, void* list) {
  static_cast<std::vector<Message>*>(list)->push_back(
      {msg->section, msg->row, msg->col, static_cast<unsigned>(msg->type),
       msg->message});
}

std::string Refusal(int line, const std::string& reason) {
  return "Invalid interface dump, line " + std::to_string(line) + ": " + reason;
}

// The line of the dump that the add-on would cut short, or 0.
int LongLine(const std::string& dump) {
  int line = 1;
  size_t start = 0;
  while (start <= dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    if (end - start > kLongestLine) return line;
    start = end + 1;
    line++;
  }
  return 0;
}

// The number of the dump's last line.
int LastLine(const std::string& dump) {
  int lines = 1;
  for (char c : dump) lines += c == '\n';
  return dump.empty() || dump.back() != '\n' ? lines : lines - 1;
}

}  // namespace

std::string ConfigureEngine(asIScriptEngine* engine, const std::string& dump) {
  if (int line = LongLine(dump))
    return Refusal(line, "longer than " + std::to_string(kLongestLine) +
                             " bytes, which the SDK's reader cannot take");

  // What the add-on and the engine say is the reason for a refusal, not a
  // diagnostic of the scripts: it never reaches the Database's messages.
  // That includes the add-on's warnings about template callbacks, which
  // only the host's own code could register.
  std::vector<Message> said;
  engine->SetMessageCallback(asFUNCTION(Collect), &said, asCALL_CDECL);
  std::istringstream stream(dump);
  int result;
  try {
    result = ConfigEngineFromStream(engine, stream, kDumpName, &constantFactory);
  } catch (const std::exception&) {
    // The add-on cuts the quotes off a token that a truncated entry lacks.
    result = asERROR;
    said.push_back({kDumpName, LastLine(dump), 0, asMSGTYPE_ERROR,
                    "The dump ends inside an entry"});
  }
  engine->ClearMessageCallback();
  if (result >= 0) return "";

  // The add-on's own error names the line and what it was registering; the
  // engine's messages before it say why that failed.
  int line = 0;
  std::string what;
  std::string why;
  for (const Message& message : said) {
    if (message.type != asMSGTYPE_ERROR) continue;
    if (message.section == kDumpName) {
      line = message.row;
      what = message.message;
    } else {
      if (!why.empty()) why += "; ";
      why += message.message;
    }
  }
  if (what.empty()) what = "refused by the engine";
  // The add-on counts the line break it adds after the last line.
  line = std::min(line, LastLine(dump));
  return Refusal(line, why.empty() ? what : what + ": " + why);
}
