// SYNTAX TEST "source.angelscript" "strings, characters and numbers"
string s = "tab\there \"quoted\" \x41 \u00e9 \U0001F600 \q";
//         ^ punctuation.definition.string.begin.angelscript
//          ^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^ string.quoted.double.angelscript
//             ^^ constant.character.escape.angelscript
//                    ^^ constant.character.escape.angelscript
//                               ^^^^ constant.character.escape.angelscript
//                                    ^^^^^^ constant.character.escape.angelscript
//                                           ^^^^^^^^^^ constant.character.escape.angelscript
//                                                      ^^ invalid.illegal.unknown-escape.angelscript
//                                                        ^ punctuation.definition.string.end.angelscript
string t = 'single \'x\'';
//         ^^^^^^^^^^^^^^ string.quoted.single.angelscript
//                 ^^ constant.character.escape.angelscript
uint c = 'a' + '\n' + '\'' + '\\';
//       ^^^ string.quoted.single.angelscript
//              ^^ constant.character.escape.angelscript
//                    ^^^^ string.quoted.single.angelscript
//                     ^^ constant.character.escape.angelscript
//                        ^ - string
//                           ^^^^ string.quoted.single.angelscript
string h = """first line
//         ^^^ punctuation.definition.string.begin.angelscript
//            ^^^^^^^^^^ string.quoted.triple.heredoc.angelscript
  no \n escapes "here" // or comments
//   ^^ - constant.character.escape
//              ^^^^^^ string.quoted.triple.heredoc.angelscript
//                     ^^^^^^^^^^^^^ - comment
""";
// <--- punctuation.definition.string.end.angelscript
// ^ punctuation.terminator.statement.angelscript
int n = 42 + 0x1F + 0XffA0 + 0b1010 + 0o17 + 0d99;
//      ^^ constant.numeric.integer.angelscript
//           ^^^^ constant.numeric.hex.angelscript
//                  ^^^^^^ constant.numeric.hex.angelscript
//                           ^^^^^^ constant.numeric.binary.angelscript
//                                    ^^^^ constant.numeric.octal.angelscript
//                                           ^^^^ constant.numeric.decimal.angelscript
double d = 1.5 + .25 + 3. + 1e10 + 2.5E-3 + 6e+2;
//         ^^^ constant.numeric.float.angelscript
//               ^^^ constant.numeric.float.angelscript
//                     ^^ constant.numeric.float.angelscript
//                          ^^^^ constant.numeric.float.angelscript
//                                 ^^^^^^ constant.numeric.float.angelscript
//                                          ^^^^ constant.numeric.float.angelscript
float f = 1.5f + 2.F + 1e3f + v.x;
//        ^^^^ constant.numeric.float.angelscript
//               ^^^ constant.numeric.float.angelscript
//                     ^^^^ constant.numeric.float.angelscript
//                             ^ punctuation.accessor.angelscript
