'use strict';
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { execFileSync } = require('child_process');
const { toolEnv } = require('./helpers');

test('the typings compile a small program under tsc --strict', () => {
  const tsc = require.resolve('typescript/bin/tsc');
  const project = path.join(__dirname, 'fixtures', 'types', 'tsconfig.json');
  try {
    execFileSync(process.execPath, [tsc, '--noEmit', '--strict', '-p', project],
      { encoding: 'utf8', env: toolEnv() });
  } catch (error) {
    assert.fail(error.stdout || error.message);
  }
});
