// SYNTAX TEST "source.angelscript" "statements, operators and lambdas"
void main() {
// <---- storage.type.primitive.angelscript
//   ^^^^ entity.name.function.angelscript
  if (a is null && b !is null) return;
//^^ keyword.control.if.angelscript
//      ^^ keyword.operator.word.is.angelscript
//         ^^^^ constant.language.null.angelscript
//              ^^ keyword.operator.logical.angelscript
//                   ^^^ keyword.operator.word.is-not.angelscript
//                             ^^^^^^ keyword.control.return.angelscript
  for (int i = 0; i < 10; i++) { continue; }
//^^^ keyword.control.for.angelscript
//                  ^ keyword.operator.comparison.angelscript
//                         ^^ keyword.operator.increment.angelscript
//                               ^^^^^^^^ keyword.control.continue.angelscript
  while (true and not false or x xor y) break;
//^^^^^ keyword.control.while.angelscript
//       ^^^^ constant.language.true.angelscript
//            ^^^ keyword.operator.word.and.angelscript
//                ^^^ keyword.operator.word.not.angelscript
//                               ^^^ keyword.operator.word.xor.angelscript
//                                      ^^^^^ keyword.control.break.angelscript
  do { x **= 2; } while (x >>> 1 != 0);
//^^ keyword.control.do.angelscript
//       ^^^ keyword.operator.assignment.compound.angelscript
//                         ^^^ keyword.operator.bitwise.angelscript
//                               ^^ keyword.operator.comparison.angelscript
  switch (x) { case 1: break; default: }
//^^^^^^ keyword.control.switch.angelscript
//             ^^^^ keyword.control.case.angelscript
//                            ^^^^^^^ keyword.control.default.angelscript
  try { this.f(); super(); } catch { }
//^^^ keyword.control.try.angelscript
//      ^^^^ variable.language.this.angelscript
//          ^ punctuation.accessor.angelscript
//           ^ entity.name.function.angelscript
//                ^^^^^ variable.language.super.angelscript
//                           ^^^^^ keyword.control.catch.angelscript
  Derived@ d = cast<Derived>(b);
//             ^^^^ keyword.operator.cast.angelscript
  auto add = function(a, b) { return a + b; };
//           ^^^^^^^^ storage.type.function.lambda.angelscript
//                   ^ punctuation.definition.parameters.begin.angelscript
//                    ^ variable.parameter.angelscript
//                       ^ variable.parameter.angelscript
//                        ^ punctuation.definition.parameters.end.angelscript
//                                   ^ - variable.parameter
//                                     ^ keyword.operator.arithmetic.angelscript
  sort(list, function(const int &in l, const int &in r) { return l < r; });
//           ^^^^^^^^ storage.type.function.lambda.angelscript
//                    ^^^^^ storage.modifier.const.angelscript
//                               ^^ storage.modifier.reference.in.angelscript
//                                  ^ variable.parameter.angelscript
//                                                   ^ variable.parameter.angelscript
  int x = cond ? 1 : 2; // done
//             ^ keyword.operator.ternary.angelscript
//                 ^ keyword.operator.ternary.angelscript
//                      ^^^^^^^ comment.line.double-slash.angelscript
  /* block
// ^^^^^^^^ comment.block.angelscript
     comment */ x = 1;
// ^^^^^^^^^^^^ comment.block.angelscript
//              ^ - comment
}
