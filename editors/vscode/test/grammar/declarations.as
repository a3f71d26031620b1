// SYNTAX TEST "source.angelscript" "declarations, modifiers and namespaces"
shared abstract class Entity : IThing
// <------ storage.modifier.shared.angelscript
//     ^^^^^^^^ storage.modifier.abstract.angelscript
//              ^^^^^ storage.type.class.angelscript
//                    ^^^^^^ entity.name.type.class.angelscript
//                           ^ punctuation.separator.inheritance.angelscript
//                             ^^^^^^ entity.other.inherited-class.angelscript
class Boss final : game::Enemy, IThing {
//         ^^^^^ storage.modifier.final.angelscript
//                 ^^^^ entity.name.scope-resolution.angelscript
//                       ^^^^^ entity.other.inherited-class.angelscript
//                            ^ punctuation.separator.comma.angelscript
//                              ^^^^^^ entity.other.inherited-class.angelscript
//                                     ^ punctuation.section.block.begin.angelscript
external final class Player;
// <-------- storage.modifier.external.angelscript
//       ^^^^^ storage.modifier.final.angelscript
interface IThing {}
// <--------- storage.type.interface.angelscript
//        ^^^^^^ entity.name.type.interface.angelscript
mixin class Named {}
// <----- storage.modifier.mixin.angelscript
enum Color { Red = 1 }
// <---- storage.type.enum.angelscript
//   ^^^^^ entity.name.type.enum.angelscript
funcdef bool Callback(const int &in, int &out, int &inout);
// <------- storage.type.funcdef.angelscript
//      ^^^^ storage.type.primitive.angelscript
//           ^^^^^^^^ entity.name.function.angelscript
//                    ^^^^^ storage.modifier.const.angelscript
//                              ^ storage.modifier.reference.angelscript
//                               ^^ storage.modifier.reference.in.angelscript
//                                        ^^^ storage.modifier.reference.out.angelscript
//                                                  ^^^^^ storage.modifier.reference.inout.angelscript
typedef float real;
// <------- storage.type.typedef.angelscript
import void draw(int x) from "render";
// <------ keyword.control.import.angelscript
//                      ^^^^ keyword.control.from.angelscript
//                           ^^^^^^^^ string.quoted.double.angelscript
  private int hp; protected uint8 armor;
//^^^^^^^ storage.modifier.private.angelscript
//            ^^ - storage
//                ^^^^^^^^^ storage.modifier.protected.angelscript
//                          ^^^^^ storage.type.primitive.angelscript
  void hit() override final {}
//           ^^^^^^^^ storage.modifier.override.angelscript
//                    ^^^^^ storage.modifier.final.angelscript
  int health { get const { return hp; } set { hp = value; } }
//             ^^^ storage.type.accessor.get.angelscript
//                 ^^^^^ storage.modifier.const.angelscript
//                                      ^^^ storage.type.accessor.set.angelscript
  int get_max() property { return 1; }
//    ^^^^^^^ entity.name.function.angelscript
//              ^^^^^^^^ storage.modifier.property.angelscript
  Entity@ target; Entity @+ other;
//      ^ storage.modifier.handle.angelscript
//                       ^ storage.modifier.handle.angelscript
namespace game::world { }
// <--------- storage.type.namespace.angelscript
//        ^^^^^^^^^^^ entity.name.namespace.angelscript
//            ^^ punctuation.separator.namespace.angelscript
game::world::Entity e = ::spawn();
// <---- entity.name.scope-resolution.angelscript
//  ^^ punctuation.separator.namespace.angelscript
//    ^^^^^ entity.name.scope-resolution.angelscript
//                      ^^ punctuation.separator.namespace.angelscript
//                        ^^^^^ entity.name.function.angelscript
explicit Vector(int8 a, int16 b, int32 c, int64 d, uint e, uint16 f, uint32 g, uint64 h, double i, auto j);
// <-------- storage.modifier.explicit.angelscript
//              ^^^^ storage.type.primitive.angelscript
//                      ^^^^^ storage.type.primitive.angelscript
//                                        ^^^^^ storage.type.primitive.angelscript
//                                                 ^^^^ storage.type.primitive.angelscript
//                                                                             ^^^^^^ storage.type.primitive.angelscript
//                                                                                       ^^^^^^ storage.type.primitive.angelscript
//                                                                                                 ^^^^ storage.type.primitive.angelscript
