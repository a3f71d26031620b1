'use strict';
// The words the language reserves, as the engine's tokenizer knows them:
// never a name, always offered where a statement may start.
const KEYWORDS = ('and auto bool break case cast catch class const continue default do double else enum ' +
  'false float for funcdef if import in inout int int8 int16 int32 int64 interface is mixin namespace not ' +
  'null or out private protected return switch true try typedef uint uint8 uint16 uint32 uint64 void while ' +
  'xor').split(' ');

// Words that are names to the tokenizer but that the parser or compiler
// reads as more in some places (`this`, modifiers, accessors): a rename never
// chooses them.
const CONTEXT_WORDS = ('this super from shared final override get set abstract function ' +
  'if_handle_then_const external explicit property delete').split(' ');

module.exports = { KEYWORDS, CONTEXT_WORDS };
