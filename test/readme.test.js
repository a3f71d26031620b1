'use strict';
// The README's examples run as they stand, against the installed package.
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const { installedPackage } = require('./helpers');

const readme = fs.readFileSync(path.join(__dirname, '..', 'README.md'), 'utf8');
const blocks = [...readme.matchAll(/^```(\w*)\n([\s\S]*?)^```$/gm)]
  .map(([, lang, code]) => ({ lang, code, line: readme.slice(0, readme.indexOf(code)).split('\n').length }));

test('every JavaScript block of the README runs', () => {
  const dir = installedPackage();
  const scripts = blocks.filter((b) => ['js', 'mjs'].includes(b.lang));
  assert.ok(scripts.length > 0);
  for (const { lang, code, line } of scripts) {
    const esm = lang === 'mjs' || /^(import|export) /m.test(code);
    const file = path.join(dir, `block-${line}.${esm ? 'mjs' : 'js'}`);
    fs.writeFileSync(file, code);
    try {
      execFileSync(process.execPath, [file], { cwd: dir, encoding: 'utf8', stdio: 'pipe' });
    } catch (error) {
      assert.fail(`README.md:${line}: ${error.stderr || error.message}`);
    }
  }
});

test('every JSON block of the README parses', () => {
  for (const { code, line } of blocks.filter((b) => b.lang === 'json')) {
    assert.doesNotThrow(() => JSON.parse(code), `README.md:${line}`);
  }
});
