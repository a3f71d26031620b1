'use strict';
// The package's hand-written typings against its code: each module with a
// declaration file exports what the file declares, and nothing else.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const ts = require('typescript');

const lib = path.join(__dirname, '..', 'lib');

// The names of the values a declaration file declares at its top level
// (interfaces and types are not values).
function declaredValues(file) {
  const source = ts.createSourceFile(file, fs.readFileSync(file, 'utf8'), ts.ScriptTarget.Latest);
  const names = [];
  for (const statement of source.statements) {
    if (!ts.canHaveModifiers(statement) ||
        !ts.getModifiers(statement)?.some((m) => m.kind === ts.SyntaxKind.ExportKeyword)) continue;
    if (ts.isVariableStatement(statement)) {
      for (const declaration of statement.declarationList.declarations) names.push(declaration.name.getText(source));
    } else if ((ts.isFunctionDeclaration(statement) || ts.isClassDeclaration(statement)) && statement.name) {
      names.push(statement.name.text);
    }
  }
  return [...new Set(names)].sort();
}

test('each declaration file declares exactly what its module exports', () => {
  const typed = fs.readdirSync(lib).filter((name) => name.endsWith('.d.ts'));
  assert.ok(typed.length > 0);
  for (const name of typed) {
    const exported = Object.getOwnPropertyNames(require(path.join(lib, name.replace(/\.d\.ts$/, '.js')))).sort();
    assert.deepStrictEqual(exported, declaredValues(path.join(lib, name)), name);
  }
});
