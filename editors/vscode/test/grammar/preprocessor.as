// SYNTAX TEST "source.angelscript" "preprocessor lines and metadata"
#include "lib/common.as"
// <- punctuation.definition.directive.angelscript
//^^^^^^ keyword.control.directive.include.angelscript
//       ^^^^^^^^^^^^^^^ string.quoted.double.include.angelscript
  #include 'other.as' // with a comment
//^ punctuation.definition.directive.angelscript
// ^^^^^^^ keyword.control.directive.include.angelscript
//         ^^^^^^^^^^ string.quoted.single.include.angelscript
//                    ^^^^^^^^^^^^^^^^^ comment.line.double-slash.angelscript
#if DEBUG
// <--- meta.preprocessor.conditional.angelscript
//  ^^^^^ entity.name.function.preprocessor.angelscript
  #if DEBUG
//^ punctuation.definition.directive.angelscript
// ^^ keyword.control.directive.conditional.angelscript
  #elif EDITOR
// ^^^^ keyword.control.directive.conditional.angelscript
//      ^^^^^^ entity.name.function.preprocessor.angelscript
  #else
// ^^^^ keyword.control.directive.conditional.angelscript
  #endif
// ^^^^^ keyword.control.directive.conditional.angelscript
#endif
// <------ meta.preprocessor.conditional.angelscript
  #pragma once
// ^^^^^^ keyword.control.directive.pragma.angelscript
//        ^^^^ entity.other.attribute-name.pragma.angelscript
  #define EDITOR
//^ punctuation.definition.directive.angelscript
// ^^^^^^ keyword.control.directive.angelscript
[entity "player" [nested]]
// <- punctuation.definition.metadata.begin.angelscript
//^^^^^ entity.other.attribute-name.angelscript
//      ^^^^^^^^ string.quoted.double.angelscript
//               ^^^^^^^^ meta.metadata.angelscript
//                       ^ punctuation.definition.metadata.end.angelscript
class Player {
  [editable, range(0, 100)]
//^ punctuation.definition.metadata.begin.angelscript
// ^^^^^^^^ entity.other.attribute-name.angelscript
//                        ^ punctuation.definition.metadata.end.angelscript
  int hp;
//^^^ storage.type.primitive.angelscript
  int[] list; int y = list[0];
//   ^ punctuation.section.brackets.begin.angelscript
//                        ^ punctuation.section.brackets.begin.angelscript
//                        ^^^ - meta.metadata
}
[value, pod] class vec3 { float x; }
// <- punctuation.definition.metadata.begin.angelscript
//^^^^ entity.other.attribute-name.angelscript
//         ^ punctuation.definition.metadata.end.angelscript
//           ^^^^^ storage.type.class.angelscript
//                 ^^^^ entity.name.type.class.angelscript
