'use strict';
// The forms grid: declarations that are half typed or of the wrong shape,
// each with the code that uses them. Where the expression grid varies the
// operand, this varies what the compiler looks up for it: a virtual
// property in every form, with and without bodies and parameters; an
// initialisation list for every kind of type; an operator method of every
// name with signatures it should not have. Each line is a script of its
// own, bare and against the standard interface.

// Every kind of type a declaration names; the standard interface adds its
// own. The prelude declares them.
const PRELUDE = 'class A { int p; } class B {} interface I {} enum E { e1 } funcdef void F(); ' +
  'typedef int T; mixin class M {} shared class S {} namespace n { class C {} }\n';
const TYPES = ['int', 'float', 'bool', 'E', 'F@', 'A', 'A@', 'I@', 'B@', 'T', 'const int', 'n::C',
  'S@', 'M', 'void', 'auto', 'int[]', 'A@[]'];
const STANDARD_TYPES = ['string', 'array<int>', 'array<A@>', 'dictionary', 'dictionaryValue',
  'array<array<int>>', 'ref', 'weakref<A>', 'grid<int>', 'any', 'datetime'];

// Virtual properties: accessors in each form, declared in each scope,
// then used in each way.
const ACCESSORS = ['get;', 'set;', 'get {}', 'get { return 0; }', 'set {}', 'set { int v = value; }',
  'get const;', 'get final;', 'get override;', 'get const final {}', 'get; set;', 'get {} set;',
  'get; set {}', 'get {} set {}', 'get const {} set const {}', 'get', 'set', 'get {', ';', '',
  'get {} get {}', 'set {} set;', 'get x;', 'get() {}', 'get const override final {}'];
const ACCESSOR_TYPES = ['int', 'void', 'A@', 'A', 'const int', 'E', 'int[]', 'F@'];
const PROPERTY_FUNCTIONS = [
  'R get_x() property BODY', 'void set_x(R v) property BODY', 'R get_x(int i) property BODY',
  'void set_x(int i, R v) property BODY', 'void set_x() property BODY', 'R get_x(int i, int j) property BODY',
  'void set_x(R v, int i, int j) property BODY', 'R set_x(R v) property BODY', 'void get_x() property BODY',
  'R get_x() const property BODY', 'void set_x(R &out v) property BODY', 'R get_x(R &out v) property BODY',
  'R get_x(int i = 0) property BODY', 'void set_x(R v = R()) property BODY', 'R x() property BODY',
  'R get_() property BODY', 'void set_(R v) property BODY',
];
const PROPERTY_BODIES = ['{ return R(); }', '{}', ';'];
const PROPERTY_USES = ['x = x;', 'int v = x;', 'x++;', 'x += 1;', 'x[0] = 1;', 'int w = x[0];', 'x = {};',
  'auto u = x;', '@x = null;', 'x.p = 1;', 'x();'];
const SCOPES = [
  (d) => `${d}`,
  (d) => `namespace ns { ${d} }`,
  (d) => `class C { ${d} }`,
  (d) => `interface J { ${d} }`,
  (d) => `mixin class N { ${d} } class C : N {}`,
  (d) => `shared class C { ${d} }`,
  (d) => `abstract class C { ${d} }`,
  (d) => `class D { ${d} } class C : D { ${d} }`,
];

function propertyLines() {
  const out = [];
  const uses = PROPERTY_USES.join(' ');
  const use = `void use() { ${uses} } class U : C { void t() { ${uses} } } void w(C@ c) { c.x = c.x; c.x++; }`;
  for (const scope of SCOPES) {
    for (const type of ACCESSOR_TYPES) {
      for (const accessors of ACCESSORS) out.push(`${scope(`${type} x { ${accessors} }`)} ${use}`);
      for (let i = 0; i < PROPERTY_FUNCTIONS.length; i++) {
        for (const body of PROPERTY_BODIES) {
          const f = (k) => PROPERTY_FUNCTIONS[k].replace('BODY', body).replace(/R/g, type);
          // Each form alone, and each with the next: a getter and a setter
          // that disagree.
          out.push(`${scope(f(i))} ${use}`);
          out.push(`${scope(`${f(i)} ${f((i + 1) % PROPERTY_FUNCTIONS.length)}`)} ${use}`);
        }
      }
    }
  }
  return out;
}

// Initialisation lists of each shape, for each type, in each place a value
// of a type goes.
const LISTS = ['{}', '{1}', '{1, 2}', '{{1}}', '{,}', '{1,,2}', '{null}', '{{}}', '{A()}', '{e1}', '{{"k", 1}}',
  '{{1, 2}, {3}}', '{{}, {}}', '{f}'];
const LIST_PLACES = [
  'X v = L;',
  'void t() { X v = L; }',
  'class C { X v = L; }',
  'void t(X v = L) {} void u() { t(); }',
  'X t() { return L; }',
  'void t(X v) {} void u() { t(L); }',
  'void t() { X v; v = L; }',
  'void t() { X[] v = {L}; }',
  'const X v = L;',
  'void t() { auto v = cast<X>(L); }',
  'void t() { X(L); }',
  'void t() { X v = L + L; }',
];

function listLines(types) {
  const out = [];
  for (const type of types) {
    for (const place of LIST_PLACES) {
      for (const list of LISTS) out.push(place.replace(/X/g, type).replace(/L/g, list));
    }
  }
  return out;
}

// Operator methods of every name, with signatures right and wrong, each
// used by every expression that looks one up.
const OPERATOR_NAMES = ['opNeg', 'opCom', 'opPreInc', 'opPreDec', 'opPostInc', 'opPostDec', 'opEquals', 'opCmp',
  'opAssign', 'opAddAssign', 'opSubAssign', 'opMulAssign', 'opDivAssign', 'opModAssign', 'opPowAssign',
  'opAndAssign', 'opOrAssign', 'opXorAssign', 'opShlAssign', 'opShrAssign', 'opUShrAssign', 'opAdd', 'opAdd_r',
  'opSub', 'opSub_r', 'opMul', 'opDiv', 'opMod', 'opPow', 'opAnd', 'opOr', 'opXor', 'opShl', 'opShr', 'opUShr',
  'opUShr_r', 'opIndex', 'get_opIndex', 'set_opIndex', 'opCall', 'opConv', 'opImplConv', 'opCast', 'opImplCast',
  'opHndlAssign', 'opForBegin', 'opForEnd', 'opForNext', 'opForValue'];
const RETURNS = ['void', 'int', 'bool', 'A', 'A@', 'B@', 'const B@', 'A&', 'const A&', 'int&', 'E', 'F@', 'float'];
const RETURN_VALUES = {
  void: '', int: 'return 0;', bool: 'return true;', A: 'return A();', 'A@': 'return null;', 'B@': 'return null;',
  'const B@': 'return null;', 'A&': 'return r;', 'const A&': 'return r;', 'int&': 'return s;', E: 'return e1;',
  'F@': 'return null;', float: 'return 0;',
};
const PARAMETERS = ['', 'int', 'int, int', 'A@', 'const A &in', 'A &out', 'A &inout', '?&out', '?&in', 'int &out',
  'B@', 'int = 0', 'int, int = 1', 'float', 'const B &in', 'int, int, int'];
const OPERATOR_USES = ['-a;', '~a;', '++a;', '--a;', 'a++;', 'a--;', 'a == a;', 'a != b;', 'a < a;', 'a >= 1;',
  'a = a;', 'a = 1;', 'a += 1;', 'a -= a;', 'a *= 1;', 'a /= 1;', 'a %= 1;', 'a **= 1;', 'a &= 1;', 'a |= 1;',
  'a ^= 1;', 'a <<= 1;', 'a >>= 1;', 'a >>>= 1;', 'a + 1;', '1 + a;', 'a - a;', '1 - a;', 'a * 1;', 'a / 1;',
  'a % 1;', 'a ** 1;', 'a & 1;', 'a | 1;', 'a ^ 1;', 'a << 1;', 'a >> 1;', 'a >>> 1;', '1 >>> a;', 'a[0];',
  'a[0] = 1;', 'a[0] += 1;', 'a[0]++;', 'a();', 'a(1);', 'a(1, 2);', 'int(a);', 'int i = a;', 'bool(a);',
  'float f = a;', 'cast<B>(a);', 'B@ h = a;', 'B@ k = cast<B>(a);', '@a = a;', 'A@ g; @g = a;', 'if (a) {}',
  'B@ m = cast<B>(@a);', 'a = null;', 'a == null;', 'a is null;', 'E e = a;', 'F@ q = a;', 'a = {};', 'a = {1};',
  'auto v = -a;', 'auto w = a + a;', 'h(a);', 'h2(a);'];

// Global initialisers run them while checking.
const GLOBAL_USES = 'C ga; bool gb = ga == ga; auto gc = ga + ga; int gd = ga[0]; B@ ge = cast<B>(ga); int gf = -ga;';

function operatorLines() {
  const out = [];
  const uses = OPERATOR_USES.join(' ');
  for (const name of OPERATOR_NAMES) {
    for (const ret of RETURNS) {
      for (const params of PARAMETERS) {
        const method = `${ret} ${name}(${params}) { ${RETURN_VALUES[ret]} }`;
        // The method alone, const, and beside a well-formed one of the same name.
        for (const decl of [method, method.replace(') {', ') const {'), `${method} int ${name}() { return 0; }`]) {
          out.push(`class C { A r; int s; ${decl} } void h(int x) {} void h2(B@ x) {} ${GLOBAL_USES} ` +
            `void t() { C a; B b; ${uses} } void u(const C &in a) { B b; ${uses} }`);
        }
      }
    }
  }
  return out;
}

// Every line of the forms grid, as { config, code }.
function formLines() {
  const lines = [];
  for (const config of [undefined, 'standard']) {
    const types = config ? [...TYPES, ...STANDARD_TYPES] : TYPES;
    const codes = [...propertyLines(), ...listLines(types), ...operatorLines()];
    for (const code of codes) lines.push({ config, code: PRELUDE + code });
  }
  return lines;
}

module.exports = { formLines };
