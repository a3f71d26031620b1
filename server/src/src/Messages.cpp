#include "Messages.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string_view>
#include <utility>

namespace {

// Turns the records into the plain objects "messages" returns. Object
// literals built in JavaScript cost a fraction of setting each property
// through Node-API. The records arrive as one Int32Array of five fields each
// (section index, row, col, type, message index) and their distinct strings:
// either one text with the UTF-16 bounds of each, cut up here, or an array.
const char* const kMessageBuilderSource = R"((function (text, bounds, fields) {
  let strings = text;
  if (typeof text === 'string') {
    strings = [];
    for (let j = 0; j + 1 < bounds.length; j++) strings[j] = text.slice(bounds[j], bounds[j + 1]);
  }
  const list = [];
  for (let i = 0, k = 0; k < fields.length; i++, k += 5) {
    list[i] = {
      section: strings[fields[k]],
      row: fields[k + 1],
      col: fields[k + 2],
      type: fields[k + 3],
      message: strings[fields[k + 4]],
    };
  }
  return list;
}))";

}  // namespace

bool Utf16Length(std::string_view text, size_t& units) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  auto continuation = [&](unsigned char low, unsigned char high) {
    if (p >= end || *p < low || *p > high) return false;
    p++;
    return true;
  };
  size_t count = 0;
  while (p < end) {
    unsigned char b = *p++;
    bool ok = true;
    if (b < 0x80) {
      // ASCII: one unit a byte.
    } else if (b >= 0xC2 && b <= 0xDF) {
      ok = continuation(0x80, 0xBF);
    } else if (b == 0xE0) {
      ok = continuation(0xA0, 0xBF) && continuation(0x80, 0xBF);
    } else if (b == 0xED) {
      ok = continuation(0x80, 0x9F) && continuation(0x80, 0xBF);
    } else if (b >= 0xE1 && b <= 0xEF) {
      ok = continuation(0x80, 0xBF) && continuation(0x80, 0xBF);
    } else if (b >= 0xF0 && b <= 0xF4) {
      ok = continuation(b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF) &&
           continuation(0x80, 0xBF) && continuation(0x80, 0xBF);
      count++;  // a surrogate pair
    } else {
      ok = false;
    }
    if (!ok) return false;
    count++;
  }
  units = count;
  return true;
}

Napi::Function CompiledFunction(Napi::Env env, const char* source) {
  napi_value function;
  NAPI_THROW_IF_FAILED(env, napi_run_script(env, Napi::String::New(env, source), &function),
                       Napi::Function());
  return Napi::Function(env, function);
}

Napi::Function MessageBuilder(Napi::Env env) {
  return CompiledFunction(env, kMessageBuilderSource);
}

Napi::Value ToJavaScript(Napi::Env env, Napi::Function builder,
                         const std::vector<Message>& messages) {
  if (messages.empty()) return Napi::Array::New(env);
  // Sections and texts repeat a lot: each distinct one is converted once.
  // All of them cross as one string, far cheaper than one array element
  // each; `bounds` holds where each ends, in UTF-16 units. Text that V8
  // would have to repair crosses string by string instead.
  std::vector<std::string_view> distinct;
  std::string joined;
  size_t most = 0;
  for (const Message& m : messages) most += m.section.size() + m.message.size();
  joined.reserve(most);
  std::vector<int32_t> bounds{0};
  bool joinable = true;
  auto add = [&](std::string_view text) {
    distinct.push_back(text);
    size_t units = 0;
    if (!joinable) return;
    if (!Utf16Length(text, units) || bounds.back() + units > INT32_MAX) {
      joinable = false;
      return;
    }
    joined.append(text);
    bounds.push_back(static_cast<int32_t>(bounds.back() + units));
  };

  // An open-addressing table of (hash, index + 1), at least twice the size
  // needed.
  size_t capacity = 16;
  while (capacity < messages.size() * 4) capacity *= 2;
  std::vector<std::pair<uint32_t, uint32_t>> slots(capacity);
  auto intern = [&](const std::string& text) {
    size_t hash = std::hash<std::string_view>{}(text);
    auto tag = static_cast<uint32_t>(hash);
    for (size_t i = hash & (capacity - 1);; i = (i + 1) & (capacity - 1)) {
      auto& [slotTag, slotIndex] = slots[i];
      if (slotIndex == 0) {
        add(text);
        slotTag = tag;
        slotIndex = static_cast<uint32_t>(distinct.size());
        return static_cast<int32_t>(slotIndex - 1);
      }
      if (slotTag == tag && distinct[slotIndex - 1] == text)
        return static_cast<int32_t>(slotIndex - 1);
    }
  };

  Napi::ArrayBuffer buffer =
      Napi::ArrayBuffer::New(env, messages.size() * 5 * sizeof(int32_t));
  auto* fields = static_cast<int32_t*>(buffer.Data());
  for (const Message& m : messages) {
    *fields++ = intern(m.section);
    *fields++ = m.row;
    *fields++ = m.col;
    *fields++ = static_cast<int32_t>(m.type);
    *fields++ = intern(m.message);
  }
  Napi::Int32Array records =
      Napi::Int32Array::New(env, messages.size() * 5, buffer, 0);

  if (joinable) {
    Napi::Int32Array ends = Napi::Int32Array::New(env, bounds.size());
    std::copy(bounds.begin(), bounds.end(), ends.Data());
    return builder.Call({Napi::String::New(env, joined), ends, records});
  }
  Napi::Array strings = Napi::Array::New(env, distinct.size());
  for (size_t i = 0; i < distinct.size(); i++)
    strings.Set(i, Napi::String::New(env, distinct[i].data(), distinct[i].size()));
  return builder.Call({strings, Napi::Int32Array::New(env, 0), records});
}
