'use strict';
const test = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const net = require('net');
const path = require('path');
const { execFileSync } = require('child_process');
const { Database } = require('..');
const { check, loadMessages, fixtureDir, errors } = require('./helpers');

const openFailure = (p) => ({ section: p, row: 0, col: 0, type: 0,
  message: `Failed to open script file '${p}'` });
const loadFailure = (p) => ({ section: p, row: 0, col: 0, type: 0,
  message: `Failed to load script file '${p}'` });

test('include paths are resolved against the including section and folded', () => {
  const cwd = process.cwd();
  const cases = [
    ['/nx/p/main', 'lib', '/nx/p/lib'],
    ['/nx/p/main', '../lib', '/nx/lib'],
    ['/nx/p/main', './a/./b', '/nx/p/a/b'],
    ['/nx/p/main', 'a/././b', '/nx/p/a/b'],
    ['/nx/p/main', 'a\\b', '/nx/p/a/b'],
    ['/nx/p/main', '/abs/x', '/abs/x'],
    ['/nx/p/main', '\\abs\\x', '/abs/x'],
    ['/nx/p/main', 'a//b', '/nx/p/a//b'],
    ['/nx/p/main', 'a/..', '/nx/p/a/..'],
    ['/nx/p/main', 'a/.', '/nx/p/a/.'],
    // A "/../" with nothing in front of it stays, and folding stops there.
    ['/nx/main', '../../x', '/../x'],
    ['/nx/p/main', '../../../../x', '/../../x'],
    ['/nx/p/main', 'C:\\x\\..\\y', 'C:/y'],
    ['/nx/p/main', 'C:/../y', 'C:/../y'],
    ['nx\\dir\\main', 'lib', `${cwd}/nx/dir/lib`],
    ['main', 'nx-tolvi', `${cwd}/nx-tolvi`],
    ['main', '../nx-tolvi/lib', `${path.dirname(cwd)}/nx-tolvi/lib`],
  ];
  for (const [from, include, expected] of cases) {
    assert.deepStrictEqual(loadMessages([[from, `#include "${include}"\n`]]),
      [openFailure(expected)], `${from} + ${include}`);
  }
});

test('included files become sections of their own, named by absolute path', () => {
  const dir = fixtureDir({
    'a.as': "#include 'sub/b.as'\nvoid a() { b(); }\n",
    'sub/b.as': 'void b() { x; }\n',
    'ünï/c.as': 'void c() { y; }\n',
  });
  const messages = check([[`${dir}/main.as`,
    '#include "a.as"\n#include   \n "ünï/c.as"\nvoid main() { a(); }\n']]);
  assert.deepStrictEqual(errors(messages).map((m) => [m.section, m.row, m.col, m.message]), [
    [`${dir}/sub/b.as`, 1, 12, "No matching symbol 'x'"],
    [`${dir}/ünï/c.as`, 1, 12, "No matching symbol 'y'"],
  ]);
});

test('include cycles and repeated includes load each file once', () => {
  const dir = fixtureDir({
    'a.as': '#include "b.as"\nvoid a() { b(); }\n',
    'b.as': '#include "a.as"\n#include "./b.as"\nvoid b() { a(); }\n',
  });
  assert.deepStrictEqual(check([[`${dir}/main.as`,
    '#include "a.as"\n#include "b.as"\nvoid main() { a(); b(); }\n']]), []);
});

test('the first failing include stops the rest, all the way up the chain', () => {
  const dir = fixtureDir({
    'mid.as': '#include "missing.as"\n#include "skipped.as"\nvoid mid() {}\n',
    'pragma.as': '#pragma x\nvoid p() {}\n',
    'skipped.as': 'void skipped() { x; }\n',
    'after.as': 'void after() { x; }\n',
  });
  const db = new Database();
  db.loadScript(`${dir}/main.as`, '#include "mid.as"\n#include "after.as"\nvoid main() { mid(); }\n');
  assert.deepStrictEqual(db.messages(), [openFailure(`${dir}/missing.as`)]);
  db.build();
  // mid.as itself was added; nothing after the failure was.
  assert.deepStrictEqual(db.messages(), []);

  const rejected = loadMessages([[`${dir}/p.as`, '#include "pragma.as"\n#include "after.as"\n']]);
  assert.deepStrictEqual(rejected.map((m) => [m.section, m.message]),
    [[`${dir}/pragma.as`, 'Invalid #pragma directive']]);
});

test('a path that failed is not tried again before a reset', () => {
  const dir = fixtureDir();
  const db = new Database();
  db.loadScript(`${dir}/a.as`, '#include "missing.as"\nvoid a() {}\n');
  fs.writeFileSync(`${dir}/missing.as`, 'void m() {}\n');
  db.loadScript(`${dir}/b.as`, '#include "missing.as"\nvoid b() { m(); }\n');
  assert.deepStrictEqual(db.messages(), [openFailure(`${dir}/missing.as`)]);
  db.build();
  assert.deepStrictEqual(errors(db.messages()).map((m) => m.message), ["No matching symbol 'm'"]);
  db.reset();
  db.loadScript(`${dir}/b.as`, '#include "missing.as"\nvoid b() { m(); }\n');
  db.build();
  assert.deepStrictEqual(db.messages(), []);
});

test('a section loaded under its absolute path is not read from disk again', () => {
  const dir = fixtureDir({ 'lib.as': 'void lib() { x; }\n' });
  assert.deepStrictEqual(check([
    [`${dir}/lib.as`, 'void lib() {}\n'],
    [`${dir}/main.as`, '#include "lib.as"\nvoid main() { lib(); }\n'],
  ]), []);
  // Loaded later under the same name, the caller's section is skipped instead.
  const messages = check([
    [`${dir}/main.as`, '#include "lib.as"\nvoid main() { lib(); }\n'],
    [`${dir}/lib.as`, 'void other() {}\n'],
  ]);
  assert.deepStrictEqual(errors(messages).map((m) => m.section), [`${dir}/lib.as`]);
});

test('files are read whole in byte mode; an empty file is an empty section', () => {
  const dir = fixtureDir({ 'nul.as': 'void n() {}\0 !', 'empty.as': '' });
  // Loaded as a string the code ends at the NUL; read from disk it does not.
  assert.deepStrictEqual(check([['s', 'void n() {}\0 !']]), []);
  assert.ok(errors(check([[`${dir}/m.as`, '#include "nul.as"\n']])).length > 0);
  assert.deepStrictEqual(check([[`${dir}/m.as`, '#include "empty.as"\nvoid m() {}\n']]), []);
});

test('directories, FIFOs and sockets fail to load at once instead of blocking', async () => {
  const dir = fixtureDir();
  fs.mkdirSync(`${dir}/folder`);
  execFileSync('mkfifo', [`${dir}/fifo`]);
  const server = net.createServer().listen(`${dir}/socket`);
  await new Promise((resolve) => server.once('listening', resolve));
  try {
    for (const name of ['folder', 'fifo', 'socket', 'folder/..']) {
      assert.deepStrictEqual(loadMessages([[`${dir}/m.as`, `#include "${name}"\n`]]),
        [loadFailure(`${dir}/${name}`)], name);
    }
  } finally {
    server.close();
  }
});

test('an include larger than the roots are refused at fails to load unread, with the roots\' reason', () => {
  const dir = fixtureDir();
  // Sparse: the size is all there is to it.
  fs.writeFileSync(`${dir}/big.as`, '');
  fs.truncateSync(`${dir}/big.as`, (256 << 20) + 1);
  const started = Date.now();
  assert.deepStrictEqual(loadMessages([[`${dir}/m.as`, '#include "big.as"\n']]), [{
    ...loadFailure(`${dir}/big.as`),
    message: `Failed to load script file '${dir}/big.as': is larger than 256 MiB, far more than any script`,
  }]);
  assert.ok(Date.now() - started < 5000, 'refused before it is read');
});

test('includes are honoured only where a declaration may begin', () => {
  const dir = fixtureDir({ 'lib.as': 'void lib() { x; }\n' });
  const inBody = check([[`${dir}/m.as`, 'void f() {\n#include "lib.as"\n}\n']]);
  assert.ok(errors(inBody).length > 0);
  assert.ok(errors(inBody).every((m) => m.section === `${dir}/m.as`));
  const inNamespace = check([[`${dir}/m.as`, 'namespace n {\n#include "lib.as"\n}\n']]);
  assert.deepStrictEqual(errors(inNamespace).map((m) => m.section), [`${dir}/lib.as`]);
});

test('bytes that are not UTF-8 in an included file come back as U+FFFD', () => {
  const dir = fixtureDir();
  fs.writeFileSync(`${dir}/bytes.as`, Buffer.concat([
    Buffer.from('#include "'), Buffer.from([0xff, 0xc3]), Buffer.from('.as"\n')]));
  const messages = loadMessages([[`${dir}/m.as`, '#include "bytes.as"\n']]);
  assert.deepStrictEqual(messages, [openFailure(`${dir}/\uFFFD\uFFFD.as`)]);
  // Alongside well-formed text, in one call.
  const db = new Database();
  db.loadScript('é', '#include "missing-é.as"\n');
  db.loadScript(`${dir}/n.as`, '#include "bytes.as"\n');
  assert.deepStrictEqual(db.messages().map((m) => m.section),
    [`${process.cwd()}/missing-é.as`, `${dir}/\uFFFD\uFFFD.as`]);
});

test('a chain of 10,000 includes loads without exhausting the stack', () => {
  const files = {};
  for (let i = 0; i < 10000; i++) {
    files[`f${i}.as`] = `${i + 1 < 10000 ? `#include "f${i + 1}.as"\n` : ''}int v${i} = ${i};\n`;
  }
  const dir = fixtureDir(files);
  // In a process of its own: running out of stack would kill it.
  const script = `
    const { Database } = require(${JSON.stringify(path.join(__dirname, '..'))});
    const db = new Database();
    db.loadScript(${JSON.stringify(`${dir}/main.as`)}, '#include "f0.as"\\nint main() { return v9999; }\\n');
    db.build();
    process.stdout.write(JSON.stringify(db.messages()));`;
  assert.strictEqual(execFileSync(process.execPath, ['-e', script], { encoding: 'utf8' }), '[]');
  fs.rmSync(dir, { recursive: true });
});
